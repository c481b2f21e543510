#pragma once

#include "common/strings/LocRes.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

namespace kl {

// The named strings a text builder reads.
using ReportWords = std::function<QString(LocRes)>;

// `pra` ("great-") `count` times, then `word`.
QString AddGreatPrefix(const QString& word, int count, const QString& pra);

// The kinship word of an ancestor or a descendant of generation `generation`
// (1 the person the report starts from) and sex: empty for generation 1 and
// for a sex other than "M" and "F". Spanish uses its one-word form for the
// fourth generation only; Italian chains its one-word form from there on.
QString ancestorDegreeWord(int generation, const QString& sex, const QString& langCode, const ReportWords& words);
QString descendantDegreeWord(int generation, const QString& sex, const QString& langCode, const ReportWords& words);
// The same in the interface language.
QString AncestorDegreeWord(int generation, const QString& sex);
QString DescendantDegreeWord(int generation, const QString& sex);

// What the life line reads of a person; a null text is told from an empty one.
struct LifeLineRow {
    QString sex;
    std::optional<QString> birthDate; // the birth date's shown text
    std::optional<QString> deadDate;
    std::optional<QString> dynastyName;
    bool isLife = false; // null reads as not living
    int d1 = 0, m1 = 0, y1 = 0; // the birth date's parts
};

// "Born: <date>, Age: <years>" for the living, "Born: <date>, Died: <date>"
// otherwise, "?" for what is not known; ", <Family line>: <name>" follows when the
// person has one. Dates and names are escaped for the page.
QString lifeLineText(const LifeLineRow& row, const QDate& today, const ReportWords& words);
// The same with today's date and the interface language's strings.
QString LifeLineText(const LifeLineRow& row);

} // namespace kl
