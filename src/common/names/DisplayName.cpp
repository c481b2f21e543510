#include "common/names/DisplayName.h"

namespace kl {

namespace {

const QString kSurn = QStringLiteral("SURN");
const QString kMarSurn = QStringLiteral("MAR_SURN");

// Only the blank is trimmed: a tab a template put at an end stays.
QString trimBlanks(const QString& s)
{
    qsizetype from = 0;
    qsizetype to = s.size();
    while (from < to && s.at(from) == QLatin1Char(' '))
        ++from;
    while (to > from && s.at(to - 1) == QLatin1Char(' '))
        --to;
    return s.mid(from, to - from);
}

} // namespace

bool SurnameHoldsBirthSurname(const QString& surname, const QString& birthSurname)
{
    const QString b = birthSurname.trimmed();
    return !b.isEmpty() && surname.contains(QLatin1Char('(') + b + QLatin1Char(')'), Qt::CaseInsensitive);
}

QString BuildDisplayName(const QList<TNameItem>& items, const NamePartReader& row, std::optional<int> mode)
{
    // A part the template lacks counts as empty, so a template without the
    // birth surname still compares it with the surname.
    QString surname;
    QString birthSurname;
    for (const TNameItem& item : items) {
        if (item.code == kSurn)
            surname = row(kSurn);
        else if (item.code == kMarSurn)
            birthSurname = row(kMarSurn);
    }
    const bool same = surname == birthSurname;
    // A surname written with the birth surname in parentheses ("Miller
    // (Baker)") already shows it: the name reads as it was written.
    const bool shownInSurname = SurnameHoldsBirthSurname(surname, birthSurname);

    QString result;
    for (const TNameItem& item : items) {
        if (same && mode == 1 && item.code == kSurn)
            continue;
        if (same && mode == 2 && item.code == kMarSurn)
            continue;
        if (shownInSurname && item.code == kMarSurn)
            continue;
        const QString value = row(item.code);
        if (!value.isEmpty())
            result += item.prefix + value + item.suffix + QLatin1Char(' ');
        else if (!item.emptyValue.isEmpty())
            result += item.prefix + item.emptyValue + item.suffix + QLatin1Char(' ');
    }
    return trimBlanks(result);
}

QString BuildDisplayName(const QList<TNameItem>& items, const QHash<QString, QString>& row, std::optional<int> mode)
{
    return BuildDisplayName(items, [&row](const QString& code) { return row.value(code); }, mode);
}

} // namespace kl
