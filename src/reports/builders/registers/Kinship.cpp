/*
 * Builds the one-line life summary of a person for the registers, with wording chosen by sex and
 * an ending that is an age for the living and a death date for the rest.
 */
#include "reports/builders/registers/Kinship.h"

#include "database/datasets/DateAccess.h"
#include "reports/builders/ReportHelpers.h"

namespace kl {

QString lifeLineText(const LifeLineRow& row, const QDate& today, const ReportWords& words)
{
    // An empty or unknown sex also takes the male wording.
    const bool woman = row.sex == QLatin1String("F");
    const QString q = QStringLiteral("?");
    QString line = words(woman ? LocRes::sBornFemale : LocRes::sBornMale) + QStringLiteral(": ")
        + (row.birthDate ? h(*row.birthDate) : q) + QStringLiteral(", ");
    if (row.isLife) {
        // No birth date reads as year 0, which gives no age.
        const int years = datasets::yearsSince(row.y1, row.m1, row.d1, today);
        line += words(LocRes::sAge) + QStringLiteral(": ") + (years > 0 ? QString::number(years) : q);
    } else {
        line += words(woman ? LocRes::sDiedFemale : LocRes::sDiedMale) + QStringLiteral(": ")
            + (row.deadDate ? h(*row.deadDate) : q);
    }
    // A null name drops the label too, while an empty one would leave the label standing alone.
    if (row.dynastyName)
        line += QStringLiteral(", ") + words(LocRes::sDyna) + QStringLiteral(": ") + h(*row.dynastyName);
    return line;
}

} // namespace kl
