#include "database/events/EventList.h"

#include "database/datasets/DatasetTexts.h"
#include "database/datasets/DateSort.h"
#include "database/lists/ListRows.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

#include <QStringList>

namespace kl {

namespace {

struct Col {
    const char* field;
    const char* expr;
    bool text;
};

// The stored columns of a row: what the grid shows and the panel needs.
const Col kCols[] = {
    {"PERS_EVEN_ID", "PE.PERS_EVEN_ID", false},
    {"EVEN_TYPE_NAME", "ET.EVEN_TYPE_NAME", true},
    {"DISPLAY_NAME", "P.DISPLAY_NAME", true},
    {"DISPLAY_NAME2", "P2.DISPLAY_NAME", true},
    {"DATE_ID", "PE.DATE_ID", false},
    {"PLACE_NAME", nullptr, true},
    {"NOTES", "PE.NOTES", true},
    {"EVEN_TYPE_ID", "PE.EVEN_TYPE_ID", false},
    {"PERS_ID", "PE.PERS_ID", false},
    {"PERS_ID2", "PE.PERS_ID2", false},
    {"HAS_FOTO", "typeof(PE.IMAGE_FOTO) = 'blob'", false},
    {"BIRTH_DATE_ID", "P.BIRTH_DATE_ID", false},
    {"CREATE_DATE", "PE.CREATE_DATE", false},
    {"MODIFY_DATE", "PE.MODIFY_DATE", false},
    {"DATE_STR", "D.DATE_STR", true},
    {"RESN", "PE.RESN", false},
};

QString expr(const Col& c)
{
    return c.expr ? QString::fromLatin1(c.expr) : datasets::placeNameExpr(QStringLiteral("PL"));
}

// The events the list holds: those of a known type, as the row fetch joins them.
const QString kTyped =
    QStringLiteral("PERS_EVEN AS PE INNER JOIN EVEN_TYPE AS ET ON PE.EVEN_TYPE_ID = ET.EVEN_TYPE_ID");

QString typeWhere(const std::optional<std::vector<int>>& types)
{
    if (!types)
        return QString();
    QStringList ids;
    for (int id : *types)
        ids << QString::number(id);
    if (ids.isEmpty())
        ids << QStringLiteral("-1");
    return QStringLiteral(" WHERE PE.EVEN_TYPE_ID IN (") + ids.join(QLatin1Char(',')) + QLatin1Char(')');
}

} // namespace

const char* const kEventListFields[] = {"PERS_EVEN_ID", "EVEN_TYPE_NAME", "DISPLAY_NAME", "DISPLAY_NAME2", "DATE_ID",
                                        "PLACE_NAME",   "NOTES",          "EVEN_TYPE_ID", "PERS_ID",       "PERS_ID2",
                                        "HAS_FOTO",     "BIRTH_DATE_ID",  "CREATE_DATE",  "MODIFY_DATE",
                                        "DATE_STR",     "RESN"};

int eventListFieldCount()
{
    return static_cast<int>(std::size(kCols));
}

QString eventListSelect()
{
    QStringList out;
    for (const Col& c : kCols)
        out << expr(c);
    return out.join(QStringLiteral(", "));
}

QString eventListFrom()
{
    return QStringLiteral(
        "((((PERS_EVEN AS PE INNER JOIN EVEN_TYPE AS ET ON PE.EVEN_TYPE_ID = ET.EVEN_TYPE_ID) LEFT OUTER JOIN PERS AS P "
        "ON PE.PERS_ID = P.PERS_ID) LEFT OUTER JOIN PERS AS P2 ON PE.PERS_ID2 = P2.PERS_ID) LEFT OUTER JOIN PLACE AS PL "
        "ON PE.PLACE_ID = PL.PLACE_ID) LEFT OUTER JOIN DATES AS D ON PE.DATE_ID = D.DATE_ID");
}

std::vector<int> eventKeysSorted(db::Connection& c, const std::optional<std::vector<int>>& types, const QString& field,
                                 bool descending)
{
    const QString where = typeWhere(types);
    const QString dir = descending ? QStringLiteral(" DESC") : QString();
    for (const Col& col : kCols) {
        if (field != QLatin1String(col.field) || field == QLatin1String("PERS_EVEN_ID")
            || field == QLatin1String("DATE_STR"))
            continue;
        if (field == QLatin1String("DATE_ID")) {
            std::vector<int> keys;
            std::vector<QVariant> dates;
            db::Statement st(c, QStringLiteral("SELECT PE.PERS_EVEN_ID, ") + expr(col) + QStringLiteral(" FROM ")
                                    + kTyped + where + QStringLiteral(" ORDER BY PE.PERS_EVEN_ID"));
            while (st.step()) {
                keys.push_back(static_cast<int>(st.int64(0)));
                dates.push_back(st.value(1));
            }
            datasets::sortKeysByDate(keys, dates, descending);
            return keys;
        }
        const QString collate = col.text ? QStringLiteral(" COLLATE NOCASE_U") : QString();
        return readKeys(c, QStringLiteral("SELECT PE.PERS_EVEN_ID FROM ") + eventListFrom() + where
                               + QStringLiteral(" ORDER BY ") + expr(col) + collate + dir
                               + QStringLiteral(", PE.PERS_EVEN_ID"));
    }
    return readKeys(c, QStringLiteral("SELECT PE.PERS_EVEN_ID FROM ") + kTyped + where
                           + QStringLiteral(" ORDER BY PE.PERS_EVEN_ID")
                           + (field == QLatin1String("PERS_EVEN_ID") ? dir : QString()));
}

} // namespace kl
