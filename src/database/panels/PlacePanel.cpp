#include "database/panels/PlacePanel.h"

#include "database/MainView.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "database/datasets/DatasetTexts.h"
#include "platform/db/Statement.h"
#include "platform/text/ScriptCall.h"
#include "platform/ui/WaitCursor.h"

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
    if (!focus.focusedWithParentNode)
        c.siblingCaption = prefix + QStringLiteral("...");
    else if (!focus.parentLongName.isNull())
        c.siblingCaption = prefix + focus.parentLongName.toString();
    return c;
}

QString placeMarkerCall(const QVariant& latitude, const QVariant& longitude, const QString& googleName,
                        const QString& longName, const QString& shortName)
{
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
    name.replace(QLatin1Char('\r'), QLatin1Char(' '));
    name.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text::scriptCall(QStringLiteral("AddMarkerName"), {name});
}

bool dsPlaceDataChange(TdmMain& dm, const PlaceTreeFocus& focus, bool force)
{
    if (focus.placeId <= 0 || !dm.qryPlaceDoc)
        return false;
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
    rows.reserve(static_cast<size_t>(std::max<qint64>(
        0, conn.scalar(QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN WHERE EVEN_TYPE_ID = ?"), {{{}, evenTypeId}})
               .toLongLong())));
    db::Statement st(conn, QStringLiteral(
        "SELECT P.DISPLAY_NAME, D.DATE_STR, PE.PLACE_ID, %1 AS PLACE_NAME, PL.LATITUDE, PL.LONGITUDE, "
        "PE.NOTES FROM PERS_EVEN AS PE "
        "LEFT OUTER JOIN PERS AS P ON PE.PERS_ID = P.PERS_ID LEFT OUTER JOIN DATES AS D ON PE.DATE_ID = D.DATE_ID "
        "LEFT OUTER JOIN PLACE AS PL ON PE.PLACE_ID = PL.PLACE_ID WHERE PE.EVEN_TYPE_ID = ? "
        // "+" keeps the place index for the order only: the rows come through
        // the event-type index and are sorted, instead of a walk over every event.
        "ORDER BY +PE.PLACE_ID DESC, PE.PERS_EVEN_ID")
                               .arg(datasets::placeNameExpr(QStringLiteral("PL"))));
    st.bind(1, evenTypeId);
    while (st.step()) {
        EventOverlayRow r;
        r.EVEN_TYPE_NAME = typeName;
        r.PERS_NAME = st.text(0);
        r.DATE_STR = st.text(1);
        r.hasPlace = !st.isNull(2) && st.int64(2) >= 1;
        r.PLACE_NAME = st.text(3);
        if (!st.isNull(4))
            r.LATITUDE = st.value(4).toDouble();
        if (!st.isNull(5))
            r.LONGITUDE = st.value(5).toDouble();
        r.NOTES = st.text(6);
        rows.push_back(std::move(r));
    }
    numberEventOverlay(rows);
    return rows;
}

void fillEvenPlace(TdmMain& dm, const std::vector<EventOverlayRow>& rows)
{
    db::MemTable& t = dm.dxEvenPlace;
    t.disableControls();
    t.close();
    t.open();
    t.emptyTable();
    for (const EventOverlayRow& r : rows)
        t.appendRecord({r.REC_NO >= 1 ? QVariant(r.REC_NO) : QVariant(), r.EVEN_TYPE_NAME, r.PERS_NAME, r.PLACE_NAME,
                        r.DATE_STR, r.LATITUDE ? QVariant(*r.LATITUDE) : QVariant(),
                        r.LONGITUDE ? QVariant(*r.LONGITUDE) : QVariant()});
    t.first();
    t.enableControls();
}

} // namespace kl
