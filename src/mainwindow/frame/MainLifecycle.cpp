// Start-up sequence, close and the stored settings of the main window.
#include "mainwindow/frame/MainLifecycle.h"

#include "mainwindow/TfmMain.h"
#include "mainwindow/frame/PersonsGridLayout.h"
#include "mainwindow/frame/ProjectSession.h"
#include "mainwindow/frame/RecentProjects.h"
#include "mainwindow/backstage/ArchiveCopy.h"
#include "mainwindow/backstage/Backstage.h"
#include "mainwindow/backstage/StartupChecks.h"
#include "mainwindow/backstage/CommandIcons.h"

#include "common/MainState.h"
#include "common/SiteSettings.h"
#include "common/report/ShowTrace.h"
#include "common/strings/Localizer.h"
#include "common/strings/UIStrings.h"
#include "common/utils/EditDrafts.h"
#include "common/utils/FolderUtils.h"
#include "common/utils/OutputFolder.h"
#include "common/utils/SystemInfo.h"
#include "database/projects/InterruptedWork.h"
#include "platform/text/Format.h"
#include "database/TdmMain.h"
#include "database/panels/NamesCitations.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/MainLayout.h"
#include "mainwindow/PersonsModel.h"
#include "platform/core/CloseRequest.h"
#include "platform/core/Error.h"
#include "platform/core/Paths.h"
#include "platform/core/ThrowTrace.h"
#include "platform/settings/Registry.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/SideBar.h"
#include "platform/ui/WaitCursor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QStackedWidget>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace kl {

