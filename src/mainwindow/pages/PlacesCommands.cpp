// The places page's commands: places, historical names, "Find and create",
// moving places in the tree, refresh and save as.
#include "mainwindow/pages/PlacesCommands.h"
#include "mainwindow/pages/PlacesPage.h"

#include "common/report/ShowTrace.h"
#include "common/strings/UIStrings.h"
#include "platform/text/Format.h"
#include "database/TdmMain.h"
#include "database/places/FindAndCreatePlace.h"
#include "database/places/PlaceTreeRows.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/TfmMain.h"
#include "mainwindow/pages/CitationsBox.h"
#include "mainwindow/pages/PlaceTreeModel.h"
#include "mainwindow/pages/TreeExport.h"
#include "platform/core/Error.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/GridView.h"
#include "platform/ui/WaitCursor.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeView>

namespace kl {

namespace {

// The index of the places sheet in pcRefer. PlacesPage::localize tests the same sheet with a plain
// 3, so both change together if the sheets are reordered.
constexpr int kPlacesKind = 3;

// An invalid date becomes a null value, so the column holds NULL rather than empty text. A valid
// one is written year first, as 1890-03-05, which storedDate reads back whatever the user's locale
// is.
QVariant isoOrNull(const QDate& d)
{
    return d.isValid() ? QVariant(d.toString(QStringLiteral("yyyy-MM-dd"))) : QVariant();
}

// Stored historical dates are ISO; older projects may hold the text typed.
QDate storedDate(const QVariant& v)
{
    const QString text = v.toString().trimmed();
    // Ten characters are the date part alone, so 1890-03-05T00:00:00 is read as 1890-03-05. Text
    // that is not ISO is then tried whole in the locale's short format; if that fails too, the
    // returned date is invalid.
    QDate d = QDate::fromString(text.left(10), Qt::ISODate);
    if (!d.isValid())
        d = QLocale().toDate(text, QLocale::ShortFormat);
    return d;
}

// Both levels are tested, because pcRefer keeps its current sheet while another main page is in
// front.
bool onPlacesPage(const TfmMain& w)
{
    return w.pcMain->currentIndex() == TfmMain::pgRefer && w.pcRefer->currentIndex() == kPlacesKind;
}

QString fmt(LocRes key, const QString& arg)
{
    return text::Format(GetUIString(key), {arg});
}

} // namespace

// The common ending of the commands that change places. It forgets which place the panel shows,
// reloads the tree, reopens the place list and selects the place by its id, since the rows may
// have moved or gone.
void PlacesCommands::afterPlaceChange(int placeId)
{
    {
        ui::WaitScope wait;
        // The panel is read again even when it shows the same place.
        if (dmMain)
            dmMain->qryPlaceDoc->setParam(QStringLiteral("PLACE_ID"), QVariant());
        page_.model()->reload();
        // Only a list already in use is reopened, so that it shows the change; a closed one is
        // left closed.
        if (dmMain && dmMain->qryPlaceList && dmMain->qryPlaceList->isActive()) {
            dmMain->qryPlaceList->close();
            dmMain->qryPlaceList->open();
        }
    }
    // locate() refreshes the card itself when it finds the place. If the id is not in the tree,
    // whatever row is now current is refreshed by force instead.
    if (!page_.locate(placeId))
        page_.dsPlaceDataChange(true);
}

void PlacesCommands::bnNewPlaceClick(int tag)
{
    const EditorHost& host = mainHooks().editors;
    if (!host.ShowPlace || !page_.isOpen())
        return;
    int id = 0;
    // Mode 0 creates and mode 1, used by the edit command, changes. A tag of 0 or less falls back
    // to place 1 as the parent: tag 7 gives parent 7, tag 0 gives parent 1. When the editor
    // returns false nothing is reloaded.
    if (!host.ShowPlace(0, tag > 0 ? tag : 1, id))
        return;
    // Nothing above requires the places sheet to be current, so it is brought forward before the
    // new place is selected.
    main_.pcRefer->setCurrentIndex(kPlacesKind);
    afterPlaceChange(id);
}

void PlacesCommands::bnEditPlaceClick()
{
    const EditorHost& host = mainHooks().editors;
    const int id = page_.currentId();
    if (!host.ShowPlace || !onPlacesPage(main_) || id <= 0)
        return;
    // The editor gets a copy it may overwrite; the id from the tree stays as the fallback when the
    // copy comes back as 0 or less.
    int placeId = id;
    if (!host.ShowPlace(1, page_.currentParentId(), placeId))
        return;
    afterPlaceChange(placeId > 0 ? placeId : id);
}

void PlacesCommands::bnDelPlaceClick()
{
    const EditorHost& host = mainHooks().editors;
    const int id = page_.currentId();
    if (!host.DeletePlace || !onPlacesPage(main_) || id <= 0 || !dmMain)
        return;
    // Read from the database rather than from the tree, so the parent and the children are those
    // of this moment. A place that is no longer there ends the command silently.
    const std::optional<PlaceTreeRow> r = placeTreeRow(dmMain->ADOConnection, id);
    if (!r)
        return;
    const QString warning = GetUIString(sWarning);
    // The root holds the whole tree, so it is refused before the question about children is even
    // looked at.
    if (id == 1 || r->PARENT_ID == -1) {
        ui::messageBox(GetUIString(sWarnDelPlace1), warning, static_cast<int>(ui::Button::Ok), ui::Icon::Warning,
                       ui::Button::Ok, &main_);
        return;
    }
    // A place with places below it is refused as well, so no child is left with a missing parent.
    if (r->hasChildren) {
        ui::messageBox(GetUIString(sWarnDelPlace2), warning, static_cast<int>(ui::Button::Ok), ui::Icon::Warning,
                       ui::Button::Ok, &main_);
        return;
    }
    if (ui::messageBox(fmt(sWarnDelPlace, r->SHORT_NAME), GetUIString(sConfirmation), ui::Button::Yes | ui::Button::No,
                       ui::Icon::Question, ui::Button::No, &main_)
        != ui::Button::Yes)
        return;
    // The references, names, citations, history and the row go together.
    if (!host.DeletePlace(id))
        return;
    // The deleted place can't be selected any more, so the selection goes to its parent, whose id
    // was read before the deletion.
    afterPlaceChange(r->PARENT_ID);
}

void PlacesCommands::bnRefreshPlaceClick()
{
    if (!page_.isOpen())
        return;
    // The id is taken before the reload, which may lose the current row.
    const int id = page_.currentId();
    afterPlaceChange(id);
}

void PlacesCommands::bnSaveAsPlaceClick()
{
    if (!page_.isOpen())
        return;
    const TableFile file = askTableFile(&main_);
    if (file.path.isEmpty())
        return;
    ui::GridExportResult result;
    // A failure while reading or writing is shown and ends the command here, so no result is
    // reported for it. The wait cursor of saveTree has already been released by then.
    try {
        result = saveTree(file.path, file.format);
    } catch (const std::exception& e) {
        ShowTrace(e);
        return;
    }
    reportTableExport(&main_, result);
}

ui::GridExportResult PlacesCommands::saveTree(const QString& path, const QString& format)
{
    if (!dmMain)
        return {};
    ui::WaitScope wait;
    // Every node, expanded or not, read in one query, parents before their
    // places; the file holds the columns the tree shows, in its order.
    const std::vector<PlaceTreeRow> rows = allPlacesInTreeOrder(dmMain->ADOConnection, nullptr);
    // File column c holds tree column columns[c]. With colShortName and colType shown in that
    // order, file column 0 gets the short names and column 1 the types.
    const QList<int> columns = shownColumns(page_.tlPlace, PlaceTreeModel::colCount);
    const int count = static_cast<int>(columns.size());
    QStandardItemModel table(static_cast<int>(rows.size()), count);
    for (int c = 0; c < count; ++c)
        table.setHeaderData(c, Qt::Horizontal, page_.model()->headerData(columns[c], Qt::Horizontal));
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const PlaceTreeRow& r = rows[i];
        for (int c = 0; c < count; ++c) {
            QVariant value;
            switch (columns[c]) {
            case PlaceTreeModel::colLongName: value = r.LONG_NAME; break;
            case PlaceTreeModel::colShortName: value = r.SHORT_NAME; break;
            case PlaceTreeModel::colFullName: value = r.GOOGLE_NAME; break;
            case PlaceTreeModel::colType: value = r.TYPE_NAME; break;
            // Coordinates are numbers: the file gets them in their shortest form.
            case PlaceTreeModel::colLatitude:
                // A missing coordinate leaves its cell empty; converting the null would give 0,
                // which is a real latitude.
                if (!r.LATITUDE.isNull())
                    value = r.LATITUDE.toDouble();
                break;
            case PlaceTreeModel::colLongitude:
                if (!r.LONGITUDE.isNull())
                    value = r.LONGITUDE.toDouble();
                break;
            default: break;
            }
            if (value.isValid())
                table.setData(table.index(i, c), value);
        }
    }
    // The export takes a view, so one that is never shown is put over the table. It is declared
    // after the table and therefore destroyed before it.
    QTableView view;
    view.setModel(&table);
    return ui::exportGrid(&view, format, path);
}

