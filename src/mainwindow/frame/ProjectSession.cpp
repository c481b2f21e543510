/*
 * Switches the main window from one project database to another and keeps the window, the shared
 * main state and the person count in the master database in step. open wraps openSteps, which
 * checks the new file first and only then leaves the current project. During the switch
 * openingPath_ is set, which tells open that a failure must be undone, and previousProject_ names
 * the project to go back to. The persons grid's layout is saved before the datasets close and
 * applied again once the new project's fact columns exist. openFromRecent adds the language and
 * the persons page to open, while reloadData rereads the project on the same connection.
 */
#include "mainwindow/frame/ProjectSession.h"

#include "mainwindow/TfmMain.h"
#include "mainwindow/frame/PersonsGridLayout.h"
#include "mainwindow/frame/RecentProjects.h"
#include "mainwindow/MainHooks.h"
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

#include <QAction>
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

// "SupportEmail" of the program settings, else the support mailbox of the error reports.
QString supportAddress()
{
    // A missing or blank setting falls through to the recipient of the mail settings. The result
    // can still be empty, and openSteps words its message for that case.
    Registry reg;
    if (reg.openKey(QStringLiteral("SOFTWARE\\KL\\fmSetup"), false)) {
        const QString address = reg.readString(QStringLiteral("SupportEmail")).trimmed();
        if (!address.isEmpty())
            return address;
    }
    return MailSettings::load().recipient.trimmed();
}

} // namespace

ProjectSession::ProjectSession(TfmMain& w, PersonsGridLayout& grid, RecentProjects& recent)
    : w_(w)
    , grid_(grid)
    , recent_(recent)
{
}

void ProjectSession::offerNotLiving()
{
    db::Connection& c = dmMain->ADOConnection;
    try {
        if (livingChecked(c))
            return;
        const int year = QDate::currentDate().year();
        const qint64 count = countNotLiving(c, year);
        db::Transaction t(c);
        if (count > 0
            && ui::messageBox(text::Format(countedText(sLivingNotLiving, count), {count}), GetUIString(sConfirmation),
                              ui::Button::Yes | ui::Button::No, ui::Icon::Question, ui::Button::Yes, &w_)
                   == ui::Button::Yes)
            markNotLiving(c, year);
        // The mark is set whatever the answer was, and also when nobody was found. It is committed
        // together with the changed persons, so a No is remembered as well and the question does
        // not return.
        setLivingChecked(c);
        t.commit();
    } catch (const std::exception& e) {
        // A read-only or damaged project is opened as it is.
        ShowTrace(e);
    }
}

// The pages let go first, then the record pages' own queries, and last the data module's active
// queries on this connection. Callers rely on this before they close the connection or point it at
// another file.
void ProjectSession::closeDatasets()
{
    w_.persModel->close();
    w_.persPage->clear();
    if (w_.placesPage)
        w_.placesPage->close();
    w_.famPage->close();
    w_.docPage->clear();
    w_.evenPage->close();
    w_.tlFavPers->clearTree();
    w_.tlFavFam->clearTree();
    if (w_.referPage)
        w_.referPage->clear();
    for (RecordPage& p : w_.pages) {
        // A lazy page's list and dataset belong to its page class.
        if (p.lazy)
            continue;
        // The view is detached before its model is deleted, so it never refers to a destroyed one.
        // The pointers are nulled because this method can run twice in a row, as when
        // returnToPrevious ends in close; the second pass then deletes null pointers, which does
        // nothing.
        p.grid->setModel(nullptr);
        delete p.model;
        delete p.query;
        p.model = nullptr;
        p.query = nullptr;
    }
    // The data module's datasets of the project being left.
    if (dmMain)
        for (db::Query* q : dmMain->findChildren<db::Query*>())
            if (q->connection() == &dmMain->ADOConnection && q->isActive())
                q->close();
}

void ProjectSession::updatePersonCount(int projectId)
{
    // The number comes from the open persons model. When that is closed the stored PERS_COUNT
    // keeps its last value, and a project id of -1 means there is no row to update.
    if (projectId == -1 || !w_.persModel->isOpen() || !dmMain || !dmMain->ADOConnectionM.isOpen())
        return;
    dmMain->ADOConnectionM.exec(QStringLiteral("UPDATE PROJ SET PERS_COUNT = ? WHERE PROJ_ID = ?"),
                                {{{}, w_.persModel->totalCount()}, {{}, projectId}});
}

