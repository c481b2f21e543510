#include "platform/text/ScriptCall.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

#include <cmath>

namespace kl::text {

QString jsonLiteral(const QString& s)
{
    // A one-element array is the shortest way to Qt's JSON string encoding.
    const QByteArray json = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.mid(1, json.size() - 2));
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

QString scriptCall(const QString& function, std::initializer_list<ScriptArg> args)
{
    QString out = function + QLatin1Char('(');
    bool first = true;
    for (const ScriptArg& a : args) {
        if (!first)
            out += QStringLiteral(", ");
        first = false;
        if (const auto* s = std::get_if<QString>(&a.value))
            out += jsonLiteral(*s);
        else if (const auto* d = std::get_if<double>(&a.value))
            out += scriptNumber(*d);
        else
            out += QString::number(std::get<long long>(a.value));
    }
    return out + QLatin1Char(')');
}

} // namespace kl::text