// ---- historical names ----

void PlacesCommands::reopenNames(int nameId)
{
    // The callers have already checked dmMain. The query is closed before its parameter changes,
    // so that open() reads the names of the current place.
    db::Query* q = dmMain->qryPlaceName;
    q->close();
    q->setParam(QStringLiteral("PLACE_ID"), page_.currentId());
    q->open();
    // An id of 0 or less, or one that is no longer listed, puts the cursor on the first name;
    // adding and deleting pass -1 for this.
    if (nameId <= 0 || !q->locate(QStringLiteral("PLACE_NAME_ID"), nameId))
        q->first();
    page_.captionLists();
    page_.updateCommands();
}

void PlacesCommands::bnAddPlaceNameClick()
{
    const EditorHost& host = mainHooks().editors;
    const int id = page_.currentId();
    if (!host.TfmPlaceName || id <= 0 || !dmMain)
        return;
    const std::optional<PlaceTreeRow> r = placeTreeRow(dmMain->ADOConnection, id);
    if (!r)
        return;
    PlaceNameValues v;
    v.placeName = r->LONG_NAME;
    // The dialog works on v in place, and false means that nothing is stored.
    if (!host.TfmPlaceName(GetUIString(sCreateHistName), v))
        return;
    // The values are bound to the question marks, so a quote in a name is stored as plain text and
    // never read as SQL.
    dmMain->ADOConnection.exec(QStringLiteral("INSERT INTO PLACE_NAME (PLACE_ID, DATE_START, DATE_END, SHORT_NAME, LONG_NAME, NOTES) "
                                              "VALUES (?, ?, ?, ?, ?, ?)"),
                               {{{}, id},
                                {{}, isoOrNull(v.dateStart)},
                                {{}, isoOrNull(v.dateEnd)},
                                {{}, v.shortName},
                                {{}, v.longName},
                                {{}, v.notes}});
    reopenNames(-1);
}

