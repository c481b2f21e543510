#pragma once

#include <QLocale>
#include <QString>
#include <QStringView>

#include <initializer_list>
#include <variant>

namespace kl::text {

// One argument of Format: a whole number, a floating number or a text.
class FormatArg {
public:
    FormatArg(int v) : value_(static_cast<qint64>(v)) {}
    FormatArg(unsigned v) : value_(static_cast<qint64>(v)) {}
    FormatArg(long v) : value_(static_cast<qint64>(v)) {}
    FormatArg(long long v) : value_(static_cast<qint64>(v)) {}
    FormatArg(unsigned long v) : value_(static_cast<qint64>(v)) {}
    FormatArg(unsigned long long v) : value_(static_cast<qint64>(v)) {}
    FormatArg(double v) : value_(v) {}
    FormatArg(const QString& v) : value_(v) {}
    FormatArg(QStringView v) : value_(v.toString()) {}
    FormatArg(const char16_t* v) : value_(QString::fromUtf16(v)) {}
    // UTF-8.
    FormatArg(const char* v) : value_(QString::fromUtf8(v)) {}

    const std::variant<qint64, double, QString>& value() const { return value_; }

private:
    std::variant<qint64, double, QString> value_;
};

// Fills a pattern of the program's texts with its arguments, in order:
//   %s  text                      %d  whole number
//   %f  fixed, 2 decimals         %n  grouped thousands, 2 decimals
//   %.Nf / %.Nn  N decimals       %%  a percent sign
// A width ("%5d") pads on the left, "%-5d" on the right. Numbers use the given
// locale's decimal and group separators. A placeholder whose argument is of
// another kind, or that has no argument left, throws kl::Error; arguments
// beyond the last placeholder are ignored. Never use QString::arg on table
// texts: a translation may itself contain "%1".
QString Format(QStringView pattern, std::initializer_list<FormatArg> args);
QString FormatLocale(const QLocale& locale, QStringView pattern, std::initializer_list<FormatArg> args);

// The placeholders of a pattern in order ("%s", "%d", "%.2f", ...), "%%" left out.
// Translations must keep the English sequence.
QStringList formatPlaceholders(QStringView pattern);

// Whether a translation may stand for an English text that is also a pattern:
// the same kinds of placeholders in the same order (widths and precisions may
// differ, and are capped when formatting), and, where the English text has
// placeholders, no malformed one. A text of plural forms separated by "|" may
// have another number of forms: each has the placeholders of the English
// ones. A translation that fails keeps the English text.
bool samePlaceholders(QStringView english, QStringView translation);

} // namespace kl::text
