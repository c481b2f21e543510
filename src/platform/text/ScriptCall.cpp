#include "platform/text/ScriptCall.h"

#include <QLocale>

#include <cmath>

namespace kl::text {

void appendJsonLiteral(QString& out, const QString& s)
{
    // Qt's JSON string encoding, written straight into the text (a document
    // per string cost more than the rest of a map overlay of many events):
    // quotes, backslashes and control characters escaped, a surrogate without
    // its partner as \uXXXX, every other character as it stands.
    static constexpr char16_t hex[] = u"0123456789abcdef";
    const qsizetype n = s.size();
    const QChar* p = s.constData();
    out += QLatin1Char('"');
    qsizetype copied = 0; // characters before this one are in `out`
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = p[i].unicode();
        if (u >= 0x20 && u != u'"' && u != u'\\' && !QChar::isSurrogate(u))
            continue;
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(p[i + 1].unicode())) {
            ++i;
            continue;
        }
        out.append(p + copied, i - copied);
        copied = i + 1;
        switch (u) {
        case u'"': out += QLatin1String("\\\""); break;
        case u'\\': out += QLatin1String("\\\\"); break;
        case 0x8: out += QLatin1String("\\b"); break;
        case 0xc: out += QLatin1String("\\f"); break;
        case 0xa: out += QLatin1String("\\n"); break;
        case 0xd: out += QLatin1String("\\r"); break;
        case 0x9: out += QLatin1String("\\t"); break;
        default: {
            const char16_t e[6] = {u'\\', u'u', hex[(u >> 12) & 0xf], hex[(u >> 8) & 0xf], hex[(u >> 4) & 0xf], hex[u & 0xf]};
            out.append(reinterpret_cast<const QChar*>(e), 6);
        }
        }
    }
    out.append(p + copied, n - copied);
    out += QLatin1Char('"');
}

QString jsonLiteral(const QString& s)
{
    QString out;
    out.reserve(s.size() + 2);
    appendJsonLiteral(out, s);
    return out;
}

QString scriptNumber(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    // QString::number with the shortest-representation precision never uses the locale.
    QString out = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (out == QLatin1String("-0"))
        out = QStringLiteral("0");
    return out;
}

void appendScriptCall(QString& out, const QString& function, std::initializer_list<ScriptArg> args)
{
    out += function;
    out += QLatin1Char('(');
    bool first = true;
    for (const ScriptArg& a : args) {
        if (!first)
            out += QLatin1String(", ");
        first = false;
        if (const auto* s = std::get_if<QString>(&a.value))
            appendJsonLiteral(out, *s);
        else if (const auto* d = std::get_if<double>(&a.value))
            out += scriptNumber(*d);
        else
            out += QString::number(std::get<long long>(a.value));
    }
    out += QLatin1Char(')');
}

QString scriptCall(const QString& function, std::initializer_list<ScriptArg> args)
{
    QString out;
    appendScriptCall(out, function, args);
    return out;
}

} // namespace kl::text