void PlacesCommands::bnEditPlaceNameClick()
{
    const EditorHost& host = mainHooks().editors;
    const int id = page_.currentId();
    db::Query* q = dmMain ? dmMain->qryPlaceName : nullptr;
    if (!host.TfmPlaceName || id <= 0 || !q || !q->isActive() || q->isEmpty())
        return;
    const std::optional<PlaceTreeRow> r = placeTreeRow(dmMain->ADOConnection, id);
    // Kept before the dialog opens, so the UPDATE reaches the row that was chosen even if the
    // dataset's cursor moves meanwhile.
    const int nameId = q->fieldByName(QStringLiteral("PLACE_NAME_ID")).asInteger();
    PlaceNameValues v;
    // The place's row only supplies the name for the dialog; without it the name is empty and the
    // edit still goes on.
    v.placeName = r ? r->SHORT_NAME : QString();
    v.dateStart = storedDate(q->fieldByName(QStringLiteral("DATE_START")).value());
    v.dateEnd = storedDate(q->fieldByName(QStringLiteral("DATE_END")).value());
    v.longName = q->fieldByName(QStringLiteral("LONG_NAME")).asString();
    v.shortName = q->fieldByName(QStringLiteral("SHORT_NAME")).asString();
    v.notes = q->fieldByName(QStringLiteral("NOTES")).asString();
    if (!host.TfmPlaceName(GetUIString(sEditHistName), v))
        return;
    dmMain->ADOConnection.exec(QStringLiteral("UPDATE PLACE_NAME SET DATE_START = ?, DATE_END = ?, SHORT_NAME = ?, LONG_NAME = ?, "
                                              "NOTES = ? WHERE PLACE_NAME_ID = ?"),
                               {{{}, isoOrNull(v.dateStart)},
                                {{}, isoOrNull(v.dateEnd)},
                                {{}, v.shortName},
                                {{}, v.longName},
                                {{}, v.notes},
                                {{}, nameId}});
    reopenNames(nameId);
}

