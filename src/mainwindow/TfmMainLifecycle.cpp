// Start-up sequence, close, settings and the recent-projects list of the main window.
#include "mainwindow/TfmMain.h"
#include "mainwindow/backstage/ArchiveCopy.h"
#include "mainwindow/backstage/Backstage.h"
#include "mainwindow/backstage/StartupChecks.h"
#include "mainwindow/backstage/CommandIcons.h"

#include "common/MainState.h"
#include "common/SiteSettings.h"
#include "common/report/ShowTrace.h"
#include "common/strings/Localizer.h"
#include "common/strings/UIStrings.h"
#include "common/utils/FolderUtils.h"
#include "common/utils/OutputFolder.h"
#include "common/utils/SystemInfo.h"
#include "database/projects/InterruptedWork.h"
#include "platform/text/Format.h"
#include "database/TdmMain.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/MainLayout.h"
#include "mainwindow/PersonsModel.h"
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
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace kl {

namespace {
const QString kMainKey = QStringLiteral("SOFTWARE\\KL\\fmMain");
const QString kSetupKey = QStringLiteral("SOFTWARE\\KL\\fmSetup");
const QString kRecentKey = QStringLiteral("SOFTWARE\\KL\\fmMain\\RecentList");
constexpr int kRoleDescription = Qt::UserRole + 1;
constexpr int kRoleImage = Qt::UserRole + 2;
constexpr int kRolePinned = Qt::UserRole + 3;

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

// Removes what programs killed halfway left (their output folders, the
// pending projects and unfinished sites their notes name) and returns what
// to tell the user about it.
QStringList clearInterruptedWork()
{
    removeDeadOutputRuns();
    if (!dmMain || !dmMain->ADOConnectionM.isOpen())
        return {};
    try {
        return recoverInterruptedWork(dmMain->ADOConnectionM);
    } catch (const std::exception& e) {
        ShowTrace(e);
        return {};
    }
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

void TfmMain::syncMainState()
{
    copyMainState(*this);
    if (siteSettings().loadedBy == this)
        siteSettings().store = [w = QPointer<TfmMain>(this)] {
            if (w)
                storeSiteSettings(*w);
        };
    mainState().fDateFormat = fDateFormat;
    mainState().fJulianDate = fJulianDate;
    mainState().fDateStrFormat = fDateStrFormat;
}

void TfmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!fFirstShown) {
        fFirstShown = true;
        // The start-up sequence runs once, after the window is on screen.
        QTimer::singleShot(0, this, &TfmMain::FormShow);
    }
}

void TfmMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && startupDone_)
        FormActivate();
}

void TfmMain::FormShow()
{
    if (startupDone_)
        return;
    // 2. frame-line settings
    {
        Registry setup;
        if (setup.openKey(kSetupKey, false))
            readFrameSettings(setup, settings);
    }
    // 2a. what runs killed halfway left is cleared before the list is shown
    const QStringList interrupted = clearInterruptedWork();
    // 3. recent projects
    restoreRecentList();
    // 4. first start for this user?
    Registry reg;
    {
        Registry probe;
        fHadSettings = probe.openKey(kMainKey, false) && probe.hasContent();
    }
    reg.openKey(kMainKey, true);
    // 5. language
    chooseStartLanguage(reg);
    // 7. appearance and program settings
    readMainSettings(reg, settings);
    applyHeaderAndTabs();
    dxNavBar->setSmallIcons(settings.SmallIcons);
    ApplyMainFont();
    ApplyWordWrap(settings.WordWrap);
    fScreenProfile = screenProfile(mainHooks().screenHeight ? mainHooks().screenHeight() : std::nullopt);
    syncMainState();
    // 8. side bar
    MainLayout::restoreNavBar(*this, reg);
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
                OpenProject(last, true);
        }
    }
    if (fProjectID == -1)
        CloseProject();
    // Said once: the notes are gone.
    if (!interrupted.isEmpty())
        ui::messageBox(interrupted.join(QStringLiteral("\n")), GetUIString(sInfo), static_cast<int>(ui::Button::Ok),
                       ui::Icon::Information, ui::Button::None, this);
    // 11. layouts
    MainLayout::restorePanels(*this, reg);
    // 12. page and record
    MainLayout::restorePageAndRecord(*this, reg);
    // 13. version
    statusPanels[2]->setText(text::Format(GetUIString(sVersionNo), {GetVersionInfoValue(QStringLiteral("FileVersion"))}));
    reg.closeKey();
    // 15. first start: projects folder and the screen-size defaults
    if (!fHadSettings) {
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
        MainLayout::applyScreenDefaults(*this, mainHooks().screenHeight ? mainHooks().screenHeight() : std::nullopt);
        syncMainState();
    }
    // Skin and colour scheme of the settings.
    restoreSkin(*this);
    // 17-20: reminders, the update check, then the alert timer.
    runStartupChecks(*this);
    startupDone_ = true;
    Q_EMIT startupFinished();
    if (isActiveWindow())
        FormActivate();
}

