/*
 * Reads and changes the reference-book trees of battles and event categories. Both move routines
 * first ask the recursive subtree query whether the new parent lies under the moved record, so
 * that a move does not close a loop. Deleting categories is split into steps the caller joins:
 * categorySubtree collects the keys, categoriesHaveTypes tests them, deleteCategories removes
 * them.
 */
#include "database/panels/ReferenceData.h"

#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

namespace kl::refdata {

namespace {

// Table and key names come only from this list.
bool knownTree(const QString& table, const QString& key)
{
    // Table and key must match as a pair, because both are pasted into the SQL text, where names
    // cannot be bound.
    return (table == QLatin1String("BATTLE") && key == QLatin1String("BATTLE_ID"))
        || (table == QLatin1String("EVEN_CAT") && key == QLatin1String("EVEN_CAT_ID"));
}

// The walk starts from the id itself without looking it up, so the result holds the id even when
// no such record exists. With 2 under 1 and 3 under 2, id 1 gives 1, 2 and 3. A row that is its
// own parent is not followed, and an unknown table gives an empty list.
QList<int> subtree(db::Connection& c, const QString& table, const QString& key, int id)
{
    QList<int> out;
    if (!knownTree(table, key))
        return out;
    // UNION, not UNION ALL: a damaged table whose parents form a loop ends.
    const QString sql = QStringLiteral("WITH RECURSIVE T(ID) AS (SELECT ?1 UNION SELECT X.%2 FROM %1 AS X "
                                       "INNER JOIN T ON X.PARENT_ID = T.ID WHERE X.%2 <> X.PARENT_ID) SELECT ID FROM T")
                            .arg(table, key);
    auto st = c.prepare(sql);
    st->bind(1, id);
    while (st->step())
        out << static_cast<int>(st->int64(0));
    return out;
}

} // namespace

// Equality is tested first, so a record compared with itself needs no query.
bool isSelfOrDescendant(db::Connection& c, const QString& table, const QString& keyField, int id, int candidate)
{
    return id == candidate || subtree(c, table, keyField, id).contains(candidate);
}

bool moveBattle(db::Connection& c, int battleId, int newParentId)
{
    // The top level cannot lie below a battle, so a parent of 0 or less skips the check; the
    // update then writes any negative parent as 0.
    if (newParentId > 0 && isSelfOrDescendant(c, QStringLiteral("BATTLE"), QStringLiteral("BATTLE_ID"), battleId, newParentId))
        return false;
    // False also when no battle has this key, since no row is changed.
    return c.exec(QStringLiteral("UPDATE BATTLE SET PARENT_ID = ? WHERE BATTLE_ID = ?"),
                  {{{}, qMax(0, newParentId)}, {{}, battleId}})
        > 0;
}

bool moveEventCategory(db::Connection& c, int categoryId, int newParentId)
{
    // Unlike a battle, a category cannot be moved to the top level: a parent of 0 or less is
    // refused. The cheap tests come first and spare the tree query.
    if (categoryId == 1 || newParentId <= 0
        || isSelfOrDescendant(c, QStringLiteral("EVEN_CAT"), QStringLiteral("EVEN_CAT_ID"), categoryId, newParentId))
        return false;
    return c.exec(QStringLiteral("UPDATE EVEN_CAT SET PARENT_ID = ? WHERE EVEN_CAT_ID = ?"),
                  {{{}, newParentId}, {{}, categoryId}})
        > 0;
}

void moveEventType(db::Connection& c, int evenTypeId, int categoryId)
{
    c.exec(QStringLiteral("UPDATE EVEN_TYPE SET EVEN_CAT_ID = ? WHERE EVEN_TYPE_ID = ?"),
           {{{}, categoryId}, {{}, evenTypeId}});
}

int insertEventCategory(db::Connection& c, int parentId, const QString& name)
{
    c.exec(QStringLiteral("INSERT INTO EVEN_CAT (PARENT_ID, EVEN_CAT_NAME) VALUES (?, ?)"), {{{}, parentId}, {{}, name}});
    // Asked straight after the insert on the same connection, before another insert can change the
    // answer.
    return static_cast<int>(c.lastInsertIdFor(QStringLiteral("EVEN_CAT")));
}

QList<int> categorySubtree(db::Connection& c, int categoryId)
{
    return subtree(c, QStringLiteral("EVEN_CAT"), QStringLiteral("EVEN_CAT_ID"), categoryId);
}

// An empty list gives false. The search stops at the first category that has a type.
bool categoriesHaveTypes(db::Connection& c, const QList<int>& categoryIds)
{
    auto st = c.prepare(QStringLiteral("SELECT 1 FROM EVEN_TYPE WHERE EVEN_CAT_ID = ? LIMIT 1"));
    for (int id : categoryIds) {
        // The one prepared statement serves all keys, so it must be reset before the next key is
        // bound.
        st->reset();
        st->bind(1, id);
        if (st->step())
            return true;
    }
    return false;
}

// Deletes just the listed keys and looks for neither subcategories nor event types. An exception
// at one key leaves before the commit, so the earlier deletions are not kept either.
void deleteCategories(db::Connection& c, const QList<int>& categoryIds)
{
    db::Transaction t(c);
    auto st = c.prepare(QStringLiteral("DELETE FROM EVEN_CAT WHERE EVEN_CAT_ID = ?"));
    for (int id : categoryIds) {
        st->reset();
        st->bind(1, id);
        st->execute();
    }
    t.commit();
}

// The inner join drops field rows whose event type no longer exists. Nothing removes duplicates,
// so a type with two fields of this kind would be listed twice.
QList<QPair<int, QString>> eventTypesForDictionary(db::Connection& c, int dictKind)
{
    QList<QPair<int, QString>> out;
    auto st = c.prepare(QStringLiteral("SELECT ETF.EVEN_TYPE_ID, ET.EVEN_TYPE_NAME FROM EVEN_TYPE_FIELD AS ETF INNER JOIN "
                                       "EVEN_TYPE AS ET ON ETF.EVEN_TYPE_ID = ET.EVEN_TYPE_ID WHERE ETF.DICT_ID = ?"));
    st->bind(1, dictKind);
    while (st->step())
        out.append({static_cast<int>(st->int64(0)), st->text(1)});
    return out;
}

} // namespace kl::refdata
