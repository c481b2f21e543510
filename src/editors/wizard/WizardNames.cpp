/*
 * Reads a sex's display-name template from the database, builds names from it, and derives a
 * daughter's maiden name and a child's patronymic from the father's names. Both builders walk the
 * template items in order and look up each item's code in a hash of field texts. They differ in
 * trimming and in how they treat codes without a field. No state is kept between calls, so the
 * caller holds the items and passes them in.
 */
#include "editors/wizard/WizardNames.h"

#include "database/relations/RelationSql.h"

namespace kl {

namespace {

// Leading and trailing blanks (code 32) only; other white space stays.
QString trimBlanks(const QString& s)
{
    int a = 0;
    int b = s.size();
    while (a < b && s[a] == QLatin1Char(' '))
        ++a;
    while (b > a && s[b - 1] == QLatin1Char(' '))
        --b;
    return s.mid(a, b - a);
}

bool hasField(const QString& code)
{
    return code == QLatin1String("SURN") || code == QLatin1String("GIVN") || code == QLatin1String("MIDN")
        || code == QLatin1String("MAR_SURN");
}

} // namespace

QList<TNameItem> loadNameTemplate(const QString& sex)
{
    // The column comes from a fixed list.
    const QString column = sex == QLatin1String("M") ? QStringLiteral("SEX_M")
                         : sex == QLatin1String("F") ? QStringLiteral("SEX_F")
                                                     : QStringLiteral("SEX_N");
    QList<TNameItem> items;
    // A column name cannot be a bound value, so it is put into the text. Rows are read by
    // position: the SELECT order must match the TNameItem initializer.
    for (const auto& r : rel::rows(QStringLiteral("SELECT TI.ITEM_NAME, TI.PRFX, TI.SPFX, TI.EMPTY_VALUE FROM TEMPL AS T "
                                                  "INNER JOIN TEMPL_ITEM AS TI ON T.TEMPL_ID = TI.TEMPL_ID WHERE T.%1 <> 0 "
                                                  "ORDER BY TI.SORT_ID")
                                       .arg(column)))
        items.append(TNameItem{r[0].toString(), r[1].toString(), r[2].toString(), r[3].toString()});
    return items;
}

QString childDisplayName(const QList<TNameItem>& items, const QHash<QString, QString>& fields)
{
    bool hasSurn = false, hasMar = false;
    for (const TNameItem& i : items) {
        hasSurn |= i.code == QLatin1String("SURN");
        hasMar |= i.code == QLatin1String("MAR_SURN");
    }
    // A name counts only if the template has its item. Without a SURN item `last` stays empty, so
    // a filled maiden name is shown even when it equals the typed last name.
    const QString last = hasSurn ? trimBlanks(fields.value(QStringLiteral("SURN"))) : QString();
    const QString maiden = hasMar ? trimBlanks(fields.value(QStringLiteral("MAR_SURN"))) : QString();
    QString out;
    for (const TNameItem& i : items) {
        if (!hasField(i.code))
            continue;
        if (i.code == QLatin1String("MAR_SURN") && last == maiden)
            continue;
        const QString t = trimBlanks(fields.value(i.code));
        if (!t.isEmpty())
            out += i.prefix + t + i.suffix + QLatin1Char(' ');
        else if (!i.emptyValue.isEmpty())
            out += i.prefix + i.emptyValue + i.suffix + QLatin1Char(' ');
    }
    // Each part ends with a blank as separator; this drops the last one.
    return trimBlanks(out);
}

QString parentDisplayName(const QList<TNameItem>& items, const QHash<QString, QString>& fields)
{
    QString out;
    for (const TNameItem& i : items) {
        // Text is not trimmed here, so a field holding only blanks counts as filled and suppresses
        // the empty value.
        const QString t = hasField(i.code) ? fields.value(i.code) : QString();
        if (!t.isEmpty())
            out += i.prefix + t + i.suffix + QLatin1Char(' ');
        else if (!i.emptyValue.isEmpty())
            out += i.prefix + i.emptyValue + i.suffix + QLatin1Char(' ');
    }
    return trimBlanks(out);
}

QString daughterMaidenName(const QString& fatherLastName, const QString& current)
{
    const QString s = trimBlanks(fatherLastName);
    if (s.size() < 3)
        return current;
    // "Иванов" ends in "ов" and gives "Иванова".
    const QString end = s.right(2);
    if (end == QStringLiteral("ов") || end == QStringLiteral("ев") || end == QStringLiteral("ин"))
        return s + QStringLiteral("а");
    return {};
}

QString patronymicOf(const QString& fatherFirstName, bool daughter)
{
    const QString name = trimBlanks(fatherFirstName);
    if (name.isEmpty())
        return {};
    // Only the column differs by sex; the name itself is bound as a parameter.
    const auto r = rel::firstRow(daughter ? QStringLiteral("SELECT OTCH_NAME_F FROM NAME_O WHERE UCASE(NAME_MAIN) = UCASE(?)")
                                          : QStringLiteral("SELECT OTCH_NAME_M FROM NAME_O WHERE UCASE(NAME_MAIN) = UCASE(?)"),
                                 {{QString(), name}});
    return r.empty() ? QString() : r[0].toString();
}

} // namespace kl