void TfmMain::FormActivate()
{
    if (activatedOnce_ || !startupDone_)
        return;
    activatedOnce_ = true;
    if (fHadSettings)
        return;
    fHadSettings = true;
    if (mainHooks().newProject)
        mainHooks().newProject();
    else if (backstage)
        backstage->bnNewProjClick();
}

void TfmMain::chooseStartLanguage(Registry& reg)
{
    Localizer& loc = Localizer::instance();
    const int runs = localizeRuns_;
    const QSignalBlocker block(cbLang);
    if (cbLang->count() > 1) {
        if (reg.valueExists(QStringLiteral("LanguageIndex"))) {
            const int n = reg.readInteger(QStringLiteral("LanguageIndex"));
            if (n > cbLang->count() - 1)
                keptLanguageIndex_ = n;
            loc.setLanguageIndex(n - 1);
            cbLang->setCurrentIndex(std::clamp(n, 0, cbLang->count() - 1));
        } else {
            const int system = mainHooks().systemLocaleId ? mainHooks().systemLocaleId() : 1033;
            if (system == 1033)
                loc.setLanguageIndex(-1);
            else
                loc.setLanguageByLocale(system);
            cbLang->setCurrentIndex(loc.languageIndex() + 1);
        }
    } else {
        cbLang->setCurrentIndex(0);
        // Without a usable translation file the stored language waits for a sound one.
        if (reg.valueExists(QStringLiteral("LanguageIndex")) && reg.readInteger(QStringLiteral("LanguageIndex")) > 0)
            keptLanguageIndex_ = reg.readInteger(QStringLiteral("LanguageIndex"));
    }
    // The window is captioned once in every case.
    if (localizeRuns_ == runs)
        LocalizeCaptions();
}

void TfmMain::restoreRecentList()
{
    bvgcRecentProjectsGroup1->clear();
    Registry reg;
    if (!reg.openKey(kRecentKey, false))
        return;
    QStringList names = reg.getKeyNames();
    // Entries come back in the order they were written: "2" before "10".
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        bool okA = false, okB = false;
        const int na = a.toInt(&okA), nb = b.toInt(&okB);
        if (okA && okB)
            return na < nb;
        return okA != okB ? okA : a < b;
    });
    for (const QString& name : names) {
        Registry entry;
        if (!entry.openKey(kRecentKey + QLatin1Char('\\') + name, false))
            continue;
        auto* item = new QListWidgetItem(commandIcon(QStringLiteral("projectItem")),
                                         entry.readString(QStringLiteral("Caption")), bvgcRecentProjectsGroup1);
        item->setData(Qt::UserRole, entry.readInteger(QStringLiteral("Tag")));
        item->setData(kRoleDescription, entry.readString(QStringLiteral("Description")));
        item->setData(kRoleImage, entry.readInteger(QStringLiteral("ImageIndex"), 38));
        item->setData(kRolePinned, entry.readBool(QStringLiteral("Pinned")));
        item->setToolTip(ui::plainToolTip(item->data(kRoleDescription).toString()));
    }
}

void TfmMain::saveRecentList()
{
    Registry reg;
    reg.deleteKey(kRecentKey);
    for (int i = 0; i < bvgcRecentProjectsGroup1->count(); ++i) {
        const QListWidgetItem* item = bvgcRecentProjectsGroup1->item(i);
        reg.openKey(kRecentKey + QLatin1Char('\\') + QString::number(i), true);
        reg.writeString(QStringLiteral("Caption"), item->text());
        reg.writeString(QStringLiteral("Description"), item->data(kRoleDescription).toString());
        reg.writeInteger(QStringLiteral("Tag"), item->data(Qt::UserRole).toInt());
        reg.writeInteger(QStringLiteral("ImageIndex"), item->data(kRoleImage).toInt());
        reg.writeBool(QStringLiteral("Pinned"), item->data(kRolePinned).toBool());
    }
    syncOrThrow(reg);
}

void TfmMain::storeSessionSettings()
{
    // A settings file that cannot be written is reported; the command that
    // changed them has done its work all the same.
    try {
        Registry reg;
        reg.openKey(kMainKey, true);
        copySiteSettingsBack(settings);
        writeMainSettings(reg, settings);
        reg.writeInteger(QStringLiteral("fProjectID"), fProjectID);
        syncOrThrow(reg);
        Registry setup;
        setup.openKey(kSetupKey, true);
        writeFrameSettings(setup, settings);
        syncOrThrow(setup);
        saveRecentList();
    } catch (const std::exception& e) {
        ShowTrace(e);
    }
}