void PlacesCommands::bnDelPlaceNameClick()
{
    db::Query* q = dmMain ? dmMain->qryPlaceName : nullptr;
    if (page_.currentId() <= 0 || !q || !q->isActive() || q->isEmpty())
        return;
    // Taken before the question is shown, so the answer applies to the name that the question
    // quotes.
    const int nameId = q->fieldByName(QStringLiteral("PLACE_NAME_ID")).asInteger();
    if (ui::messageBox(fmt(sWarnDelHistName, q->fieldByName(QStringLiteral("LONG_NAME")).asString()),
                       GetUIString(sConfirmation), ui::Button::Yes | ui::Button::No, ui::Icon::Question, ui::Button::No,
                       &main_)
        != ui::Button::Yes)
        return;
    dmMain->ADOConnection.exec(QStringLiteral("DELETE FROM PLACE_NAME WHERE PLACE_NAME_ID = ?"), {{{}, nameId}});
    reopenNames(-1);
}

// ---- citations ----

void PlacesCommands::bnAddPlaceSourClick()
{
    if (onPlacesPage(main_))
        page_.placeCitations_->bnAddSourClick();
}

void PlacesCommands::bnEditPlaceSourClick()
{
    if (onPlacesPage(main_))
        page_.placeCitations_->bnEditSourClick();
}

void PlacesCommands::bnDelPlaceSourClick()
{
    if (onPlacesPage(main_) && page_.currentId() > 0)
        page_.placeCitations_->bnDelSourClick();
}

// ---- find on the web and create ----

void PlacesCommands::bnFindGoogleClick()
{
    const EditorHost& host = mainHooks().editors;
    if (!host.TfmPlaceGoogleFind || !page_.isOpen())
        return;
    MestoRow result;
    std::vector<MestoDetailRow> details;
    if (!host.TfmPlaceGoogleFind(result, details))
        return;
    int placeId = 0;
    try {
        // The wait scope lies inside the try block, so it has ended before the catch shows the
        // error.
        ui::WaitScope wait;
        placeId = FindAndCreatePlace(result, details);
    } catch (const std::exception& e) {
        ShowTrace(e);
        return;
    }
    afterPlaceChange(placeId);
}

// ---- dragging places ----

bool PlacesCommands::tlPlaceDragOver(int dragged, int target) const
{
    // The cheap tests come first, as this runs repeatedly during a drag and checkPlaceMove goes to
    // the database.
    if (!dmMain || dragged <= 0 || target <= 0 || dragged == target)
        return false;
    return checkPlaceMove(dmMain->ADOConnection, dragged, target) == PlaceMoveRefusal::None;
}

bool PlacesCommands::movePlace(int dragged, int target)
{
    // The page calls this from a timer after the drop, so the move is checked again against the
    // data as it is now.
    if (!dmMain || !tlPlaceDragOver(dragged, target))
        return false;
    try {
        // The namespace is needed: without it the name would mean this method, which hides the
        // free function.
        if (kl::movePlace(dmMain->ADOConnection, dragged, target) != PlaceMoveRefusal::None)
            return false;
    } catch (const std::exception& e) {
        ShowTrace(e);
        return false;
    }
    afterPlaceChange(dragged);
    return true;
}

} // namespace kl
