#include "platform/text/Escape.h"

namespace kl::text {

QString escapeHtml(const QString& s)
{
    // Most texts hold nothing to escape: they are returned as they are,
    // without a copy (a map overlay escapes several texts per event).
    const QChar* p = s.constData();
    const qsizetype n = s.size();
    qsizetype copied = 0; // characters before this one are in `out`
    QString out;
    for (qsizetype i = 0; i < n; ++i) {
        QLatin1String entity;
        switch (p[i].unicode()) {
        case '&': entity = QLatin1String("&amp;"); break;
        case '<': entity = QLatin1String("&lt;"); break;
        case '>': entity = QLatin1String("&gt;"); break;
        case '"': entity = QLatin1String("&quot;"); break;
        case '\'': entity = QLatin1String("&#39;"); break;
        default: continue;
        }
        if (copied == 0)
            out.reserve(n + n / 8);
        out.append(p + copied, i - copied);
        out += entity;
        copied = i + 1;
    }
    if (copied == 0)
        return s;
    out.append(p + copied, n - copied);
    return out;
}

QString escapeXmlAttr(const QString& s)
{
    QString out;
    out.reserve(s.size() + s.size() / 8);
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        const ushort u = c.unicode();
        // A surrogate pair stands for one character beyond the basic plane; a
        // surrogate without its partner is no character and XML forbids it.
        if (c.isHighSurrogate()) {
            if (i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
                out += c;
                out += s.at(++i);
            }
            continue;
        }
        if (c.isLowSurrogate())
            continue;
        switch (u) {
        case '&': out += QStringLiteral("&amp;"); break;
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        case '"': out += QStringLiteral("&quot;"); break;
        case '\'': out += QStringLiteral("&apos;"); break;
        case '\t': out += QStringLiteral("&#9;"); break;
        case '\n': out += QStringLiteral("&#10;"); break;
        case '\r': out += QStringLiteral("&#13;"); break;
        default:
            // Other control characters and U+FFFE, U+FFFF are not allowed in XML 1.0 at all.
            if (u >= 0x20 && u != 0xFFFE && u != 0xFFFF)
                out += c;
        }
    }
    return out;
}

QString jsStringLiteral(const QString& s)
{
    QString out;
    out.reserve(s.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : s) {
        const ushort u = c.unicode();
        switch (u) {
        case '\\': out += QStringLiteral("\\\\"); break;
        case '"': out += QStringLiteral("\\\""); break;
        case '\'': out += QStringLiteral("\\'"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        // '<' and '>' as escapes so that "</script>" or "<!--" cannot end the element.
        case '<': out += QStringLiteral("\\u003C"); break;
        case '>': out += QStringLiteral("\\u003E"); break;
        case '&': out += QStringLiteral("\\u0026"); break;
        case 0x2028: out += QStringLiteral("\\u2028"); break;
        case 0x2029: out += QStringLiteral("\\u2029"); break;
        default:
            if (u < 0x20)
                out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

} // namespace kl::text
