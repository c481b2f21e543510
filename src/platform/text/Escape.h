#pragma once

#include <QString>

namespace kl::text {

// Text for HTML element content and double-quoted attributes: & < > " ' escaped.
QString escapeHtml(const QString& s);
// Text for an XML attribute value (either quote), control characters as references.
QString escapeXmlAttr(const QString& s);
// A JavaScript string literal, quotes included; safe inside an HTML <script> element.
QString jsStringLiteral(const QString& s);

} // namespace kl::text
