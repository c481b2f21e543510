// Opening and closing projects in the main window.
#include "mainwindow/TfmMain.h"
#include "database/projects/ProjectFileProblem.h"
#include "mainwindow/pages/DocumentsPage.h"
#include "mainwindow/pages/ReferencePage.h"
#include "mainwindow/pages/PlacesPage.h"
#include "mainwindow/pages/FavouritesTree.h"
#include "mainwindow/backstage/Backstage.h"
#include "platform/ui/GridView.h"

#include "mainwindow/pages/FamiliesModel.h"
#include "mainwindow/pages/EventsPage.h"
#include "mainwindow/pages/FamiliesPage.h"
#include "mainwindow/pages/PersonsPage.h"

#include "common/strings/CountedText.h"
#include "common/MainState.h"
#include "common/report/MailSettings.h"
#include "common/report/ShowTrace.h"
#include "common/strings/Localizer.h"
#include "common/strings/UIStrings.h"
#include "database/PersonEvents.h"
#include "database/TdmMain.h"
#include "database/documents/DocumentFiles.h"
#include "database/panels/ReferencePanels.h"
#include "database/persons/LivingPersons.h"
#include "database/schema/FactColumns.h"
#include "database/schema/ProjectUpgrade.h"
#include "mainwindow/ProjectDates.h"
#include "database/persons/PersonNameIndex.h"
#include "mainwindow/PersonsModel.h"
#include "platform/core/Error.h"
#include "platform/core/Paths.h"
#include "platform/db/DatasetModel.h"
#include "platform/db/FileCheck.h"
#include "platform/db/Query.h"
#include "platform/db/Statement.h"
#include "platform/text/Format.h"
#include "platform/settings/Registry.h"
#include "platform/ui/Dialogs.h"
#include "platform/image/DataImage.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/SideBar.h"
#include "platform/ui/WaitCursor.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTableView>

