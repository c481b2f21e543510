/*
 * Follows the focused place of the tree and prepares the list of one event type's events with
 * their places. When the place changes, its row is read once and supplies the picture, the
 * commands for new places and the map marker, before the place's detail queries are reopened. The
 * event list takes two steps: readEventOverlay gathers the rows, grouped by place and numbered,
 * and fillEvenPlace hands them to the table in one go. The second step profits from the grouping,
 * as neighbouring equal place names share one stored text.
 */
#include "database/panels/PlacePanel.h"

#include "database/MainView.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "database/datasets/DatasetTexts.h"
#include "platform/db/MemTable.h"
#include "platform/db/RowStore.h"
#include "platform/db/Statement.h"
#include "platform/text/ScriptCall.h"
#include "platform/ui/WaitCursor.h"

#include <QHash>

#include <algorithm>
#include <limits>
#include <numeric>

namespace kl {

namespace {

void reopenOn(db::Query* q, int placeId)
{
    if (!q)
        return;
    q->close();
    q->setParam(QStringLiteral("PLACE_ID"), placeId);
    q->open();
    q->first();
}

} // namespace

NewPlaceCommands newPlaceCommands(int placeId, int parentId, const QString& longName, const PlaceTreeFocus& focus,
                                  const QString& prefix)
{
    // With parent -1 neither the child nor the sibling command is shown, with parent 1 only the
    // child one, deeper down both. For place 40 under parent 12 the child tag is 40 and the
    // sibling tag 12.
    NewPlaceCommands c;
    c.topTag = 1;
    if (parentId == -1) {
        c.newPlaceTag = 1;
        return c;
    }
    c.newPlaceTag = placeId;
    c.childShown = true;
    c.childTag = placeId;
    c.childCaption = prefix + longName;
    if (parentId == 1)
        return c;
    c.siblingShown = true;
    c.siblingTag = parentId;
    // Without the parent's node in the focus the caption ends in "..." in place of a name. With
    // the node but a null name the caption keeps its default.
    if (!focus.focusedWithParentNode)
        c.siblingCaption = prefix + QStringLiteral("...");
    else if (!focus.parentLongName.isNull())
        c.siblingCaption = prefix + focus.parentLongName.toString();
    return c;
}

QString placeMarkerCall(const QVariant& latitude, const QVariant& longitude, const QString& googleName,
                        const QString& longName, const QString& shortName)
{
    // Coordinates count only as a pair, and both must convert to numbers; otherwise the marker is
    // asked for by name.
    if (!latitude.isNull() && !longitude.isNull()) {
        bool okLat = false, okLng = false;
        const double lat = latitude.toDouble(&okLat);
        const double lng = longitude.toDouble(&okLng);
        if (okLat && okLng)
            return QStringLiteral("AddMarker(%1,%2)").arg(text::scriptNumber(lat), text::scriptNumber(lng));
    }
    // A full name of blanks names nothing (as everywhere a place is shown).
    QString name = !googleName.trimmed().isEmpty() ? googleName : !longName.trimmed().isEmpty() ? longName : shortName;
    name = name.trimmed();
    // Line breaks inside the name become spaces, so the name stays on one line of the script call;
    // those at the ends are already trimmed off.
    name.replace(QLatin1Char('\r'), QLatin1Char(' '));
    name.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text::scriptCall(QStringLiteral("AddMarkerName"), {name});
}

bool dsPlaceDataChange(TdmMain& dm, const PlaceTreeFocus& focus, bool force)
{
    if (focus.placeId <= 0 || !dm.qryPlaceDoc)
        return false;
    // The documents query's PLACE_ID doubles as the record of the place now shown. This function
    // changes it only when reopening at the end, so an earlier return leaves a later call for the
    // same place free to try again.
    const QVariant shown = dm.qryPlaceDoc->param(QStringLiteral("PLACE_ID"));
    if (!force && !shown.isNull() && shown.toInt() == focus.placeId)
        return false;
    db::Statement st(dm.ADOConnection, QStringLiteral("SELECT PARENT_ID, LONG_NAME, SHORT_NAME, GOOGLE_NAME, LATITUDE, "
                                                      "LONGITUDE, IMAGE_FOTO FROM PLACE WHERE PLACE_ID = ?"));
    st.bind(1, focus.placeId);
    if (!st.step())
        return false;
    const int parentId = st.isNull(0) ? -1 : st.value(0).toInt();
    const QString longName = st.value(1).toString();
    const QString shortName = st.value(2).toString();
    const QString googleName = st.value(3).toString();
    const QVariant lat = st.isNull(4) ? QVariant() : st.value(4);
    const QVariant lng = st.isNull(5) ? QVariant() : st.value(5);
    const QByteArray picture = st.isNull(6) ? QByteArray() : st.value(6).toByteArray();

    MainView* view = mainView();
    if (view) {
        view->setPlacePicture(picture);
        view->setNewPlaceCommands(
            newPlaceCommands(focus.placeId, parentId, longName, focus, GetUIString(sCreatePlaceIn)));
    }
    ui::WaitScope wait;
    if (view && view->placeMapReady())
        view->placeMapCall(placeMarkerCall(lat, lng, googleName, longName, shortName));
    reopenOn(dm.qryPlaceName, focus.placeId);
    reopenOn(dm.qryPlaceDoc, focus.placeId);
    reopenOn(dm.qryPlaceSour, focus.placeId);
    return true;
}

std::vector<EventOverlayRow> readEventOverlay(db::Connection& conn, int evenTypeId)
{
    std::vector<EventOverlayRow> rows;
    if (evenTypeId <= 0)
        return rows;
    // Every row is of the one type: its name is read once, not per event.
    QString typeName;
    {
        db::Statement type(conn, QStringLiteral("SELECT EVEN_TYPE_NAME FROM EVEN_TYPE WHERE EVEN_TYPE_ID = ?"));
        type.bind(1, evenTypeId);
        if (!type.step())
            return rows;
        typeName = type.text(0);
    }
    const size_t expected = static_cast<size_t>(std::max<qint64>(
        0, conn.scalar(QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN WHERE EVEN_TYPE_ID = ?"), {{{}, evenTypeId}})
               .toLongLong()));

    // A type's events share a few hundred places: each place is read once and
    // its name shared by its rows, instead of a join per event.
    struct Place {
        QString name;
        std::optional<double> latitude;
        std::optional<double> longitude;
    };
    QHash<qint64, Place> places;
    db::Statement placeSt(conn, QStringLiteral("SELECT %1, LATITUDE, LONGITUDE FROM PLACE WHERE PLACE_ID = ?")
                                    .arg(datasets::placeNameExpr(QString())));
    // A place without a row is remembered too, with an empty name and no coordinates, and is not
    // looked up again. The reference points into the hash: finish with it before the next call,
    // which may insert and move entries.
    const auto placeOf = [&](qint64 id) -> const Place& {
        auto it = places.constFind(id);
        if (it != places.constEnd())
            return *it;
        Place p;
        placeSt.reset();
        placeSt.bind(1, id);
        if (placeSt.step()) {
            p.name = placeSt.text(0);
            if (!placeSt.isNull(1))
                p.latitude = placeSt.real(1);
            if (!placeSt.isNull(2))
                p.longitude = placeSt.real(2);
        }
        placeSt.reset();
        return *places.insert(id, std::move(p));
    };

    // The events in the order they were entered, straight from the event-type
    // index (no sort of whole rows in the database).
    std::vector<qint64> keys; // PLACE_ID, the lowest value for none
    rows.reserve(expected);
    keys.reserve(expected);
    {
        db::Statement st(conn, QStringLiteral(
            "SELECT P.DISPLAY_NAME, D.DATE_STR, PE.PLACE_ID, PE.NOTES FROM PERS_EVEN AS PE "
            "LEFT OUTER JOIN PERS AS P ON PE.PERS_ID = P.PERS_ID LEFT OUTER JOIN DATES AS D ON PE.DATE_ID = D.DATE_ID "
            "WHERE PE.EVEN_TYPE_ID = ? ORDER BY PE.PERS_EVEN_ID"));
        st.bind(1, evenTypeId);
        const db::BulkRead lock(st);
        while (st.step()) {
            EventOverlayRow& r = rows.emplace_back();
            r.EVEN_TYPE_NAME = typeName;
            r.PERS_NAME = st.text(0);
            r.DATE_STR = st.text(1);
            const bool placeKnown = !st.isNull(2);
            const qint64 placeId = placeKnown ? st.int64(2) : 0;
            // A stored key below 1 is looked up like any other but does not count as a place; a
            // null key is not looked up.
            r.hasPlace = placeKnown && placeId >= 1;
            if (placeKnown) {
                const Place& p = placeOf(placeId);
                r.PLACE_NAME = p.name;
                r.LATITUDE = p.latitude;
                r.LONGITUDE = p.longitude;
            }
            r.NOTES = st.text(3);
            // The lowest value puts events without a place last in the descending order.
            keys.push_back(placeKnown ? placeId : std::numeric_limits<qint64>::min());
        }
    }
    // Events with a place first, by PLACE_ID descending; each place's events
    // stay in the order they were entered. The rows move into place where
    // they are, along the cycles of the order (no second list of rows).
    std::vector<int> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    // order[i] becomes the old index of the row that belongs at i. Keys 5, none, 9, 5 give 2, 0,
    // 3, 1: the two rows of place 5 keep their order, which needs the stable sort.
    std::stable_sort(order.begin(), order.end(), [&keys](int a, int b) {
        return keys[static_cast<size_t>(a)] > keys[static_cast<size_t>(b)];
    });
    for (size_t start = 0; start < order.size(); ++start) {
        if (order[start] < 0 || static_cast<size_t>(order[start]) == start)
            continue;
        // Row start is lifted out and each gap filled from the index that order names, until the
        // cycle is back at start and the held row closes it. With 2, 0, 3, 1 row 2 moves to 0, 3
        // to 2, 1 to 3 and the held row 0 to 1. An entry set to -1 is settled, so the outer loop
        // skips it.
        EventOverlayRow held = std::move(rows[start]);
        size_t at = start;
        for (;;) {
            const size_t from = static_cast<size_t>(order[at]);
            order[at] = -1;
            if (from == start) {
                rows[at] = std::move(held);
                break;
            }
            rows[at] = std::move(rows[from]);
            at = from;
        }
    }
    numberEventOverlay(rows);
    return rows;
}

void fillEvenPlace(TdmMain& dm, const std::vector<EventOverlayRow>& rows)
{
    db::MemTable& t = dm.dxEvenPlace;
    // Built as whole rows and handed over at once: a type with a hundred
    // thousand events is no hundred thousand appends. Texts are cut to their
    // field's size as the table's own append cuts them; a text repeated down
    // the rows (the type, a place) is held once, the others as UTF-8 until shown.
    db::RowStore store;
    // Seven columns, 0 to 6, which must agree with the field order of dxEvenPlace.
    store.reset(7);
    // A size of 0 means no limit. The cut is made on the QString, before the UTF-8 conversion, so
    // the limit is not in bytes.
    const auto fit = [&t](int column, const QString& s) {
        const int size = t.fieldDef(column).size;
        return size > 0 && s.size() > size ? s.left(size) : s;
    };
    struct Shared {
        QString text;
        int ref = -1;
    };
    Shared type, place;
    // Just the last text is compared, which is enough while the rows of one place stand together;
    // a text that returns later is stored again. The ref of -1 makes the first row store its text
    // even when it is empty.
    const auto sharedRef = [&](Shared& last, int column, const QString& s) {
        if (last.ref < 0 || last.text != s) {
            last.text = s;
            last.ref = store.addShared(QVariant(fit(column, s)));
        }
        return last.ref;
    };
    const auto textRef = [&](int column, const QString& s) {
        const QByteArray utf8 = fit(column, s).toUtf8();
        return store.addText(utf8.constData(), static_cast<int>(utf8.size()));
    };
    for (const EventOverlayRow& r : rows) {
        const int row = store.appendRow();
        if (r.REC_NO >= 1)
            store.setInteger(row, 0, r.REC_NO);
        store.setShared(row, 1, sharedRef(type, 1, r.EVEN_TYPE_NAME));
        store.setText(row, 2, textRef(2, r.PERS_NAME));
        store.setShared(row, 3, sharedRef(place, 3, r.PLACE_NAME));
        store.setText(row, 4, textRef(4, r.DATE_STR));
        // A missing coordinate leaves its cell unset instead of 0, which is a real latitude or
        // longitude.
        if (r.LATITUDE)
            store.setDouble(row, 5, *r.LATITUDE);
        if (r.LONGITUDE)
            store.setDouble(row, 6, *r.LONGITUDE);
    }
    // Controls stay off until the new rows are in. The store is moved into the table and must not
    // be used afterwards.
    t.disableControls();
    t.close();
    t.replaceRows(std::move(store));
    t.enableControls();
}

} // namespace kl
