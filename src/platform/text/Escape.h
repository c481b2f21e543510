#pragma once

#include <QString>

namespace kl::text {

// Text for HTML element content and double-quoted attributes: & < > " ' escaped.
QString escapeHtml(const QString& s);
// Text for an XML attribute value (either quote), tab and line breaks as
// references; characters XML 1.0 forbids (other controls, U+FFFE, U+FFFF,
// unpaired surrogates) are dropped, so the result is always well-formed.
QString escapeXmlAttr(const QString& s);
// A JavaScript string literal, quotes included; safe inside an HTML <script> element.
QString jsStringLiteral(const QString& s);

} // namespace kl::text