namespace {
const QString kMainKey = QStringLiteral("SOFTWARE\\KL\\fmMain");
const QString kSetupKey = QStringLiteral("SOFTWARE\\KL\\fmSetup");

// Writes what the settings file holds, or raises when it cannot be written.
void syncOrThrow(Registry& reg)
{
    if (!reg.sync())
        throw Error(QStringLiteral("The settings file %1 cannot be written.").arg(Registry::fileName()));
}

// The site settings' names, once for both directions.
#define KL_SITE_SETTINGS(X)                                                                                          \
    X(mFolderSite) X(mSiteName) X(mTypeMainPage) X(mShowPagePers) X(mShowPageFam) X(mShowPageEven) X(mShowPageDoc)    \
    X(mShowPageTree) X(mShowPageInfo) X(mListSectionPers) X(mShowTrees) X(mListSectionFam) X(mListSectionEven)         \
    X(mCountColDoc) X(mAlignDoc) X(mCustomLogoFileName) X(mFTPServer) X(mFTPLogin) X(mFTPPassword) X(mFTPFolder)      \
    X(mFTPPort) X(mEmailSite) X(mToFolderSite) X(mSiteBuildFolder) X(mSiteHideLiving) X(mFTPAllowPlain)             \
    X(ConfirmAfterSiteExport3)

void copySiteSettingsBack(MainSettings& settings)
{
    const SiteSettings& site = siteSettings();
    if (!site.loadedBy)
        return;
#define KL_SITE_BACK(name) settings.name = site.name;
    KL_SITE_SETTINGS(KL_SITE_BACK)
#undef KL_SITE_BACK
}

// Writes the site tab's values into the stored settings of `w` now.
void storeSiteSettings(TfmMain& w)
{
    copySiteSettingsBack(w.settings);
#define KL_SITE_NAME(name) QStringLiteral(#name),
    static const QStringList names = {KL_SITE_SETTINGS(KL_SITE_NAME)};
#undef KL_SITE_NAME
    Registry reg;
    reg.openKey(kMainKey, true);
    writeMainSettings(reg, w.settings, names);
    syncOrThrow(reg);
}

// What the start tells about work killed halfway, and the notes it came
// from, which go once it was told.
struct Interrupted {
    QStringList lines;
    QList<WorkNote> notes;
};

// Removes what programs killed halfway left (their output folders, the
// pending projects and unfinished sites their notes name) and returns what
// to tell the user about it. The notes stay until the user has answered
// (a program closed while the message shows says it again next time).
Interrupted clearInterruptedWork()
{
    removeDeadOutputRuns();
    if (!dmMain || !dmMain->ADOConnectionM.isOpen())
        return {};
    Interrupted out;
    out.notes = readInterruptedWork();
    try {
        out.lines = recoverInterruptedWork(dmMain->ADOConnectionM, out.notes);
    } catch (const std::exception& e) {
        ShowTrace(e);
        return {};
    }
    return out;
}

// A citation's kept changes opened again on the record they belonged to,
// and written there on OK as the record page would write them.
bool reopenCitationDraft(const EditDraft& d)
{
    const EditorHost& h = mainHooks().editors;
    const int kind = d.context.value(QStringLiteral("ownerKind")).toInt(-1);
    HostCitation v;
    v.ownerKind = kind;
    v.ownerId = d.context.value(QStringLiteral("ownerId")).toInt(-1);
    v.citationId = d.context.value(QStringLiteral("citationId")).toInt(-1);
    v.sourId = d.context.value(QStringLiteral("sourId")).toInt(-1);
    v.sourName = d.fields.value(QStringLiteral("edSour")).toString();
    if (!h.TfmSourCitat || !dmMain || kind < int(CitationOwner::Person) || kind > int(CitationOwner::Place) || v.ownerId <= 0)
        return false;
    if (!h.TfmSourCitat(GetUIString(v.citationId > 0 ? sEditLinkSour : sAddLinkSour), v))
        return false;
    const auto owner = static_cast<CitationOwner>(kind);
    const CitationRow row{v.sourId, v.page, v.sourText, v.quay};
    if (v.citationId > 0)
        EditCitation(*dmMain, owner, v.citationId, v.ownerId, row);
    else
        AddCitation(*dmMain, owner, v.ownerId, row);
    return true;
}

// Opens the editor a draft was kept from, which takes its fields over; true
// when the user saved it.
bool reopenDraft(const EditDraft& d)
{
    const EditorHost& h = mainHooks().editors;
    const int mode = d.recordId > 0 ? 1 : 0;
    int id = d.recordId;
    bool changed = false;
    const QString& e = d.editor;
    const auto is = [&e](const char* name) { return e == QLatin1String(name); };
    if (is("kl::TfmPers") && h.ShowPers)
        return h.ShowPers(mode, QString(), -1, -1, id, changed);
    if (is("kl::TfmFam") && h.ShowFam)
        return h.ShowFam(mode, id);
    if (is("kl::TfmPlace") && h.ShowPlace)
        return h.ShowPlace(mode, 0, id);
    if (is("kl::TfmEvenPers") && h.ShowEvenPers)
        return h.ShowEvenPers(mode, 0, 0, id, 0, 0);
    if (is("kl::TfmDoc") && h.ShowDoc)
        return h.ShowDoc(mode, QString(), 1, -1, id);
    // The reference records: a new one takes its parent, category or person
    // back from the kept fields.
    if (is("kl::TfmEventType") && h.ShowEventType)
        return h.ShowEventType(mode, 0, id);
    if (is("kl::TfmReward") && h.ShowReward)
        return h.ShowReward(mode, id);
    if (is("kl::TfmBattle") && h.ShowBattle)
        return h.ShowBattle(mode, 0, id);
    if (is("kl::TfmChurch") && h.ShowChurch)
        return h.ShowChurch(mode, id);
    if (is("kl::TfmCemetery") && h.ShowCemetery)
        return h.ShowCemetery(mode, id);
    if (is("kl::TfmDynasty") && h.ShowDynasty)
        return h.ShowDynasty(mode, id);
    if (is("kl::TfmTask") && h.ShowTask)
        return h.ShowTask(mode, 0, id);
    if (is("kl::TfmSour") && h.ShowSour)
        return h.ShowSour(mode, id);
    if (is("kl::TfmRepo") && h.ShowRepo)
        return h.ShowRepo(mode, id);
    if (is("kl::TfmComment") && h.EditNotes && id > 0) {
        QString text;
        return h.EditNotes(d.context.value(QStringLiteral("kind")).toInt(-1), id, text);
    }
    if (is("kl::TfmSourCitat"))
        return reopenCitationDraft(d);
    return false;
}

// The changes editors could not save when the program was last closed from
// outside, each offered back once its project is open. A draft goes only
// once its question was answered (and a restored editor closed): a question
// nobody answered is asked again at the next start.
void offerEditDrafts(TfmMain& w)
{
    if (w.fProjectID == -1)
        return;
    bool saved = false;
    for (const EditDraft& d : editDraftsOf(w.fProjectID)) {
        const ui::Button answer = ui::messageBox(text::Format(GetUIString(sEditDraftRestore), {d.subject}),
                                                 GetUIString(sConfirmation), ui::Button::Yes | ui::Button::No,
                                                 ui::Icon::Question, ui::Button::Yes, &w);
        if (answer != ui::Button::Yes && answer != ui::Button::No)
            break;
        if (answer == ui::Button::Yes) {
            setEditDraftToRestore(d);
            saved = reopenDraft(d) || saved;
            setEditDraftToRestore(std::nullopt);
        }
        dropEditDraft(d);
    }
    if (saved)
        w.reloadProjectData();
}

void copyMainState(const TfmMain& w)
{
    // Filled once: afterwards the site tab's values are the ones in force.
    if (siteSettings().loadedBy != &w) {
#define KL_SITE_COPY(name) siteSettings().name = w.settings.name;
        KL_SITE_SETTINGS(KL_SITE_COPY)
#undef KL_SITE_COPY
        siteSettings().loadedBy = &w;
    }
    MainState& s = mainState();
    s.JpegQuality = w.settings.JpegQuality;
    s.mFontMain = QFont(w.settings.mFontMain_Name, w.settings.mFontMain_Size);
    s.WordWrap = w.settings.WordWrap;
    s.TabStyle = w.settings.TabStyle;
    s.AutoSepar = w.settings.AutoSepar;
    s.FirstChar = w.settings.FirstChar;
    s.FatherAgeMin = w.settings.FatherAgeMin;
    s.FatherAgeMax = w.settings.FatherAgeMax;
    s.MotherAgeMin = w.settings.MotherAgeMin;
    s.MotherAgeMax = w.settings.MotherAgeMax;
    s.TypeMaps = w.settings.TypeMaps;
    s.PortNo = w.settings.PortNo;
    s.SyncAddress = w.settings.SyncAddress;
    s.fScreenClass = w.fScreenProfile;
    s.ShowHeaderTree = w.settings.ShowHeaderTree;
    s.HeaderImageTree = w.settings.HeaderImageTree;
    s.ConfirmAfterExport = w.settings.ConfirmAfterExport;
}
} // namespace

