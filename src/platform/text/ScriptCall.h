#pragma once

#include <QString>

#include <initializer_list>
#include <variant>

namespace kl::text {

// One argument of a page-script call: a string (written as a JSON literal, so
// quotes, backslashes and line breaks in data can neither break the call nor
// add script), a number (C locale, shortest form that reads back exactly) or
// an integer.
struct ScriptArg {
    std::variant<QString, double, long long> value;
    ScriptArg(const QString& s) : value(s) {}
    ScriptArg(const char* s) : value(QString::fromUtf8(s)) {}
    ScriptArg(double d) : value(d) {}
    ScriptArg(int i) : value(static_cast<long long>(i)) {}
    ScriptArg(long long i) : value(i) {}
};

// A JSON string literal, quotes included.
QString jsonLiteral(const QString& s);
// The same, appended to `out` (many calls built into one script copy nothing).
void appendJsonLiteral(QString& out, const QString& s);
// A number in the C locale in its shortest exact form ("55.7558", "-33.5", "0").
QString scriptNumber(double value);
// "name(arg, arg, ...)" with every argument encoded as above.
QString scriptCall(const QString& function, std::initializer_list<ScriptArg> args);
// The same, appended to `out`.
void appendScriptCall(QString& out, const QString& function, std::initializer_list<ScriptArg> args);

} // namespace kl::text