void ProjectSession::updateNavBarCounts()
{
    // Both this array and counts below are indexed by the navigation bar's group constants, so
    // their order must follow those constants. The loops do not ask for the references entry; it
    // only holds its place, as the 0 does in counts.
    const LocRes keys[] = {sPersons, sFamilies, sPersEvents, sFotoDocs, sReferences, sTaskList};
    // Without an open project the captions are the bare names, with no number.
    if (w_.fProjectID < 1 || !dmMain || !dmMain->ADOConnection.isOpen()) {
        for (int g : {TfmMain::grpPers, TfmMain::grpFam, TfmMain::grpEven, TfmMain::grpDoc, TfmMain::grpTodo})
            w_.dxNavBar->setGroupCaption(g, GetUIString(keys[g]));
        return;
    }
    db::Connection& c = dmMain->ADOConnection;
    // A table the project does not have counts as 0 instead of making the query fail. The name is
    // joined into the SQL text, so only fixed table names belong here.
    auto count = [&c](const char* table) {
        const QString t = QString::fromLatin1(table);
        return c.tableExists(t) ? c.scalar(QStringLiteral("SELECT COUNT(*) AS CNT FROM ") + t).toInt() : 0;
    };
    // An open model already has its total, so the table is counted only while the model is closed.
    const int counts[] = {
        w_.persModel->isOpen() ? w_.persModel->totalCount() : count("PERS"),
        w_.famPage->model()->isOpen() ? w_.famPage->model()->totalCount() : count("FAM"),
        count("PERS_EVEN"),
        count("DOC"),
        0,
        // The one count the task list's caption shows, also after the tasks page's changes.
        taskListCount(*dmMain),
    };
    for (int g : {TfmMain::grpPers, TfmMain::grpFam, TfmMain::grpEven, TfmMain::grpDoc, TfmMain::grpTodo})
        w_.dxNavBar->setGroupCaption(g, navGroupCaption(GetUIString(keys[g]), counts[g]));
}

void ProjectSession::open(int projectId, bool showInfoTab)
{
    // Noted before anything changes, because the switch overwrites fProjectID. It is -1 when no
    // project connection is open.
    previousProject_ = dmMain && dmMain->ADOConnection.isOpen() ? w_.fProjectID : -1;
    openingPath_.clear();
    try {
        openSteps(projectId, showInfoTab);
    } catch (const std::exception&) {
        // Before the switch a failure is the program's own and is reported as such.
        if (openingPath_.isEmpty())
            throw;
        // The path is copied and the member cleared before returnToPrevious, which calls open
        // again and so uses the same members for its own run.
        const QString path = openingPath_;
        openingPath_.clear();
        showOpenProblem(path, sProjectDamaged);
        returnToPrevious(projectId);
        return;
    }
    openingPath_.clear();
}

// What fails after the switch returns to the project that was open (or to the
// start page), so the window never points at a half-open file.
void ProjectSession::returnToPrevious(int failedProjectId)
{
    // Copied because the nested open overwrites previousProject_. Say 3 was open and 5 failed: the
    // connection is closed first, so open(3) records -1 as its previous project. If 3 fails as
    // well, the inner call finds nothing to return to and goes to close, and the recursion ends
    // there.
    const int previous = previousProject_;
    closeDatasets();
    dmMain->ADOConnection.close();
    w_.fProjectID = -1;
    mainState().fProjectID = -1;
    if (previous != -1 && previous != failedProjectId) {
        open(previous, false);
        // open returns no result, so the id tells whether the earlier project is really back. If
        // its file was refused the id is still -1, and close below brings up the start page.
        if (w_.fProjectID == previous)
            return;
    }
    close();
}

void ProjectSession::showOpenProblem(const QString& path, LocRes message)
{
    ui::messageBox(text::Format(GetUIString(message), {QDir::toNativeSeparators(path)}), GetUIString(sError),
                   static_cast<int>(ui::Button::Ok), ui::Icon::Error);
}