MainLifecycle::MainLifecycle(TfmMain& w, RecentProjects& recent, PersonsGridLayout& grid, ProjectSession& session)
    : w_(w)
    , recent_(recent)
    , grid_(grid)
    , session_(session)
{
}

void MainLifecycle::syncMainState()
{
    copyMainState(w_);
    if (siteSettings().loadedBy == &w_)
        siteSettings().store = [w = QPointer<TfmMain>(&w_)] {
            if (w)
                storeSiteSettings(*w);
        };
    mainState().fDateFormat = w_.fDateFormat;
    mainState().fJulianDate = w_.fJulianDate;
    mainState().fDateStrFormat = w_.fDateStrFormat;
}

void MainLifecycle::formShow()
{
    if (startupDone_)
        return;
    // 2. frame-line settings
    {
        Registry setup;
        if (setup.openKey(kSetupKey, false))
            readFrameSettings(setup, w_.settings);
    }
    // 2a. what runs killed halfway left is cleared before the list is shown
    const Interrupted interrupted = clearInterruptedWork();
    // 3. recent projects
    recent_.restore();
    // 4. first start for this user?
    Registry reg;
    {
        Registry probe;
        w_.fHadSettings = probe.openKey(kMainKey, false) && probe.hasContent();
    }
    reg.openKey(kMainKey, true);
    // 5. language
    chooseStartLanguage(reg);
    // 7. appearance and program settings
    readMainSettings(reg, w_.settings);
    w_.applyHeaderAndTabs();
    w_.dxNavBar->setSmallIcons(w_.settings.SmallIcons);
    w_.ApplyMainFont();
    w_.ApplyWordWrap(w_.settings.WordWrap);
    w_.fScreenProfile = screenProfile(mainHooks().screenHeight ? mainHooks().screenHeight() : std::nullopt);
    syncMainState();
    // 8. side bar
    MainLayout::restoreNavBar(w_, reg);
    // 9. the last project
    const int last = reg.readInteger(QStringLiteral("fProjectID"), -1);
    if (last != -1 && dmMain && dmMain->ADOConnectionM.isOpen()) {
        const QVariant example = dmMain->ADOConnectionM.scalar(
            QStringLiteral("SELECT IS_EXAMPLE FROM PROJ WHERE PROJ_ID = ?"), {{{}, last}});
        const QVariant file = dmMain->ADOConnectionM.scalar(
            QStringLiteral("SELECT FILE_NAME FROM PROJ WHERE PROJ_ID = ?"), {{{}, last}});
        if (file.isValid() && !file.isNull()) {
            QString path = file.toString();
            if (example.toInt() != 0)
                path = programDir() + path;
            if (QFileInfo::exists(path))
                w_.OpenProject(last, true);
        }
    }
    if (w_.fProjectID == -1)
        w_.CloseProject();
    // Said once: the notes go once the message was answered.
    bool told = true;
    if (!interrupted.lines.isEmpty()) {
        const ui::Button answer = ui::messageBox(interrupted.lines.join(QStringLiteral("\n")), GetUIString(sInfo),
                                                 static_cast<int>(ui::Button::Ok), ui::Icon::Information,
                                                 ui::Button::None, &w_);
        told = answer != ui::Button::None && !AtCloseRequest::requested();
    }
    if (told)
        forgetInterruptedWork(interrupted.notes);
    offerEditDrafts(w_);
    // 11. layouts
    MainLayout::restorePanels(w_, reg);
    // 12. page and record
    MainLayout::restorePageAndRecord(w_, reg);
    // 13. version
    w_.statusPanels[2]->setText(text::Format(GetUIString(sVersionNo), {GetVersionInfoValue(QStringLiteral("FileVersion"))}));
    reg.closeKey();
    // 15. first start: projects folder and the screen-size defaults
    if (!w_.fHadSettings) {
        const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        const QString projects = QDir(docs).filePath(QStringLiteral("KLProjects"));
        // The projects are the user's alone, whatever the umask.
        if (makeOwnerOnlyPath(projects) && dmMain && dmMain->ADOConnectionM.isOpen()) {
            const int changed = dmMain->ADOConnectionM.exec(
                QStringLiteral("UPDATE CONFIG SET PARAM_VALUE = ? WHERE PARAM_NAME = ?"),
                {{{}, projects}, {{}, QStringLiteral("PROJ_PATH")}});
            // A master database without the row gets it, so that the folder is kept.
            if (changed == 0)
                dmMain->ADOConnectionM.exec(QStringLiteral("INSERT INTO CONFIG (PARAM_NAME, PARAM_VALUE) VALUES (?, ?)"),
                                            {{{}, QStringLiteral("PROJ_PATH")}, {{}, projects}});
        }
        MainLayout::applyScreenDefaults(w_, mainHooks().screenHeight ? mainHooks().screenHeight() : std::nullopt);
        syncMainState();
    }
    // Skin and colour scheme of the settings.
    restoreSkin(w_);
    // 17-20: reminders, the update check, then the alert timer.
    runStartupChecks(w_);
    startupDone_ = true;
    Q_EMIT w_.startupFinished();
    if (w_.isActiveWindow())
        formActivate();
}

