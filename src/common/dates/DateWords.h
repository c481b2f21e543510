#pragma once

#include <QHash>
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
    QString start = QStringLiteral("From");
    QString end = QStringLiteral("to");
    QString julianSuffix = QStringLiteral(" JC");

    // The word of a qualifier 2..6; empty for 1 (exactly) and anything else.
    const QString& qualifierWord(int qualifier) const;
};

DateWords currentDateWords();

// The words of one language of the translation file, for texts written in a
// language other than the interface's (a generated Russian project); a word
// the language lacks keeps its English text.
// `translatedValues` maps upper-cased key names to texts, as the translation
// file's languages hold them.
DateWords dateWordsOf(const QHash<QString, QString>& translatedValues);

// The separator of a date format 0..8 ("." "-" "/"), empty outside that range.
QString dateSeparator(int dateFormat);

} // namespace kl