void ProjectSession::openSteps(int projectId, bool showInfoTab)
{
    if (!dmMain || !dmMain->ADOConnectionM.isOpen())
        return;
    // 1. the master row; an unknown project changes nothing
    db::Statement row(dmMain->ADOConnectionM,
                      QStringLiteral("SELECT P.IS_EXAMPLE, P.PROJ_ID, P.PROJ_NAME, P.FILE_NAME, P.DOC_PATH, P.NOTES, "
                                     "P.LANG_ID, P.PERS_COUNT, P.CREATE_DATE, L.LANG_NAME, L.LANG_CODE  FROM PROJ AS P "
                                     "INNER JOIN LANG AS L ON P.LANG_ID=L.LANG_ID WHERE P.PROJ_ID = ?"));
    row.bind(1, projectId);
    // The inner join also yields no row when the project's LANG_ID has no match in LANG, and that
    // case ends here in the same way.
    if (!row.step())
        return;
    const bool example = row.int64(0) != 0;
    const QString projName = row.text(2);
    const QString fileName = row.text(3);
    const QString docPath = row.text(4);
    const QString notes = row.text(5);
    const int persCount = static_cast<int>(row.int64(7));
    const QDateTime created = QDateTime::fromString(row.text(8), Qt::ISODate);
    // All values have been copied out, so the read on the master database ends here and does not
    // stay open through the dialogs and the later writes to it.
    row.reset();

    // 2. the database file; a missing one leaves the open project as it is
    const QString path = example ? programDir() + fileName : fileName;
    // An example's file name is appended to the program folder, while any other project's path is
    // used as stored.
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
            // fProjectID has not changed at this point, which is how openFromRecent sees that the
            // project was refused.
            return;
        }
    }

    ui::WaitScope wait;
    // Copies of an import that died before its commit belong to no document.
    removeDeadImportScratch(example ? QString() : docPath);
    // 3-4. leave the open project: its layout, its datasets and its columns
    if (dmMain->ADOConnection.isOpen()) {
        // The layout is stored for the open project, so this must run while fProjectID and the
        // connection still belong to the one being left.
        grid_.save();
        grid_.clearFactColumns();
    }
    closeDatasets();

    // 5. reconnect; from here on a failure returns to the project that was open
    openingPath_ = path;
    TdmMain::connectTo(dmMain->ADOConnection, path);

    // 6. date settings and the date cache, which the upgrade reads
    LoadProjectDateSettings(dmMain->ADOConnection, mainState());

    // 7. bring the schema up to date, all or nothing
    try {
        db::Transaction t(dmMain->ADOConnection);
        UpdateDBStructure(dmMain->ADOConnection);
        t.commit();
    } catch (const std::exception& e) {
        // The program's own Error carries its text as a QString; any other exception offers only
        // bytes, which are read in the local encoding.
        const QString message = dynamic_cast<const Error*>(&e) ? static_cast<const Error&>(e).message()
                                                               : QString::fromLocal8Bit(e.what());
        const QString address = supportAddress();
        const QString whom = address.isEmpty() ? QStringLiteral("написать в службу поддержки")
                                               : QStringLiteral("написать на ") + address;
        ui::messageBox(QStringLiteral("Возникла ошибка при обновлении структуры БД. Необходимо ") + whom
                           + QStringLiteral(" для исправления проблемы с текущей БД или создать новый проект. ")
                           + QStringLiteral("\r\n") + QStringLiteral(" Текст ошибки: ") + message,
                       GetUIString(sError), static_cast<int>(ui::Button::Ok), ui::Icon::Error);
        // The failure has been reported just above. With the path cleared, open does not add its
        // damaged-file message if a step below throws.
        openingPath_.clear();
        if (previousProject_ != -1 && previousProject_ != projectId) {
            returnToPrevious(projectId);
            return;
        }
        // Either nothing was open before or this same project was being reopened, so there is none
        // to go back to. The connection already belongs to this project, so the id is set to match
        // before close takes it down.
        w_.fProjectID = projectId;
        close();
        return;
    }

    // Runs after the upgrade is committed and before the persons model opens in step 12, so the
    // grid already shows persons marked here as not living.
    offerNotLiving();

    // 8-9. header, caption and project state
    w_.gbHeader->setVisible(w_.settings.ShowHeader);
    w_.setWindowTitle(projName + QStringLiteral(" - Kinloom"));
    w_.fProjectID = projectId;
    // The documents folder follows the same rule as the database file: an example's is taken from
    // the program folder.
    w_.fDocPath = example ? programDir() + docPath : docPath;
    mainState().fProjectID = w_.fProjectID;
    mainState().fProjectDocPath = w_.fDocPath;
    // The shown album and the person history refer to the project that was left, so they are
    // emptied; -1 is the position in an empty history.
    mainState().fShownAlbumID.clear();
    mainState().fPersHistory.clear();
    mainState().fPersHistoryPos = -1;

    // 11. recent list
    const QString description =
        text::Format(GetUIString(sProjectDescr), {created.isValid() ? created.toString(QStringLiteral("dd.MM.yyyy")) : QString(),
                                                  persCount, fileName, QStringLiteral("\r\n"), notes});
    // The description shows the PERS_COUNT read in step 1; the master row receives the current
    // count only at the end of this method. Reopening a listed project moves it to the top.
    recent_.add(projectId, projName, description);

    // 12-13. the persons grid of this project with its fact columns
    dmMain->preparePersQuery();
    w_.persModel->open(&dmMain->ADOConnection);
    grid_.buildFactColumns();
    // Follows buildFactColumns, so that the fact columns are there to receive their captions.
    grid_.localize();

    // 14. commands
    setCommandsEnabled(true);
    if (showInfoTab && w_.backstage)
        w_.backstage->setCurrentTab(Backstage::tabInfo);

    // 15. the grid's layout for this project
    grid_.apply();
    // Must follow apply, which sets the column widths from the stored layout or the design.
    w_.persPage->ensureReadableColumns();

    // 17. the lists the pages and lookups show, and the coded-value lists
    dmMain->openProjectLists();
    LoadDictionaries();

    // 18-19. the person page's event tabs, document tabs and category menu
    if (w_.persPage) {
        w_.persPage->LoadPersEvenTabs();
        w_.persPage->LoadPersDocTabs();
    }

    // 20. date settings
    loadDateSettings();

    // 21.
    updateNavBarCounts();
    // Runs with the new persons model open and fProjectID already changed, so the new total goes
    // to the new project's row.
    updatePersonCount(w_.fProjectID);
    w_.storeSessionSettings();
}