void MainLifecycle::formActivate()
{
    if (activatedOnce_ || !startupDone_)
        return;
    activatedOnce_ = true;
    if (w_.fHadSettings)
        return;
    w_.fHadSettings = true;
    if (mainHooks().newProject)
        mainHooks().newProject();
    else if (w_.backstage)
        w_.backstage->bnNewProjClick();
}

void MainLifecycle::chooseStartLanguage(Registry& reg)
{
    Localizer& loc = Localizer::instance();
    const int runs = w_.localizeRuns();
    const QSignalBlocker block(w_.cbLang);
    if (w_.cbLang->count() > 1) {
        if (reg.valueExists(QStringLiteral("LanguageIndex"))) {
            const int n = reg.readInteger(QStringLiteral("LanguageIndex"));
            if (n > w_.cbLang->count() - 1)
                keptLanguageIndex_ = n;
            loc.setLanguageIndex(n - 1);
            w_.cbLang->setCurrentIndex(std::clamp(n, 0, w_.cbLang->count() - 1));
        } else {
            const int system = mainHooks().systemLocaleId ? mainHooks().systemLocaleId() : 1033;
            if (system == 1033)
                loc.setLanguageIndex(-1);
            else
                loc.setLanguageByLocale(system);
            w_.cbLang->setCurrentIndex(loc.languageIndex() + 1);
        }
    } else {
        w_.cbLang->setCurrentIndex(0);
        // Without a usable translation file the stored language waits for a sound one.
        if (reg.valueExists(QStringLiteral("LanguageIndex")) && reg.readInteger(QStringLiteral("LanguageIndex")) > 0)
            keptLanguageIndex_ = reg.readInteger(QStringLiteral("LanguageIndex"));
    }
    // The window is captioned once in every case.
    if (w_.localizeRuns() == runs)
        w_.LocalizeCaptions();
}

