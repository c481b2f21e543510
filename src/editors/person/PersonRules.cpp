/*
 * Conversion rules for the person editor: life spans to and from their stored form, surnames
 * derived by their ending, the suffix of per-sex settings and small text clean-ups. Nothing here
 * touches the editor or the database. encodeLifeTime and decodeLifeTime must change together,
 * because the unit of a stored span is recovered from the size of the number alone.
 */
#include "editors/person/PersonRules.h"

#include "common/ui/PortraitImage.h"

#include <QRegularExpression>

#include <cmath>

namespace kl::person {

int bandLimit(int band)
{
    // Band 1 reads limits[0], 11 years, and band 8 reads limits[7], 150 years; the range test has
    // to precede the index.
    static const int limits[] = {11, 15, 20, 40, 60, 75, 90, 150};
    return band >= 1 && band <= 8 ? limits[band - 1] : 0;
}

StoredLifeTime encodeLifeTime(bool alive, bool fieldEmpty, int type, int value, int unit)
{
    StoredLifeTime out{QVariant(QMetaType::fromType<double>()), QVariant(QMetaType::fromType<int>())};
    if (alive || fieldEmpty)
        return out;
    // 7 months become 0.07 and 12 days 0.0012; unit 0 is stored like years.
    auto encoded = [&]() -> double {
        switch (unit) {
        case 2:
            return value / 100.0;
        case 3:
            return value / 10000.0;
        default:
            return static_cast<double>(value);
        }
    };
    if (type == 0) {
        // A computed span leaves the type null instead of writing 0.
        out.lifeTime = encoded();
    } else if (type == -1 || type == -2) {
        out.lifeTime = encoded();
        out.lifeTimeType = type;
    } else if (type >= 1 && type <= 8) {
        // For a band the entered value and unit are ignored: band 3 stores 20.0.
        out.lifeTime = static_cast<double>(bandLimit(type));
        out.lifeTimeType = type;
    }
    return out;
}

DecodedLifeTime decodeLifeTime(double v)
{
    // A little slack so that values read back through a decimal text still fall in their band.
    constexpr double eps = 1e-9;
    // The upper bounds here and below leave room for 12 months (0.12) and 31 days (0.0031). The
    // product is rounded because 0.07 * 100 need not be exactly 7.
    if (v >= 0.01 - eps && v < 0.13)
        return {roundEven(v * 100), 2};
    if (v >= 0.0001 - eps && v < 0.0032)
        return {roundEven(v * 10000), 3};
    return {static_cast<int>(v), 1};
}

QString feminineOfMale(const QString& surname)
{
    if (surname.size() <= 2)
        return {};
    const QString end = surname.right(2);
    if (end == QStringLiteral("ов") || end == QStringLiteral("ев") || end == QStringLiteral("ин"))
        return surname + QStringLiteral("а");
    return {};
}

QString fatherFromDaughter(const QString& surname)
{
    // Lower case serves the comparison only; the result keeps the letters as written.
    const QString end = surname.right(3).toLower();
    if (surname.size() >= 3
        && (end == QStringLiteral("ова") || end == QStringLiteral("ева") || end == QStringLiteral("ина")))
        return surname.left(surname.size() - 1);
    return surname;
}

QString daughterFromFather(const QString& surname)
{
    if (surname.size() <= 2)
        return {};
    const QString end = surname.right(2);
    if (end == QStringLiteral("ов") || end == QStringLiteral("ев") || end == QStringLiteral("ин"))
        return surname + QStringLiteral("а");
    if (end == QStringLiteral("юк") || end == QStringLiteral("як") || end == QStringLiteral("ка") || end == QStringLiteral("ич"))
        return surname;
    return {};
}

QString namePartSuffix(const QString& relKind, int sexIndex)
{
    static const QStringList male = {QStringLiteral("M"), QStringLiteral("FATHER"), QStringLiteral("FATHER_ADOP"),
                                     QStringLiteral("HUSBAND"), QStringLiteral("SON"), QStringLiteral("SON_ADOP")};
    static const QStringList female = {QStringLiteral("F"), QStringLiteral("MOTHER"), QStringLiteral("MOTHER_ADOP"),
                                       QStringLiteral("WIFE"), QStringLiteral("DAU"), QStringLiteral("DAU_ADOP")};
    // The kind of relative wins over the sex shown.
    if (male.contains(relKind))
        return QStringLiteral("_M");
    if (female.contains(relKind))
        return QStringLiteral("_F");
    if (sexIndex == 0)
        return QStringLiteral("_M");
    if (sexIndex == 1)
        return QStringLiteral("_F");
    return {};
}

QString safeExtension(const QString& ext)
{
    static const QRegularExpression ok(QStringLiteral("^[A-Za-z0-9]{1,5}$"));
    QString e = ext;
    // ".png" and "png" both give "png".
    if (e.startsWith(QLatin1Char('.')))
        e.remove(0, 1);
    return ok.match(e).hasMatch() ? e : QStringLiteral("jpg");
}

QString collapseBlanks(const QString& text)
{
    // Tabs and line breaks are not blanks here and pass through.
    QString out;
    out.reserve(text.size());
    bool blank = false;
    for (QChar c : text) {
        if (c == QLatin1Char(' ')) {
            if (!blank)
                out += c;
            blank = true;
        } else {
            out += c;
            blank = false;
        }
    }
    return out;
}

} // namespace kl::person