void ProjectSession::close()
{
    // Both are stopped before the connection closes, so that neither goes on working while the
    // project is taken down.
    if (w_.backstage) {
        w_.backstage->StopSyncServer();
        w_.backstage->StopSiteBuild();
    }
    // Needs the persons model still open and the id still set, so it has to stay ahead of the
    // reset and of closeDatasets below.
    updatePersonCount(w_.fProjectID);
    if (dmMain && dmMain->ADOConnection.isOpen()) {
        grid_.save();
        grid_.clearFactColumns();
    }
    w_.setWindowTitle(QStringLiteral("Kinloom"));
    if (w_.dxNavBar->activeGroup() != TfmMain::grpPers) {
        w_.SwitchMainPage(TfmMain::pgPers);
    }
    mainState().fPersHistory.clear();
    mainState().fPersHistoryPos = -1;
    setCommandsEnabled(false);
    w_.action(QStringLiteral("bnPrev"))->setEnabled(false);
    w_.action(QStringLiteral("bnNext"))->setEnabled(false);
    // Reset before updateNavBarCounts at the end, which then takes its no-project branch and shows
    // captions without numbers.
    w_.fProjectID = -1;
    mainState().fProjectID = -1;
    w_.pcMain->setCurrentIndex(TfmMain::pgStart);
    w_.SwitchMainPage(TfmMain::pgStart);
    closeDatasets();
    if (dmMain)
        dmMain->ADOConnection.close();
    w_.gbHeader->setVisible(false);
    w_.lblHeader2->clear();
    w_.setRewardImage({});
    updateNavBarCounts();
    w_.storeSessionSettings();
}

void ProjectSession::applyLocale(int projectId)
{
    if (!dmMain || !dmMain->ADOConnectionM.isOpen())
        return;
    const QVariant locale = dmMain->ADOConnectionM.scalar(
        QStringLiteral("SELECT L.LOCALE_ID FROM PROJ AS P INNER JOIN LANG AS L ON P.LANG_ID=L.LANG_ID "
                       "WHERE P.PROJ_ID = ?"),
        {{{}, projectId}});
    // An unknown project, or a language with no LOCALE_ID, leaves the combo as it is.
    if (!locale.isValid() || locale.isNull())
        return;
    // dxLang maps locale ids to the items of the language combo.
    if (dmMain->dxLang.locate(QStringLiteral("LOCID"), locale.toInt())) {
        const int index = dmMain->dxLang.fieldByName(QStringLiteral("INDEX")).asInteger();
        // The index comes from a dataset rather than from the combo, so it is checked against the
        // number of items before use.
        if (index >= 0 && index < w_.cbLang->count())
            w_.cbLang->setCurrentIndex(index);
    }
}