void TfmMain::addRecentItem(int projectId, const QString& caption, const QString& description)
{
    // The project's older entry goes first, so the list never holds it twice.
    for (int i = bvgcRecentProjectsGroup1->count() - 1; i >= 0; --i)
        if (bvgcRecentProjectsGroup1->item(i)->data(Qt::UserRole).toInt() == projectId)
            delete bvgcRecentProjectsGroup1->takeItem(i);
    while (bvgcRecentProjectsGroup1->count() >= 10)
        delete bvgcRecentProjectsGroup1->takeItem(bvgcRecentProjectsGroup1->count() - 1);
    auto* item = new QListWidgetItem(commandIcon(QStringLiteral("projectItem")), caption);
    item->setData(Qt::UserRole, projectId);
    item->setData(kRoleDescription, description);
    item->setData(kRoleImage, 38);
    item->setData(kRolePinned, false);
    item->setToolTip(ui::plainToolTip(description));
    bvgcRecentProjectsGroup1->insertItem(0, item);
}

void TfmMain::closeEvent(QCloseEvent* event)
{
    if (!closed_)
        FormClose();
    setAttribute(Qt::WA_DeleteOnClose);
    event->accept();
}

void TfmMain::closeOnRequest()
{
    if (closingOnRequest_)
        return;
    closingOnRequest_ = true;
    // Long work shows a progress window whose Cancel stops it cleanly.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        QList<QProgressDialog*> progress = top->findChildren<QProgressDialog*>();
        if (auto* own = qobject_cast<QProgressDialog*>(top))
            progress << own;
        for (QProgressDialog* p : progress)
            if (p->isVisible())
                p->cancel();
    }
    // Dialogs and their loops end; what runs below them is cancelled as they
    // go, and the program closes once the main loop has returned.
    QCoreApplication::exit(0);
}

void TfmMain::FormClose()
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
                AppExceptionHandler(e.message(), e.stackTrace().isEmpty() ? lastThrowTrace() : e.stackTrace());
            reported = true;
        } catch (const std::exception& e) {
            if (!reported)
                AppExceptionHandler(QString::fromLocal8Bit(e.what()), lastThrowTrace());
            reported = true;
        }
    };
    // The archive offer comes before anything is saved.
    step([this] {
        if (backstage) {
            backstage->StopSyncServer();
            backstage->StopSiteBuild();
        }
    });
    // Nobody is there to answer when the system asks the program to close.
    if (!closingOnRequest_)
        step([this] { offerArchiveAtClose(*this); });
    ui::WaitCursor::start();
    step([this] { UpdateProjectPersonCount(fProjectID); });
    // The chart window changes these while it is open (its header's hide
    // button, the export question's check box).
    if (startupDone_) {
        settings.ShowHeaderTree = mainState().ShowHeaderTree;
        settings.ConfirmAfterExport = mainState().ConfirmAfterExport;
    }
    step([this] {
        Registry reg;
        reg.openKey(kMainKey, true);
        reg.writeString(QStringLiteral("klFilePath"), programDir());
        reg.writeString(QStringLiteral("klVersionNo"), GetVersionInfoValue(QStringLiteral("FileVersion")));
        // The sync and site tabs may have changed their settings.
        copySiteSettingsBack(settings);
        settings.PortNo = mainState().PortNo;
        settings.SyncAddress = mainState().SyncAddress;
        writeMainSettings(reg, settings);
        MainLayout::store(*this, reg);
        MainLayout::storePanels(*this, reg);
        syncOrThrow(reg);
    });
    step([this] { storeSkin(*this); });
    step([this] { savePersonsLayout(); });
    step([this] { saveRecentList(); });
    step([this] {
        Registry setup;
        setup.openKey(kSetupKey, true);
        writeFrameSettings(setup, settings);
        syncOrThrow(setup);
    });
    // The project's last connection folds its log into the file and removes it,
    // so nothing is left beside the project once the program has closed.
    step([this] {
        closeProjectDatasets();
        if (dmMain)
            dmMain->ADOConnection.close();
    });
    ui::WaitCursor::stop();
    // Chart pages of this run are temporary; other running programs keep theirs.
    removeOutputRunFolder();
}

void TfmMain::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        ShowHelp(this, 1002);
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TfmMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    layoutStartPage();
}

void TfmMain::layoutStartPage()
{
    QWidget* page = pcMain->widget(pgStart);
    auto* outer = page->findChild<QWidget*>(QStringLiteral("dxBevel9"));
    auto* inner = page->findChild<QWidget*>(QStringLiteral("dxBevel6"));
    if (!outer || !inner)
        return;
    outer->move((page->width() - outer->width()) / 2, (page->height() - outer->height()) / 2);
    inner->move((page->width() - inner->width()) / 2, outer->y() + 118);
    const int tops[] = {13, 131, 249};
    QWidget* buttons[] = {bnNewProjLogo, bnOpenProjLogo, bnImportLogo};
    QWidget* labels[] = {lblNewLogo, lblOpenLogo, lblImportLogo};
    for (int i = 0; i < 3; ++i) {
        buttons[i]->move(inner->x() + 16, inner->y() + tops[i]);
        labels[i]->move(inner->x() + 150, inner->y() + tops[i]);
    }
    lblLogo1->adjustSize();
    lblLogo2->adjustSize();
    lblLogo1->move((page->width() - lblLogo1->width()) / 2, outer->y() + 16);
    lblLogo2->move((page->width() - lblLogo2->width()) / 2, outer->y() + 48);
}

} // namespace kl
