#pragma once

#include <QString>

namespace kl {

// The words a date text is made of, in the interface language current when
// the text is composed. Pure routines take them as an argument; currentDateWords()
// reads them from the named UI strings.
struct DateWords {
    QString about = QStringLiteral("about");
    QString before = QStringLiteral("before");
    QString after = QStringLiteral("after");
    QString presumably = QStringLiteral("probably");
    QString calculated = QStringLiteral("calculated");
    QString between = QStringLiteral("Between");
    QString and_ = QStringLiteral("and");
    QString start = QStringLiteral("Start");
    QString end = QStringLiteral("end");
    QString julianSuffix = QStringLiteral(" JC");

    // The word of a qualifier 2..6; empty for 1 (exactly) and anything else.
    const QString& qualifierWord(int qualifier) const;
};

DateWords currentDateWords();

// The separator of a date format 0..8 ("." "-" "/"), empty outside that range.
QString dateSeparator(int dateFormat);

} // namespace kl
