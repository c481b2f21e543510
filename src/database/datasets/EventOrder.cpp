/*
 * Puts a person's events in order by date and then replays stored manual moves on top.
 * loadEventOrder collects ids and dates from the event dataset, reads the moves from EVEN_SORT and
 * returns the final sequence; orderEvents does the sorting and moving, with CompareDateNodes as
 * its measure. Moves are relative to another event, so they must be applied after the sort and in
 * their stored sequence.
 */
#include "database/datasets/EventOrder.h"

#include "database/DmDatasets.h"
#include "platform/db/Query.h"

#include <algorithm>

namespace kl::datasets {

namespace {

int cmp(const QDate& a, const QDate& b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

} // namespace

// Undated events come before dated ones. A single date is placed after a range that contains it:
// 1905 against 1900 to 1910 gives 1. Missing bounds and other kinds give 0.
int CompareDateNodes(const std::optional<DateParts>& x, const std::optional<DateParts>& y)
{
    if (!x && !y)
        return 0;
    if (x && !y)
        return 1;
    if (!x)
        return -1;
    auto ranged = [](int kind) { return kind == 2 || kind == 3; };
    if (x->kind == 1) {
        const auto sx = boundDate(*x, false, false);
        if (y->kind == 1) {
            const auto sy = boundDate(*y, false, false);
            return sx && sy ? cmp(*sx, *sy) : 0;
        }
        if (ranged(y->kind)) {
            const auto sy = boundDate(*y, false, false);
            const auto ey = boundDate(*y, true, true);
            if (!sx || !sy || !ey)
                return 0;
            if ((*sy <= *sx && *sx <= *ey) || (*sx > *sy && *sx > *ey))
                return 1;
            if (*sx < *sy && *sx < *ey)
                return -1;
        }
        return 0;
    }
    if (ranged(x->kind)) {
        const auto sx = boundDate(*x, false, false);
        if (y->kind == 1) {
            const auto ex = boundDate(*x, true, true);
            const auto d = boundDate(*y, false, false);
            if (!sx || !ex || !d)
                return 0;
            // Mirrors the case above with the sign turned, so that swapping the arguments swaps
            // the result.
            if ((*sx <= *d && *d <= *ex) || (*d > *sx && *d > *ex))
                return -1;
            if (*d < *sx && *d < *ex)
                return 1;
            return 0;
        }
        if (ranged(y->kind)) {
            const auto sy = boundDate(*y, false, false);
            // Ranges are compared by their starts alone, so 1900 to 1905 equals 1900 to 1950.
            return sx && sy ? cmp(*sx, *sy) : 0;
        }
    }
    return 0;
}

void orderEvents(std::vector<OrderedEvent>& events, const std::vector<EvenSortRow>& moves)
{
    // The stable sort keeps events that compare equal in the order they came in.
    std::stable_sort(events.begin(), events.end(), [](const OrderedEvent& a, const OrderedEvent& b) {
        return CompareDateNodes(a.date, b.date) < 0;
    });
    auto indexOf = [&events](int id) {
        for (size_t i = 0; i < events.size(); ++i)
            if (events[i].persEvenId == id)
                return static_cast<int>(i);
        return -1;
    };
    for (const EvenSortRow& m : moves) {
        // Positions are looked up again for each move, since the one before may have shifted them.
        // Moves naming an absent event are skipped.
        const int l = indexOf(m.evenId);
        if (l < 0)
            continue;
        int o = 0;
        if (m.prevEvenId >= 1) {
            o = indexOf(m.prevEvenId);
            if (o < 0)
                continue;
        }
        OrderedEvent item = events[static_cast<size_t>(l)];
        // A predecessor below 1 means the front of the list.
        if (m.prevEvenId < 1) {
            events.erase(events.begin() + l);
            events.insert(events.begin(), item);
        } else if (l < o) {
            // Erasing shifts the predecessor down by one, so index o is right behind it: in A, B,
            // C, moving A after C gives B, C, A.
            events.erase(events.begin() + l);
            events.insert(events.begin() + o, item);
        } else if (l > o) {
            // The predecessor stays in place here, hence o + 1: moving C after A gives A, C, B.
            events.erase(events.begin() + l);
            events.insert(events.begin() + o + 1, item);
        }
    }
}

void loadEventOrder(db::Query& qryPersEven, db::Query& qryPers, db::Query& counter,
                    std::vector<EventOrderItem>& order)
{
    std::vector<datasets::OrderedEvent> events;
    qryPersEven.disableControls();
    // The person whose events qryPersEven holds (the persons page lists
    // through its own model and leaves qryPers closed).
    const QVariant shown = qryPersEven.param(QStringLiteral("PERS_ID"));
    const int persId = !shown.isNull() ? shown.toInt()
        : qryPers.active() && qryPers.recordCount() > 0 ? qryPers.fieldByName(QStringLiteral("PERS_ID")).asInteger()
                                                          : 0;
    try {
        if (qryPersEven.active()) {
            for (qryPersEven.first(); !qryPersEven.eof(); qryPersEven.next()) {
                datasets::OrderedEvent e;
                e.persEvenId = qryPersEven.fieldByName(QStringLiteral("PERS_EVEN_ID")).asInteger();
                const int dateId = qryPersEven.fieldByName(QStringLiteral("DATE_ID")).asInteger();
                if (dateId >= 1)
                    e.date = datasets::lookupDate(dateId);
                events.push_back(e);
            }
        }
        // The plain date order is stored first, so it's already in `order` if reading the moves
        // throws.
        datasets::orderEvents(events, {});
        for (const auto& e : events)
            order.push_back({e.persEvenId, e.date.has_value(), e.date ? e.date->dateId : 0});
        std::vector<datasets::EvenSortRow> moves;
        db::Query* q = &counter;
        q->close();
        // Sorted by id because each move builds on the result of those before it.
        q->setSql(QStringLiteral("SELECT * FROM EVEN_SORT WHERE PERS_ID = :PERS_ID ORDER BY EVEN_SORT_ID"));
        q->setParam(QStringLiteral("PERS_ID"), persId);
        q->open();
        for (q->first(); !q->eof(); q->next())
            moves.push_back({q->fieldByName(QStringLiteral("EVEN_ID")).asInteger(),
                             q->fieldByName(QStringLiteral("PREV_EVEN_ID")).asInteger()});
        q->close();
        datasets::orderEvents(events, moves);
        order.clear();
        for (const auto& e : events)
            order.push_back({e.persEvenId, e.date.has_value(), e.date ? e.date->dateId : 0});
    } catch (...) {
        // Both exits rewind the dataset and enable its controls again, matching the
        // disableControls above.
        qryPersEven.first();
        qryPersEven.enableControls();
        throw;
    }
    qryPersEven.first();
    qryPersEven.enableControls();
}

} // namespace kl::datasets
