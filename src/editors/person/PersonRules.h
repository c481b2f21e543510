#pragma once

#include <QString>
#include <QVariant>

namespace kl::person {

// The stored form of a life span: PERS.LIFE_TIME (a real) and LIFE_TIME_TYPE.
struct StoredLifeTime {
    QVariant lifeTime;     // null or a double
    QVariant lifeTimeType; // null or an int
};

// Encodes the editor's life type (0 computed, -1 exact, -2 approximate, 1..8 a
// band), value and unit (1 years, 2 months, 3 days, 0 not set). A living
// person or an empty life-span field stores nulls.
StoredLifeTime encodeLifeTime(bool alive, bool fieldEmpty, int type, int value, int unit);

// The upper bound in years of an age band 1..8, 0 for another number.
int bandLimit(int band);

// Decodes a stored LIFE_TIME: unit 2 months and 3 days from the hundredths and
// ten-thousandths, else whole years.
struct DecodedLifeTime {
    int value = 0;
    int unit = 1;
};
DecodedLifeTime decodeLifeTime(double stored);

// Surnames derived for a new relative.
// A mother's or wife's surname from a man's: "ов", "ев", "ин" (exactly as
// written) get "а"; any other ending, or two letters or fewer, give nothing.
QString feminineOfMale(const QString& surname);
// A father's surname from his daughter's (Russian projects): "ова", "ева",
// "ина" in any letter case lose the final letter; other surnames stay.
QString fatherFromDaughter(const QString& surname);
// A daughter's birth surname from her father's: "ов", "ев", "ин" get "а";
// "юк", "як", "ка", "ич" stay; other endings or short surnames give nothing.
QString daughterFromFather(const QString& surname);

// The suffix of the per-sex settings: "_M" for a new man or male relative or
// a shown male sex, "_F" for the female ones, empty otherwise.
QString namePartSuffix(const QString& relKind, int sexIndex);

// A file extension from data, safe for a temporary file name: one to five
// letters or digits, else "jpg".
QString safeExtension(const QString& ext);

// Reduces every run of blanks to one blank.
QString collapseBlanks(const QString& text);

} // namespace kl::person
