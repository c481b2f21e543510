#pragma once

#include "common/strings/LocRes.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

namespace kl {

// The named strings a text builder reads.
using ReportWords = std::function<QString(LocRes)>;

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

} // namespace kl