void MainLifecycle::storeSessionSettings()
{
    // A settings file that cannot be written is reported; the command that
    // changed them has done its work all the same.
    try {
        Registry reg;
        reg.openKey(kMainKey, true);
        copySiteSettingsBack(w_.settings);
        writeMainSettings(reg, w_.settings);
        reg.writeInteger(QStringLiteral("fProjectID"), w_.fProjectID);
        syncOrThrow(reg);
        Registry setup;
        setup.openKey(kSetupKey, true);
        writeFrameSettings(setup, w_.settings);
        syncOrThrow(setup);
        recent_.save();
    } catch (const std::exception& e) {
        ShowTrace(e);
    }
}

namespace {

// Long work shows a progress window whose Cancel stops it cleanly.
void cancelShownProgress()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        QList<QProgressDialog*> progress = top->findChildren<QProgressDialog*>();
        if (auto* own = qobject_cast<QProgressDialog*>(top))
            progress << own;
        for (QProgressDialog* p : progress)
            if (p->isVisible())
                p->cancel();
    }
}

} // namespace

void MainLifecycle::closeOnRequest()
{
    if (closingOnRequest_)
        return;
    closingOnRequest_ = true;
    cancelShownProgress();
    // Work on worker threads stops and clears what it made; open editors
    // save or keep what the user typed.
    AtCloseRequest::answerAll();
    // Dialogs and their loops end; what runs below them is cancelled as they
    // go, and the program closes once the main loop has returned.
    QCoreApplication::exit(0);
}

void MainLifecycle::closeWithoutDisplay()
{
    closingOnRequest_ = true;
    cancelShownProgress();
    AtCloseRequest::answerAll();
    // No event loop runs again: the close happens here, and what other
    // threads of the program ran has ended before it.
    formClose();
    QThreadPool::globalInstance()->waitForDone();
}

void MainLifecycle::formClose()
{
    if (closed_)
        return;
    closed_ = true;
    // Every step runs; the first failure is reported once, and the window closes anyway.
    bool reported = false;
    auto step = [this, &reported](const std::function<void()>& fn) {
        try {
            fn();
        } catch (const Error& e) {
            if (!reported)
                w_.AppExceptionHandler(e.message(), e.stackTrace().isEmpty() ? lastThrowTrace() : e.stackTrace());
            reported = true;
        } catch (const std::exception& e) {
            if (!reported)
                w_.AppExceptionHandler(QString::fromLocal8Bit(e.what()), lastThrowTrace());
            reported = true;
        }
    };
    // The archive offer comes before anything is saved.
    step([this] {
        if (w_.backstage) {
            w_.backstage->StopSyncServer();
            w_.backstage->StopSiteBuild();
        }
    });
    // Nobody is there to answer when the system asks the program to close.
    if (!closingOnRequest_)
        step([this] { offerArchiveAtClose(w_); });
    ui::WaitCursor::start();
    step([this] { w_.UpdateProjectPersonCount(w_.fProjectID); });
    // The chart window changes these while it is open (its header's hide
    // button, the export question's check box).
    if (startupDone_) {
        w_.settings.ShowHeaderTree = mainState().ShowHeaderTree;
        w_.settings.ConfirmAfterExport = mainState().ConfirmAfterExport;
    }
    step([this] {
        Registry reg;
        reg.openKey(kMainKey, true);
        reg.writeString(QStringLiteral("klFilePath"), programDir());
        reg.writeString(QStringLiteral("klVersionNo"), GetVersionInfoValue(QStringLiteral("FileVersion")));
        // The sync and site tabs may have changed their settings.
        copySiteSettingsBack(w_.settings);
        w_.settings.PortNo = mainState().PortNo;
        w_.settings.SyncAddress = mainState().SyncAddress;
        writeMainSettings(reg, w_.settings);
        MainLayout::store(w_, reg);
        MainLayout::storePanels(w_, reg);
        syncOrThrow(reg);
    });
    step([this] { storeSkin(w_); });
    step([this] { grid_.save(); });
    step([this] { recent_.save(); });
    step([this] {
        Registry setup;
        setup.openKey(kSetupKey, true);
        writeFrameSettings(setup, w_.settings);
        syncOrThrow(setup);
    });
    // The project's last connection folds its log into the file and removes it,
    // so nothing is left beside the project once the program has closed.
    step([this] {
        session_.closeDatasets();
        if (dmMain)
            dmMain->ADOConnection.close();
    });
    ui::WaitCursor::stop();
    // Chart pages of this run are temporary; other running programs keep theirs.
    removeOutputRunFolder();
}

} // namespace kl
