/*
 * Brings the stored text of DATES rows into line with their numeric columns, in two passes. The
 * first reads the rows and collects the texts that differ; the second writes them in one
 * transaction and copies each into the date cache bound to the connection, if there is one. The
 * numbers themselves are only read. The second function supplies the open project's connection,
 * qualifier style and date words.
 */
#include "database/dates/RebuildDateStrings.h"

#include "common/MainState.h"
#include "common/dates/DateCache.h"
#include "common/dates/DateText.h"
#include "common/dates/DateWords.h"
#include "common/dates/DualYear.h"
#include "common/dates/EraYear.h"
#include "common/dates/TDateStruct.h"
#include "database/TdmMain.h"
#include "database/dates/DateCacheSync.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/ui/WaitCursor.h"

#include <vector>

namespace kl {

int rebuildDateStrings(db::Connection& connection, int dateFormat, int julianMode, int qualifierStyle,
                       const DateWords& words)
{
    struct Change {
        int id;
        QString text;
    };
    // Filled while the SELECT runs and written only after its block has closed, so no UPDATE
    // touches the table during the read.
    std::vector<Change> changes;
    {
        auto st = connection.prepare(QStringLiteral(
            "SELECT DATE_ID, STYLE_ID, TYPE_ID, TYPE_D1, D1, M1, Y1, TYPE_D2, D2, M2, Y2, DATE_STR FROM DATES"));
        TDateStruct r;
        while (st->step()) {
            auto v = [&st](int i) { return static_cast<int>(st->int64(i)); };
            r.TYPE_ID = v(2);
            r.D1 = v(4);
            r.M1 = v(5);
            r.Y1 = v(6);
            r.D2 = v(8);
            r.M2 = v(9);
            r.Y2 = v(10);
            if (isFreeTextDate(r.TYPE_ID, r.D1, r.M1, r.Y1, r.D2, r.M2, r.Y2))
                continue;
            r.DATE_ID = v(0);
            r.STYLE_ID = v(1);
            r.TYPE_D1 = v(3);
            r.TYPE_D2 = v(7);
            // The steps below adjust this text using the old one, so they must come before the
            // comparison. With TYPE_ID 1 the second year counts for neither step: -1 is passed
            // instead, and the era test skips Y2.
            QString text = storedDateText(r, dateFormat, julianMode, qualifierStyle, words);
            // A dual year ("1652/53") stays as it was written.
            if (!st->isNull(11))
                text = keepDualYears(text, st->text(11), r.Y1, r.TYPE_ID == 1 ? -1 : r.Y2);
            // A year before the era keeps the era word it was written with.
            if (r.Y1 < -1 || (r.TYPE_ID != 1 && r.Y2 < -1))
                text = keepEraWords(text, st->isNull(11) ? QString() : st->text(11));
            // A NULL text counts as changed whatever the new text is; an equal text costs no write
            // and is not counted.
            if (st->isNull(11) || text != st->text(11))
                changes.push_back({r.DATE_ID, std::move(text)});
        }
    }
    if (changes.empty())
        return 0;
    db::Transaction tr(connection);
    auto update = connection.prepare(QStringLiteral("UPDATE DATES SET DATE_STR = ? WHERE DATE_ID = ?"));
    DateCache* cache = boundDateCache(connection);
    // Reported before the first write, so that a failure part way reloads the
    // cache's texts with the rollback.
    noteDatesWritten(connection);
    for (const Change& c : changes) {
        update->bind(1, c.text);
        update->bind(2, c.id);
        update->execute();
        // One prepared statement serves all the rows, so it is made ready for the next pair of
        // values.
        update->reset();
        if (cache)
            cache->setText(c.id, c.text);
    }
    tr.commit();
    return static_cast<int>(changes.size());
}

void RebuildDateStrings(int dateFormat, int julianMode)
{
    ui::WaitScope wait;
    rebuildDateStrings(dmMain->ADOConnection, dateFormat, julianMode, mainState().fDateStrFormat,
                       currentDateWords());
}

} // namespace kl