namespace kl {

namespace {

// Parent key of the window's settings. The persons layout lies in a subkey per project, and three
// grid options are values directly under it.
const QString kMainKey = QStringLiteral("SOFTWARE\\KL\\fmMain");

// One column of the default persons layout, applied by SetPersGridColumn. An index of -1 leaves
// the column at its position and a width of -1 keeps its width, so {"FAVORITE", 1, -1, true} moves
// the column to position 1 without resizing it.
struct DefaultColumn {
    const char* field;
    int index;
    int width;
    bool visible;
};

// The persons grid without a saved layout.
const DefaultColumn kDefaultPersColumns[] = {
    {"PERS_ID", 0, 34, true},        {"FAVORITE", 1, -1, true},        {"DISPLAY_NAME", 2, 300, true},
    {"SEX", 3, 70, true},            {"SURN", 4, 95, false},           {"GIVN", 5, 73, false},
    {"MIDN", 6, 85, false},          {"MAR_SURN", 7, 95, false},       {"NPFX", 8, 80, false},
    {"NICK", 9, 80, false},          {"SPFX", 10, 56, false},          {"NSFX", 11, 70, false},
    {"IS_LIFE", 12, 65, true},       {"BIRTH_DATE_ID", 13, 112, true}, {"BIRTH_PLACE_ID", 14, 150, true},
    {"AGE", 15, 65, true},           {"DEAD_DATE_ID", 16, 112, true},  {"DEAD_PLACE_ID", 17, 65, false},
    {"LIFE_TIME", 18, 115, true},    {"FATHER_NAME", 19, 300, true},   {"MOTHER_NAME", 20, 300, true},
    {"RESN", 21, 64, false},         {"IMAGE_FOTO", 22, 100, true},    {"NOTES", 23, 100, true},
    {"CREATE_DATE", 24, 140, true},  {"MODIFY_DATE", 25, 112, false},  {"COL_2", -1, 75, false},
    {"COL_3", -1, 82, false},        {"COL_4", -1, 70, false},         {"COL_5", -1, 50, false},
    {"COL_6", -1, 80, false},        {"COL_7", -1, 80, false},         {"COL_9", -1, 95, false},
    {"COL_12", 26, 160, true},       {"COL_14", -1, 76, false},        {"COL_17", -1, 120, false},
    {"COL_18", -1, 120, false},      {"COL_21", -1, 80, false},        {"COL_24", -1, 83, false},
};

// True for hidden entries of the table as well: SURN is a design column although it starts
// invisible. applyPersonsLayout uses this to tell them from columns that stay hidden until a
// layout shows them.
bool isDesignColumn(const QString& field)
{
    for (const DefaultColumn& c : kDefaultPersColumns)
        if (field == QLatin1String(c.field))
            return true;
    return false;
}

// Project 7 gets the subkey grdPersTableViewV2_7, so layouts of different projects do not mix.
QString persLayoutKey(int projectId)
{
    return kMainKey + QStringLiteral("\\grdPersTableViewV2_%1").arg(projectId);
}

// "SupportEmail" of the program settings, else the support mailbox of the error reports.
QString supportAddress()
{
    Registry reg;
    // A value that is missing or only blanks falls through to the mailbox of the mail settings;
    // the result can still be empty, and the caller words its message for that case.
    if (reg.openKey(QStringLiteral("SOFTWARE\\KL\\fmSetup"), false)) {
        const QString address = reg.readString(QStringLiteral("SupportEmail")).trimmed();
        if (!address.isEmpty())
            return address;
    }
    return MailSettings::load().recipient.trimmed();
}

} // namespace

// Asks once per project whether persons counted as no longer living should be marked. The marks
// and the note that the question was settled are committed together.
void TfmMain::offerNotLiving()
{
    db::Connection& c = dmMain->ADOConnection;
    try {
        if (livingChecked(c))
            return;
        const int year = QDate::currentDate().year();
        const qint64 count = countNotLiving(c, year);
        db::Transaction t(c);
        // With a count of 0 no question appears. Whatever the answer, the project is noted as
        // checked below, so a No is remembered too.
        if (count > 0
            && ui::messageBox(text::Format(countedText(sLivingNotLiving, count), {count}), GetUIString(sConfirmation),
                              ui::Button::Yes | ui::Button::No, ui::Icon::Question, ui::Button::Yes, this)
                   == ui::Button::Yes)
            markNotLiving(c, year);
        setLivingChecked(c);
        t.commit();
    } catch (const std::exception& e) {
        // A read-only or damaged project is opened as it is.
        ShowTrace(e);
    }
}

// Lets go of everything that reads the project connection. It has to run before that connection is
// closed or pointed at another file, and it can be called again when the lists are already closed.
void TfmMain::closeProjectDatasets()
{
    persModel->close();
    persPage->clear();
    if (placesPage)
        placesPage->close();
    famPage->close();
    docPage->clear();
    evenPage->close();
    tlFavPers->clearTree();
    tlFavFam->clearTree();
    if (referPage)
        referPage->clear();
    for (RecordPage& p : pages) {
        // A lazy page's list and dataset belong to its page class.
        if (p.lazy)
            continue;
        // The grid is detached before its model is deleted, and the model goes before the query it
        // was built on.
        p.grid->setModel(nullptr);
        delete p.model;
        delete p.query;
        // Null pointers are the sign for openPageQuery that the page must be built anew.
        p.model = nullptr;
        p.query = nullptr;
    }
    // The data module's datasets of the project being left.
    if (dmMain)
        for (db::Query* q : dmMain->findChildren<db::Query*>())
            if (q->connection() == &dmMain->ADOConnection && q->isActive())
                q->close();
}

// Writes the number of persons into the master database, where the project list reads it. The
// number comes from the open persons model, so the call must come before closeProjectDatasets;
// with a closed model it does nothing and the stored count remains.
void TfmMain::UpdateProjectPersonCount(int projectId)
{
    if (projectId == -1 || !persModel->isOpen() || !dmMain || !dmMain->ADOConnectionM.isOpen())
        return;
    dmMain->ADOConnectionM.exec(QStringLiteral("UPDATE PROJ SET PERS_COUNT = ? WHERE PROJ_ID = ?"),
                                {{{}, persModel->totalCount()}, {{}, projectId}});
}

void TfmMain::UpdateNavBarCounts()
{
    // Positions equal the group numbers, as in counts below. The references entry is there to keep
    // the later positions right, although its caption is not set here.
    const LocRes keys[] = {sPersons, sFamilies, sPersEvents, sFotoDocs, sReferences, sTaskList};
    // Without a project the captions are plain names with no number.
    if (fProjectID < 1 || !dmMain || !dmMain->ADOConnection.isOpen()) {
        for (int g : {grpPers, grpFam, grpEven, grpDoc, grpTodo})
            dxNavBar->setGroupCaption(g, GetUIString(keys[g]));
        return;
    }
    db::Connection& c = dmMain->ADOConnection;
    // A project that lacks the table counts as 0 instead of failing.
    auto count = [&c](const char* table) {
        const QString t = QString::fromLatin1(table);
        return c.tableExists(t) ? c.scalar(QStringLiteral("SELECT COUNT(*) AS CNT FROM ") + t).toInt() : 0;
    };
    // Open models supply their own totals, which saves two queries; the tables are counted only
    // while those lists are closed. The 0 stands at the place of the references, which the loop
    // below leaves out.
    const int counts[] = {
        persModel->isOpen() ? persModel->totalCount() : count("PERS"),
        famPage->model()->isOpen() ? famPage->model()->totalCount() : count("FAM"),
        count("PERS_EVEN"),
        count("DOC"),
        0,
        // The one count the task list's caption shows, also after the tasks page's changes.
        taskListCount(*dmMain),
    };
    for (int g : {grpPers, grpFam, grpEven, grpDoc, grpTodo})
        dxNavBar->setGroupCaption(g, navGroupCaption(GetUIString(keys[g]), counts[g]));
}

void TfmMain::setNavGroupCaption(NavGroup group, const QString& caption)
{
    switch (group) {
    case NavGroup::Pers:
        dxNavBar->setGroupCaption(grpPers, caption);
        break;
    case NavGroup::Fam:
        dxNavBar->setGroupCaption(grpFam, caption);
        break;
    case NavGroup::Doc:
        dxNavBar->setGroupCaption(grpDoc, caption);
        break;
    case NavGroup::Even:
        dxNavBar->setGroupCaption(grpEven, caption);
        break;
    case NavGroup::Todo:
        dxNavBar->setGroupCaption(grpTodo, caption);
        break;
    }
}

int TfmMain::persEvenColumnSet() const
{
    return persEvenColumnSet_;
}

// An empty array or a picture that cannot be decoded gives a null pixmap and hides the label.
// CloseProject uses this to clear it.
void TfmMain::setRewardImage(const QByteArray& picture)
{
    QPixmap pixmap;
    if (!picture.isEmpty())
        pixmap = QPixmap::fromImage(image::decodeDataImage(picture));
    imgReward->setPixmap(pixmap);
    imgReward->setVisible(!pixmap.isNull());
}

// Wraps openProjectSteps and decides what a failure means. openingPath_ is empty until the
// connection is about to move to the new file. An error before that is thrown on with the old
// project still open; an error after it is shown, and the previous project is opened again.
void TfmMain::OpenProject(int projectId, bool showInfoTab)
{
    // Recorded before anything changes; -1 means that there is no project to return to.
    previousProject_ = dmMain && dmMain->ADOConnection.isOpen() ? fProjectID : -1;
    openingPath_.clear();
    try {
        openProjectSteps(projectId, showInfoTab);
    } catch (const std::exception&) {
        // Before the switch a failure is the program's own and is reported as such.
        if (openingPath_.isEmpty())
            throw;
        // Copied because the member is cleared at once, and reopening the previous project uses it
        // again.
        const QString path = openingPath_;
        openingPath_.clear();
        showOpenProblem(path, sProjectDamaged);
        returnToPreviousProject(projectId);
        return;
    }
    openingPath_.clear();
}

// What fails after the switch returns to the project that was open (or to the
// start page), so the window never points at a half-open file.
void TfmMain::returnToPreviousProject(int failedProjectId)
{
    // The nested OpenProject overwrites previousProject_, so its value is held here.
    const int previous = previousProject_;
    closeProjectDatasets();
    // Closed before the nested call, which therefore records -1 as its own previous project. If
    // project 9 fails and project 4 then fails as well, the attempts end in CloseProject and do
    // not go back and forth.
    dmMain->ADOConnection.close();
    fProjectID = -1;
    mainState().fProjectID = -1;
    if (previous != -1 && previous != failedProjectId) {
        OpenProject(previous, false);
        // OpenProject reports failure by message and not by result, so the project id shows
        // whether the return succeeded.
        if (fProjectID == previous)
            return;
    }
    CloseProject();
}

void TfmMain::showOpenProblem(const QString& path, LocRes message)
{
    ui::messageBox(text::Format(GetUIString(message), {QDir::toNativeSeparators(path)}), GetUIString(sError),
                   static_cast<int>(ui::Button::Ok), ui::Icon::Error);
}

// The steps of opening, in an order that matters. Until the candidate file has passed its check
// nothing of the open project is touched; then the old project is left, the connection moved, the
// schema upgraded, and the grid, lists and pages filled.
void TfmMain::openProjectSteps(int projectId, bool showInfoTab)
{
    if (!dmMain || !dmMain->ADOConnectionM.isOpen())
        return;
    // 1. the master row; an unknown project changes nothing
    db::Statement row(dmMain->ADOConnectionM,
                      QStringLiteral("SELECT P.IS_EXAMPLE, P.PROJ_ID, P.PROJ_NAME, P.FILE_NAME, P.DOC_PATH, P.NOTES, "
                                     "P.LANG_ID, P.PERS_COUNT, P.CREATE_DATE, L.LANG_NAME, L.LANG_CODE  FROM PROJ AS P "
                                     "INNER JOIN LANG AS L ON P.LANG_ID=L.LANG_ID WHERE P.PROJ_ID = ?"));
    // The inner join with LANG means that a project whose language has no row counts as unknown
    // too.
    row.bind(1, projectId);
    if (!row.step())
        return;
    const bool example = row.int64(0) != 0;
    const QString projName = row.text(2);
    const QString fileName = row.text(3);
    const QString docPath = row.text(4);
    const QString notes = row.text(5);
    const int persCount = static_cast<int>(row.int64(7));
    const QDateTime created = QDateTime::fromString(row.text(8), Qt::ISODate);
    // The values needed were copied above, so the read of the master row can end before later
    // steps write to that database.
    row.reset();

    // 2. the database file; a missing one leaves the open project as it is
    const QString path = example ? programDir() + fileName : fileName;
    // Example projects store a path relative to the program folder; for the others the stored name
    // is used as it is.
    if (!QFileInfo::exists(path)) {
        ui::messageBox(text::Format(GetUIString(sWarnOpenProject), {path}), GetUIString(sError),
                       static_cast<int>(ui::Button::Ok), ui::Icon::Error);
        return;
    }

    // The candidate is checked on a connection of its own before anything is
    // left: a file that is no project, is damaged, cannot be read or written is
    // refused with the open project untouched, and the file itself unchanged.
    {
        ui::WaitScope checking;
        // A registered project: its tables' ends are read, not the whole file,
        // so that a large project opens as fast as a small one.
        const db::FileCheck check = db::checkDatabaseFile(
            path, {QStringLiteral("CONFIG"), QStringLiteral("PERS"), QStringLiteral("FAM"), QStringLiteral("DATES")},
            true, 60000, db::Depth::Ends);
        if (!check.ok()) {
            ui::messageBox(projectFileProblemText(path, check), GetUIString(sError), static_cast<int>(ui::Button::Ok),
                           ui::Icon::Error);
            return;
        }
    }

    ui::WaitScope wait;
    // Copies of an import that died before its commit belong to no document.
    removeDeadImportScratch(example ? QString() : docPath);
    // 3-4. leave the open project: its layout, its datasets and its columns
    if (dmMain->ADOConnection.isOpen()) {
        // Needs the old project's id and its open persons model, so it comes before
        // closeProjectDatasets. An error while saving leaves this method with the old project
        // still connected.
        savePersonsLayout();
        removeFactColumns();
    }
    closeProjectDatasets();

    // 5. reconnect; from here on a failure returns to the project that was open
    openingPath_ = path;
    TdmMain::connectTo(dmMain->ADOConnection, path);

    // 6. date settings and the date cache, which the upgrade reads
    LoadProjectDateSettings(dmMain->ADOConnection, mainState());

    // 7. bring the schema up to date, all or nothing
    try {
        // The upgrade runs in one transaction and is committed only when all of it succeeded.
        db::Transaction t(dmMain->ADOConnection);
        UpdateDBStructure(dmMain->ADOConnection);
        t.commit();
    } catch (const std::exception& e) {
        // The program's own Error carries its text as a QString; other exceptions give local 8-bit
        // text that has to be converted.
        const QString message = dynamic_cast<const Error*>(&e) ? static_cast<const Error&>(e).message()
                                                               : QString::fromLocal8Bit(e.what());
        const QString address = supportAddress();
        const QString whom = address.isEmpty() ? QStringLiteral("написать в службу поддержки")
                                               : QStringLiteral("написать на ") + address;
        ui::messageBox(QStringLiteral("Возникла ошибка при обновлении структуры БД. Необходимо ") + whom
                           + QStringLiteral(" для исправления проблемы с текущей БД или создать новый проект. ")
                           + QStringLiteral("\r\n") + QStringLiteral(" Текст ошибки: ") + message,
                       GetUIString(sError), static_cast<int>(ui::Button::Ok), ui::Icon::Error);
        // This failure has been reported here. With the path cleared, an exception from the
        // clean-up below is passed on by OpenProject and not shown as a damaged project.
        openingPath_.clear();
        // When project 4 was open and 9 cannot be upgraded, 4 is opened again. With no previous
        // project, or when the same one was being reopened, the window goes to the start page.
        if (previousProject_ != -1 && previousProject_ != projectId) {
            returnToPreviousProject(projectId);
            return;
        }
        // The persons model is closed at this point, so CloseProject stores neither a count nor a
        // layout under this id.
        fProjectID = projectId;
        CloseProject();
        return;
    }

    // Comes after the upgrade and before the persons model is opened, so the grid loads any marks
    // made here.
    offerNotLiving();

    // 8-9. header, caption and project state
    gbHeader->setVisible(settings.ShowHeader);
    setWindowTitle(projName + QStringLiteral(" - Kinloom"));
    // From here on the new id counts: the layout keys and the master count below are built from
    // it. The copy in mainState must change with it.
    fProjectID = projectId;
    fDocPath = example ? programDir() + docPath : docPath;
    mainState().fProjectID = fProjectID;
    mainState().fProjectDocPath = fDocPath;
    mainState().fShownAlbumID.clear();
    // The history belongs to the project just left, so it starts empty and its position at -1.
    mainState().fPersHistory.clear();
    mainState().fPersHistoryPos = -1;

    // 11. recent list
    const QString description =
        text::Format(GetUIString(sProjectDescr), {created.isValid() ? created.toString(QStringLiteral("dd.MM.yyyy")) : QString(),
                                                  persCount, fileName, QStringLiteral("\r\n"), notes});
    addRecentItem(projectId, projName, description);

    // 12-13. the persons grid of this project with its fact columns
    dmMain->preparePersQuery();
    // The fact columns can be matched only against the fields of an open model, and the captions
    // are set once those columns are known.
    persModel->open(&dmMain->ADOConnection);
    buildFactColumns();
    localizePersonsGrid();

    // 14. commands
    setProjectCommandsEnabled(true);
    if (showInfoTab && backstage)
        backstage->setCurrentTab(Backstage::tabInfo);

    // 15. the grid's layout for this project
    applyPersonsLayout();
    persPage->ensureReadableColumns();

    // 17. the lists the pages and lookups show, and the coded-value lists
    dmMain->openProjectLists();
    LoadDictionaries();

    // 18-19. the person page's event tabs, document tabs and category menu
    if (persPage) {
        // These tabs are filled after the project lists and dictionaries have been loaded.
        persPage->LoadPersEvenTabs();
        persPage->LoadPersDocTabs();
    }

    // 20. date settings
    loadDateSettings();

    // 21.
    UpdateNavBarCounts();
    UpdateProjectPersonCount(fProjectID);
    storeSessionSettings();
}

// Leaves the project and shows the start page. What has to be saved is saved first, while the id,
// the model and the connection still belong to the project. After a failed opening the id is
// already -1, and the saving steps skip themselves.
void TfmMain::CloseProject()
{
    // The background work is stopped before the project's data is closed.
    if (backstage) {
        backstage->StopSyncServer();
        backstage->StopSiteBuild();
    }
    // Must precede closeProjectDatasets, since the count is taken from the open persons model.
    UpdateProjectPersonCount(fProjectID);
    if (dmMain && dmMain->ADOConnection.isOpen()) {
        savePersonsLayout();
        removeFactColumns();
    }
    setWindowTitle(QStringLiteral("Kinloom"));
    // Makes the persons group active while the project is still open, so the later switch to the
    // start page finds its group already set.
    if (dxNavBar->activeGroup() != grpPers) {
        SwitchMainPage(pgPers);
    }
    mainState().fPersHistory.clear();
    mainState().fPersHistoryPos = -1;
    setProjectCommandsEnabled(false);
    action(QStringLiteral("bnPrev"))->setEnabled(false);
    action(QStringLiteral("bnNext"))->setEnabled(false);
    // Cleared only after the count and the layout were stored under the old id.
    fProjectID = -1;
    mainState().fProjectID = -1;
    pcMain->setCurrentIndex(pgStart);
    SwitchMainPage(pgStart);
    // Lists and queries go first, then the connection they read from.
    closeProjectDatasets();
    if (dmMain)
        dmMain->ADOConnection.close();
    gbHeader->setVisible(false);
    lblHeader2->clear();
    setRewardImage({});
    // With the id at -1 this sets the captions back to plain names.
    UpdateNavBarCounts();
    storeSessionSettings();
}

// Goes from the project's language to its locale id, then through dxLang to an item of the
// language combo. A project without a locale, an unknown id or an index outside the combo leaves
// the language as it is.
void TfmMain::ApplyProjectLocale(int projectId)
{
    if (!dmMain || !dmMain->ADOConnectionM.isOpen())
        return;
    const QVariant locale = dmMain->ADOConnectionM.scalar(
        QStringLiteral("SELECT L.LOCALE_ID FROM PROJ AS P INNER JOIN LANG AS L ON P.LANG_ID=L.LANG_ID "
                       "WHERE P.PROJ_ID = ?"),
        {{{}, projectId}});
    if (!locale.isValid() || locale.isNull())
        return;
    // dxLang maps locale ids to the items of the language combo.
    if (dmMain->dxLang.locate(QStringLiteral("LOCID"), locale.toInt())) {
        const int index = dmMain->dxLang.fieldByName(QStringLiteral("INDEX")).asInteger();
        if (index >= 0 && index < cbLang->count())
            cbLang->setCurrentIndex(index);
    }
}

// Opens a project picked from the recent list and shows its persons.
void TfmMain::openFromRecent(int projectId)
{
    // The count of the project being left is stored while its model is still open.
    UpdateProjectPersonCount(fProjectID);
    OpenProject(projectId, false);
    // A different id means that the opening was refused or undone, so neither the language nor the
    // page is changed.
    if (fProjectID != projectId)
        return;
    ApplyProjectLocale(projectId);
    // When the persons group is active already there is no change of group to start the loading,
    // so the handler is called directly.
    if (dxNavBar->activeGroup() == grpPers)
        dxNavBarActiveGroupChanged();
    else
        dxNavBar->setActiveGroup(grpPers);
}

// Applies one column setting to the grid. A field that the model does not have is skipped.
void TfmMain::SetPersGridColumn(const QString& fieldName, int index, int width, bool visible)
{
    const int logical = persModel->columnOfField(fieldName);
    if (logical < 0)
        return;
    // Width and visibility use the logical index of the model column, while moveSection works with
    // visual positions. Qt keeps a width given to a hidden section for when it is shown.
    QHeaderView* h = grdPers->horizontalHeader();
    if (width != -1)
        h->resizeSection(logical, width);
    h->setSectionHidden(logical, !visible);
    // The target is held within the header: with 30 columns an index of 40 becomes 29.
    if (index != -1)
        h->moveSection(h->visualIndex(logical), qBound(0, index, h->count() - 1));
}

void TfmMain::removeFactColumns()
{
    factCaptions_.clear();
    factColumns_.clear();
}

// Collects the fact columns that the project shows in the table. It needs the open persons model,
// and its result decides in applyPersonsLayout which extra columns are visible.
void TfmMain::buildFactColumns()
{
    factCaptions_.clear();
    factColumns_.clear();
    db::Connection& c = dmMain->ADOConnection;
    if (!c.tableExists(QStringLiteral("FACT_TYPE")))
        return;
    // A fact column's name reaches the grid only as a real PERS column of the "COL_<n>" form.
    db::Statement st(c, QStringLiteral("SELECT COLUMN_NAME, COLUMN_TYPE, COLUMN_SIZE, FACT_TYPE_NAME FROM FACT_TYPE "
                                       "WHERE SHOW_IN_TBL <> 0 AND ACTIVE <> 0"));
    while (st.step()) {
        const QString name = st.text(0);
        // Both conditions are needed: the name must have the expected form and must also be a
        // field of the opened model.
        if (!isFactColumnName(name) || persModel->columnOfField(name) < 0)
            continue;
        factColumns_ << name;
        factCaptions_.insert(name, st.text(3));
        const QString type = st.text(1);
        // Text and link columns take their size as width, up to 400: 120 stays 120 and 1000
        // becomes 400. A size of 0 and other types keep the width they have. A saved layout
        // applied later can replace it.
        if ((type == QStringLiteral("TEXT") || type == QStringLiteral("URL")) && st.int64(2) > 0)
            grdPers->horizontalHeader()->resizeSection(persModel->columnOfField(name),
                                                       static_cast<int>(qMin<qint64>(st.int64(2), 400)));
    }
}

// Restores the saved layout of the project or, without one, applies the default columns.
// Visibility is set for each field first, so that columns the layout does not mention start in a
// known state.
void TfmMain::applyPersonsLayout()
{
    QHeaderView* h = grdPers->horizontalHeader();
    const QStringList& fields = persModel->fields();
    // Design columns and the project's fact columns are shown; other columns wait in the grid hidden.
    for (int i = 0; i < fields.size(); ++i)
        h->setSectionHidden(i, !isDesignColumn(fields.at(i)) && !factColumns_.contains(fields.at(i)));
    ui::GridSort sort;
    if (ui::restoreGridLayout(h, fields, persLayoutKey(fProjectID), &sort)) {
        const int c = persModel->columnOfField(sort.field);
        // The saved sort column may no longer exist in this project; then no sorting is applied.
        if (c >= 0) {
            h->setSortIndicator(c, sort.order);
            persModel->sort(c, sort.order);
        }
    } else {
        // Positions in the table rise from entry to entry, so a column already in place is not
        // pushed along by later ones taken from its right.
        for (const DefaultColumn& d : kDefaultPersColumns) {
            bool visible = d.visible;
            // COL_12 is visible by default except in the SMALL screen profile.
            if (QLatin1String(d.field) == QLatin1String("COL_12") && fScreenProfile == QStringLiteral("SMALL"))
                visible = false;
            SetPersGridColumn(QString::fromLatin1(d.field), d.index, d.width, visible);
        }
        // Section -1 tells Qt to show no sort arrow.
        h->setSortIndicator(-1, Qt::AscendingOrder);
    }
    // The table settings and the grouping live beside the columns, per project.
    ui::GridView::of(grdPers)->restore(persLayoutKey(fProjectID), false, fields);
    Registry reg;
    if (reg.openKey(kMainKey, false)) {
        const QString stem = QStringLiteral("grdPersTableView_%1").arg(fProjectID);
        // heldLayout_ keeps the three options in memory, from where savePersonsLayout can write
        // them back even if the grid has no GridView then.
        heldLayout_.insert(stem + QStringLiteral("_FindPanel"), reg.readBool(stem + QStringLiteral("_FindPanel")));
        heldLayout_.insert(stem + QStringLiteral("_Navigator"), reg.readBool(stem + QStringLiteral("_Navigator")));
        heldLayout_.insert(stem + QStringLiteral("_ColumnAutoWidth"),
                           reg.readBool(stem + QStringLiteral("_ColumnAutoWidth")));
        // The persons grid keeps these three per project.
        ui::GridView* g = ui::GridView::of(grdPers);
        g->setFindPanel(heldLayout_.value(stem + QStringLiteral("_FindPanel")).toBool());
        g->setNavigator(heldLayout_.value(stem + QStringLiteral("_Navigator")).toBool());
        // Applied only if a value was stored, so a missing one does not switch off what restore()
        // has set.
        if (reg.valueExists(stem + QStringLiteral("_ColumnAutoWidth")))
            g->setColumnAutoWidth(heldLayout_.value(stem + QStringLiteral("_ColumnAutoWidth")).toBool());
    }
}

// Stores columns, sorting, grid settings and the three extra options under the current project id.
// Without an open project or persons model it returns, so an empty grid does not overwrite a saved
// layout.
void TfmMain::savePersonsLayout()
{
    if (fProjectID == -1 || !persModel->isOpen())
        return;
    ui::GridSort sort;
    sort.field = persModel->sortField();
    sort.order = persModel->sortOrder();
    ui::saveGridLayout(grdPers->horizontalHeader(), persModel->fields(), persLayoutKey(fProjectID), sort);
    if (const ui::GridView* g = ui::GridView::find(grdPers))
        g->save(persLayoutKey(fProjectID), false, persModel->fields());
    Registry reg;
    reg.openKey(kMainKey, true);
    const QString stem = QStringLiteral("grdPersTableView_%1").arg(fProjectID);
    // Current values replace the held ones when there is a GridView; otherwise those read earlier
    // are written again, with false for an option that was not held.
    if (const ui::GridView* g = ui::GridView::find(grdPers)) {
        heldLayout_.insert(stem + QStringLiteral("_FindPanel"), g->findPanel());
        heldLayout_.insert(stem + QStringLiteral("_Navigator"), g->navigator());
        heldLayout_.insert(stem + QStringLiteral("_ColumnAutoWidth"), g->columnAutoWidth());
    }
    for (const char* s : {"_FindPanel", "_Navigator", "_ColumnAutoWidth"})
        reg.writeBool(stem + QLatin1String(s), heldLayout_.value(stem + QLatin1String(s), false).toBool());
    // Writing shows its failure at sync. The exception ends the leaving of the project in
    // openProjectSteps before its datasets are closed.
    if (!reg.sync())
        throw Error(QStringLiteral("The settings file %1 cannot be written.").arg(Registry::fileName()));
}

// Reads the open project's data again without reconnecting. The current person's id is carried
// from closing the grid to reopening it.
void TfmMain::reloadProjectData()
{
    if (fProjectID == -1 || !dmMain || !dmMain->ADOConnection.isOpen())
        return;
    const int persId = closePersonsGrid();
    // The name index, the date settings and the three queries hold data read earlier, so they are
    // dropped or reread before the grid and the lists are filled again.
    PersonNameIndex::ofProject().drop();
    LoadProjectDateSettings(dmMain->ADOConnection, mainState());
    for (db::Query* q : {dmMain->qryPersAll, dmMain->qryDates, dmMain->qryPlaceList})
        if (q)
            q->close();
    reopenPersonsGrid(persId);
    dmMain->openProjectLists();
    UpdateNavBarCounts();
    UpdateProjectPersonCount(fProjectID);
}

// Reads the three date parameters from CONFIG and repairs the table on the way, so that each key
// has exactly one row afterwards.
void TfmMain::loadDateSettings()
{
    db::Connection& c = dmMain->ADOConnection;
    // Parallel to the names below: position i links a parameter with the member that receives it.
    int* fields[] = {&fDateFormat, &fJulianDate, &fDateStrFormat};
    const char* const names[] = {"DATE_FORMAT", "JULIAN_DATE", "DATE_STR_FORMAT"};
    for (int i = 0; i < 3; ++i) {
        const QString name = QString::fromLatin1(names[i]);
        QStringList values;
        {
            // The inner block ends the statement before the same table is written to below.
            db::Statement st(c, QStringLiteral("SELECT PARAM_VALUE FROM CONFIG WHERE PARAM_NAME = ? ORDER BY rowid"));
            st.bind(1, name);
            while (st.step())
                values << st.text(0);
        }
        // A missing key is added with "0", and the member gets the same value.
        if (values.isEmpty()) {
            c.exec(QStringLiteral("INSERT INTO CONFIG (PARAM_NAME, PARAM_VALUE) VALUES (?, ?)"),
                   {{{}, name}, {{}, QStringLiteral("0")}});
            *fields[i] = 0;
            continue;
        }
        // Duplicates of a key: the first row's value stays, alone.
        if (values.size() > 1) {
            // Rows "2" and "0" for one key become a single row "2". Deleting and inserting share a
            // transaction, so a failure between them cannot lose the key. Text that is no number
            // is read as 0 by toInt, though the row keeps it.
            db::Transaction t(c);
            c.exec(QStringLiteral("DELETE FROM CONFIG WHERE PARAM_NAME = ?"), {{{}, name}});
            c.exec(QStringLiteral("INSERT INTO CONFIG (PARAM_NAME, PARAM_VALUE) VALUES (?, ?)"),
                   {{{}, name}, {{}, values.first()}});
            t.commit();
        }
        *fields[i] = values.first().trimmed().toInt();
    }
    // Code that reads mainState must see the same values as the window, so they are copied once
    // all three are settled.
    mainState().fDateFormat = fDateFormat;
    mainState().fJulianDate = fJulianDate;
    mainState().fDateStrFormat = fDateStrFormat;
}

} // namespace kl
