/*
 * Reads and writes the records behind editing an event: names, couples' families, the limit per
 * event type and the manual order of a person's events. The order is edited in memory with
 * MoveEventOrderItem, and StoreEventOrder then writes the whole list in place of the old rows. The
 * other functions work straight on the connection passed in and keep nothing between calls.
 */
#include "database/events/EventRecords.h"

#include "database/persons/EventRoleLimit.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

namespace kl {

namespace {

// In SQL a comparison with NULL is not true, so an absent partner matches no row, not even one
// whose partner column is itself NULL.
QVariant idOrNull(int id)
{
    return id >= 1 ? QVariant(id) : QVariant();
}

} // namespace

QString PersonDisplayName(db::Connection& c, int persId)
{
    if (persId < 1)
        return QString();
    return c.scalar(QStringLiteral("SELECT DISPLAY_NAME FROM PERS WHERE PERS_ID = ?"), {{{}, persId}}).toString();
}

void MarkCoupleDivorced(db::Connection& c, int pers1, int pers2)
{
    c.exec(QStringLiteral("UPDATE FAM SET IS_RAZVOD = 1 WHERE PERS1_ID = ? AND PERS2_ID = ?"),
           {{{}, idOrNull(pers1)}, {{}, idOrNull(pers2)}});
}

int CoupleFamilyId(db::Connection& c, int pers1, int pers2)
{
    const QVariant v = c.scalar(QStringLiteral("SELECT FAM_ID FROM FAM WHERE PERS1_ID = ? AND PERS2_ID = ? ORDER BY FAM_ID"),
                                {{{}, idOrNull(pers1)}, {{}, idOrNull(pers2)}});
    return v.isNull() ? -1 : v.toInt();
}

bool EventLimitReached(db::Connection& c, int evenTypeId, int persId)
{
    const std::optional<int> limit = eventRoleLimit(c, evenTypeId);
    if (!limit)
        return false;
    // An event naming the person in both columns counts once. With a limit of 2, two events
    // already give true.
    const int count = c.scalar(QStringLiteral("SELECT COUNT(*) AS CNT FROM PERS_EVEN WHERE (EVEN_TYPE_ID = ?) AND "
                                              "(PERS_ID = ? OR PERS_ID2 = ?)"),
                               {{{}, evenTypeId}, {{}, persId}, {{}, persId}})
                          .toInt();
    return count >= *limit;
}

bool MoveEventOrderItem(std::vector<EventOrderItem>& order, int row, int delta)
{
    const int n = static_cast<int>(order.size());
    const int to = row + delta;
    if ((delta != -1 && delta != 1) || row < 0 || row >= n || to < 0 || to >= n)
        return false;
    // Only the moved item must be undated; its neighbour may be dated, so an undated event can
    // step past a dated one.
    if (order[static_cast<size_t>(row)].dated)
        return false;
    std::swap(order[static_cast<size_t>(row)], order[static_cast<size_t>(to)]);
    return true;
}

void StoreEventOrder(db::Connection& c, int persId, const std::vector<EventOrderItem>& order)
{
    db::Transaction t(c);
    c.exec(QStringLiteral("DELETE FROM EVEN_SORT WHERE PERS_ID = ?"), {{{}, persId}});
    db::Statement ins(c, QStringLiteral("INSERT INTO EVEN_SORT (PERS_ID, EVEN_ID, PREV_EVEN_ID) VALUES (?, ?, ?)"));
    for (size_t k = 0; k < order.size(); ++k) {
        if (order[k].dated)
            continue;
        ins.reset();
        ins.bind(1, persId);
        ins.bind(2, order[k].persEvenId);
        // The predecessor may be a dated event, though that one gets no row: dated 5, then undated
        // 7 and 9, store (7, 5) and (9, 7).
        ins.bind(3, k == 0 ? 0 : order[k - 1].persEvenId);
        ins.execute();
    }
    t.commit();
}

} // namespace kl