void ProjectSession::openFromRecent(int projectId)
{
    // Stores the count of the project being left while its persons model is still open; open will
    // close it.
    updatePersonCount(w_.fProjectID);
    open(projectId, false);
    // After a refused file or a failed switch another project, or none, is open, and its language
    // and page are left alone.
    if (w_.fProjectID != projectId)
        return;
    applyLocale(projectId);
    // If the persons group is already active, setting it again would be no change of group, so the
    // handler is called directly to show the new project's page.
    if (w_.dxNavBar->activeGroup() == TfmMain::grpPers)
        w_.dxNavBarActiveGroupChanged();
    else
        w_.dxNavBar->setActiveGroup(TfmMain::grpPers);
}

void ProjectSession::reloadData()
{
    if (w_.fProjectID == -1 || !dmMain || !dmMain->ADOConnection.isOpen())
        return;
    // Returns the current person's id, which reopen uses to come back to the same row; 0 means
    // there was none.
    const int persId = grid_.close();
    // The index was filled from rows that have since been rewritten, so it is dropped before
    // anything looks up a name.
    PersonNameIndex::ofProject().drop();
    LoadProjectDateSettings(dmMain->ADOConnection, mainState());
    // Closed while the grid is closed too, so that old rows are not kept beside the new ones. A
    // query may not exist, hence the null test.
    for (db::Query* q : {dmMain->qryPersAll, dmMain->qryDates, dmMain->qryPlaceList})
        if (q)
            q->close();
    grid_.reopen(persId);
    dmMain->openProjectLists();
    updateNavBarCounts();
    updatePersonCount(w_.fProjectID);
}

void ProjectSession::loadDateSettings()
{
    db::Connection& c = dmMain->ADOConnection;
    // fields[i] receives the value of names[i], so the two arrays must keep the same order.
    int* fields[] = {&w_.fDateFormat, &w_.fJulianDate, &w_.fDateStrFormat};
    const char* const names[] = {"DATE_FORMAT", "JULIAN_DATE", "DATE_STR_FORMAT"};
    // Values are stored as text. toInt gives 0 for text that is not a number, the same value a
    // missing key gets.
    for (int i = 0; i < 3; ++i) {
        const QString name = QString::fromLatin1(names[i]);
        QStringList values;
        {
            // The inner block ends the statement before the table is written to below. Ordering by
            // rowid fixes which of several duplicates counts as the first.
            db::Statement st(c, QStringLiteral("SELECT PARAM_VALUE FROM CONFIG WHERE PARAM_NAME = ? ORDER BY rowid"));
            st.bind(1, name);
            while (st.step())
                values << st.text(0);
        }
        if (values.isEmpty()) {
            c.exec(QStringLiteral("INSERT INTO CONFIG (PARAM_NAME, PARAM_VALUE) VALUES (?, ?)"),
                   {{{}, name}, {{}, QStringLiteral("0")}});
            *fields[i] = 0;
            continue;
        }
        // Duplicates of a key: the first row's value stays, alone.
        if (values.size() > 1) {
            // With the values 2, 0 and 2 stored, all three rows are deleted and a single 2 is
            // written. The transaction joins both steps, so the key cannot be lost between them.
            db::Transaction t(c);
            c.exec(QStringLiteral("DELETE FROM CONFIG WHERE PARAM_NAME = ?"), {{{}, name}});
            c.exec(QStringLiteral("INSERT INTO CONFIG (PARAM_NAME, PARAM_VALUE) VALUES (?, ?)"),
                   {{{}, name}, {{}, values.first()}});
            t.commit();
        }
        *fields[i] = values.first().trimmed().toInt();
    }
    mainState().fDateFormat = w_.fDateFormat;
    mainState().fJulianDate = w_.fJulianDate;
    mainState().fDateStrFormat = w_.fDateStrFormat;
}

void ProjectSession::setCommandsEnabled(bool on)
{
    w_.dxNavBar->setEnabled(on);
    // Export also needs its dialog hook, so it stays disabled without one even while a project is
    // open.
    w_.action(QStringLiteral("bnExport"))->setEnabled(on && bool(mainHooks().showExport));
    w_.action(QStringLiteral("bnCloseProj"))->setEnabled(on);
}

} // namespace kl
