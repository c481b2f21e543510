// The backstage site tab in the real main window, scripted: the template
// list, refusals, the progress maximum, a build on the worker with its
// preview, cancel, the home-page dialog and the settings kept at closing.
#include "MainWindowEnv.h"

#include "common/MainState.h"
#include "common/SiteSettings.h"
#include "common/strings/Localizer.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "mainwindow/backstage/Backstage.h"
#include "platform/db/Connection.h"
#include "platform/shell/BrowserKind.h"
#include "platform/shell/OpenUrl.h"
#include "platform/web/BrowserView.h"
#include "platform/ui/TaskDialog.h"
#include "platform/zip/ZipArchive.h"
#include "site/ui/SiteBuildRunner.h"
#include "site/ui/SitePublishBox.h"
#include "site/ui/SiteTabWidget.h"
#include "support/ProjectFixture.h"
#include "support/ScopedEnv.h"
#include "support/SyncTestClient.h"
#include "support/TempDir.h"
#include "support/Wait.h"
#include "support/web/WebStandIn.h"
#include "support/web/NetworkTraps.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTest>
#include <QPushButton>
#include <QLabel>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace kl;
using kl::test::MainWindowEnv;

namespace {

QString screenshots()
{
    const QString folder = test::binDir() + QStringLiteral("../screenshots");
    QDir().mkpath(folder);
    return folder;
}

// Rows enough for the progress figures: persons, families, events, documents.
void fillProject(const QString& file, int persons, int families, int events, int docs)
{
    db::Connection c;
    c.open(file);
    c.exec(QStringLiteral("BEGIN"));
    for (int i = 0; i < persons; ++i)
        c.exec(QStringLiteral("INSERT INTO PERS (SEX, DISPLAY_NAME, SURN, GIVN, IS_LIFE) VALUES (?, ?, ?, ?, 0)"),
               {{{}, i % 2 ? QStringLiteral("F") : QStringLiteral("M")},
                {{}, QStringLiteral("Orlov Ivan %1").arg(i + 1)},
                {{}, QStringLiteral("Orlov")},
                {{}, QStringLiteral("Ivan %1").arg(i + 1)}});
    const int first = c.scalar(QStringLiteral("SELECT MIN(PERS_ID) FROM PERS")).toInt();
    for (int i = 0; i < families; ++i)
        c.exec(QStringLiteral("INSERT INTO FAM (PERS1_ID, PERS2_ID, TYPE_ID, IS_RAZVOD) VALUES (?, ?, 1, 0)"),
               {{{}, first + 2 * i}, {{}, first + 2 * i + 1}});
    for (int i = 0; i < events; ++i)
        c.exec(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID) VALUES (13, ?)"), {{{}, first + i % persons}});
    for (int i = 0; i < docs; ++i)
        c.exec(QStringLiteral("INSERT INTO DOC (DOC_NAME, FILE_EXT) VALUES (?, 'txt')"), {{{}, QStringLiteral("Letter %1").arg(i)}});
    c.exec(QStringLiteral("COMMIT"));
}

struct SiteWindow {
    MainWindowEnv env;
    int projectId = 0;
    TfmMain* w = nullptr;
    site::SiteTabWidget* tab = nullptr;

    explicit SiteWindow(int persons = 3)
    {
        projectId = env.addProject(QStringLiteral("Orlov family"), QStringLiteral("From the parish books"));
        fillProject(env.projectFile(projectId), persons, persons / 2, persons, 0);
        // The program folder with the shipped site packages.
        QDir().mkpath(env.programDir() + QStringLiteral("TEMPLATES"));
        for (const char* f : {"KL.ini", "KLLang.ini", "TEMPLATES/site_1_RU.zip", "TEMPLATES/site_1_EN.zip"})
            QFile::copy(test::binDir() + QLatin1Char('/') + QLatin1String(f), env.programDir() + QLatin1String(f));
        site::installSiteTab();
        open();
    }
    // Starts the program on the project's site tab, in the interface
    // language of `locale` (0: the one it starts in).
    void open(int locale = 0)
    {
        w = env.start();
        if (w->fProjectID != projectId)
            w->openFromRecent(projectId);
        if (locale)
            language(locale);
        w->showBackstage();
        w->backstage->setCurrentTab(Backstage::tabSite);
        tab = w->findChild<site::SiteTabWidget*>();
        if (tab)
            tab->edSiteBuildFolder->setText(env.dataDir() + QStringLiteral("site"));
    }
    // Ends the program (its settings written) and starts it again.
    void restart(int locale)
    {
        env.close();
        open(locale);
    }
    // Chooses the interface language as the language box does (0: English).
    void language(int locale)
    {
        int item = 0;
        const QList<Localizer::LanguageInfo> all = Localizer::instance().languages();
        for (int i = 0; i < all.size(); ++i)
            if (all[i].localeId == locale)
                item = i + 1;
        w->cbLang->setCurrentIndex(item);
    }
    ~SiteWindow()
    {
        env.close();
        mainHooks().siteTab = nullptr;
        Localizer::instance().setLanguageIndex(-1);
    }
    // Starts a build and waits for its outcome to arrive on this thread.
    bool build()
    {
        if (!tab->cbCreateSiteClick())
            return false;
        tab->runner().wait();
        return test::pumpUntil([this] { return !tab->runner().running(); });
    }
};

} // namespace

TEST(SiteTab, ShippedListOffersByLanguage)
{
    const struct {
        const char* lang;
        const char* file;
    } cases[] = {{"RU", "site_1_RU.zip"}, {"UA", "site_1_RU.zip"}, {"EN", "site_1_EN.zip"}, {"DE", "site_1_EN.zip"},
                 {"IT", "site_1_EN.zip"}};
    for (const auto& c : cases) {
        const SiteTemplates t = readSiteTemplates(test::binDir() + QLatin1Char('/'), QLatin1String(c.lang));
        EXPECT_EQ(t.files, QStringList{QLatin1String(c.file)}) << c.lang;
    }
}

TEST(SiteTab, MainPathRefusalsPreviewAndSettings)
{
    SiteWindow s;
    ASSERT_TRUE(s.tab);
    ASSERT_EQ(s.tab->cbSiteTempl->count(), 1);
    EXPECT_TRUE(s.tab->cbCreateSite->isEnabled());

    // A blank site name is refused.
    s.tab->edSiteName->setText(QStringLiteral("   "));
    s.env.dialogs.answer(ui::Button::Ok);
    EXPECT_FALSE(s.tab->cbCreateSiteClick());
    ASSERT_FALSE(s.env.dialogs.asked().empty());
    EXPECT_EQ(s.env.dialogs.asked().back().text, GetUIString(sRequestField));
    s.tab->edSiteName->setText(QStringLiteral("Orlov family site"));

    // A package that went missing.
    const QString zip = s.env.programDir() + QStringLiteral("TEMPLATES/site_1_EN.zip");
    QFile::rename(zip, zip + QStringLiteral(".away"));
    s.env.dialogs.answer(ui::Button::Ok);
    EXPECT_FALSE(s.tab->cbCreateSiteClick());
    EXPECT_TRUE(s.env.dialogs.asked().back().text.startsWith(QString(GetUIString(sTempFileWarn)).section(QStringLiteral("%s"), 0, 0)));
    QFile::rename(zip + QStringLiteral(".away"), zip);

    // The settings page as the user sees it.
    s.w->resize(1400, 900);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(s.w));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_TRUE(s.w->grab().save(screenshots() + QStringLiteral("/site-tab.png")));

    // Build, then the preview shows the new main page.
    s.tab->cbShowTrees->setValue(QStringLiteral("1000"));
    ASSERT_TRUE(s.build());
    const QString folder = siteSettings().mFolderSite;
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/index.html")));
    EXPECT_EQ(s.tab->pages->currentIndex(), 1);
    ASSERT_TRUE(s.tab->wvbPreview);
    ASSERT_TRUE(test::pumpUntil([&] { return s.tab->wvbPreview->url().toLocalFile() == folder + QStringLiteral("/index.html") && s.tab->wvbPreview->isLoaded(); }, kl::test::kWaitMs));
    EXPECT_EQ(s.tab->pbWwwProgress->maximum(), 3 * 2 + 1 + 3);
    EXPECT_TRUE(s.tab->cbCreateSite->isEnabled());
    EXPECT_TRUE(test::saveScreenshotOfPage(s.tab->wvbPreview, QStringLiteral("site-index"),
                                           QStringLiteral("document.body && document.body.innerText.trim().length > 0")));

    // "Open in browser" hands the page to the desktop.
    QUrl opened;
    shell::setUrlOpener([&opened](const QUrl& u) {
        opened = u;
        return true;
    });
    s.tab->bnOpenBrowserClick();
    shell::setUrlOpener(nullptr);
    EXPECT_EQ(opened, QUrl::fromLocalFile(folder + QStringLiteral("/index.html")));

    // A cancelled build leaves no partial folder and keeps the site.
    const QStringList before = QDir(s.env.dataDir() + QStringLiteral("site")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // A new second: a new folder name.
    const qint64 second = QDateTime::currentSecsSinceEpoch();
    ASSERT_TRUE(test::pumpUntil([&] { return QDateTime::currentSecsSinceEpoch() > second; }));
    ASSERT_TRUE(s.tab->cbCreateSiteClick());
    s.tab->runner().cancel();
    s.tab->runner().wait();
    ASSERT_TRUE(test::pumpUntil([&] { return !s.tab->runner().running(); }));
    EXPECT_EQ(QDir(s.env.dataDir() + QStringLiteral("site")).entryList(QDir::Dirs | QDir::NoDotAndDotDot), before);
    EXPECT_EQ(siteSettings().mFolderSite, folder);

    // A changed setting is in the settings file after closing.
    s.tab->cbSiteHideLiving->setChecked(true);
    s.tab->edSiteName->setText(QStringLiteral("Orlovs"));
    s.env.close();
    EXPECT_EQ(s.env.reg(QStringLiteral("SOFTWARE\\KL\\fmMain"), QStringLiteral("mSiteName")).toString(), QStringLiteral("Orlovs"));
    EXPECT_TRUE(s.env.reg(QStringLiteral("SOFTWARE\\KL\\fmMain"), QStringLiteral("mSiteHideLiving")).toBool());
    EXPECT_EQ(s.env.reg(QStringLiteral("SOFTWARE\\KL\\fmMain"), QStringLiteral("mFolderSite")).toString(), folder);
}

TEST(SiteTab, TickedBoxesAreInTheSettingsFileOnceTheBuildStarts)
{
    SiteWindow s;
    ASSERT_TRUE(s.tab);
    s.tab->cbShowTrees->setValue(QStringLiteral("0100"));
    s.tab->cbListSectionPers->setValue(QStringLiteral("10101"));
    s.tab->cbShowPageFam->setChecked(false);
    ASSERT_TRUE(s.tab->cbCreateSiteClick());
    // Written while the build runs: a program that dies now keeps them.
    const QString key = QStringLiteral("SOFTWARE\\KL\\fmMain");
    EXPECT_EQ(s.env.reg(key, QStringLiteral("mShowTrees")).toString(), QStringLiteral("0100"));
    EXPECT_EQ(s.env.reg(key, QStringLiteral("mListSectionPers")).toString(), QStringLiteral("10101"));
    const QVariant families = s.env.reg(key, QStringLiteral("mShowPageFam"));
    ASSERT_TRUE(families.isValid());
    EXPECT_FALSE(families.toBool());
    s.tab->runner().wait();
    ASSERT_TRUE(test::pumpUntil([&] { return !s.tab->runner().running(); }));
}

// A page of the site whose script tries to leave without a click (a new
// window, a scripted click, an address set) reaches the desktop not at all;
// the user's click on a link afterwards opens that link alone.
TEST(SiteTab, OnlyTheUsersClickInThePreviewReachesTheDesktop)
{
    SiteWindow s;
    ASSERT_TRUE(s.tab);
    ASSERT_TRUE(s.build());
    ASSERT_TRUE(s.tab->wvbPreview);
    const QString folder = siteSettings().mFolderSite;
    const QString page = folder + QStringLiteral("/scripted.html");
    {
        QFile f(page);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(test::waysOutPage().toUtf8());
    }
    QList<QUrl> opened;
    shell::setUrlOpener([&opened](const QUrl& u) {
        opened << u;
        return true;
    });
    web::BrowserView* view = s.tab->wvbPreview;
    view->loadUrl(QUrl::fromLocalFile(page));
    ASSERT_TRUE(test::pumpUntil([&] { return view->isLoaded(); }));
    view->runScript(QStringLiteral("tryAll();"));
    EXPECT_TRUE(test::pumpUntil([&] { return view->title() == QStringLiteral("tried"); }));
    QWidget* input = view->focusProxy() ? view->focusProxy() : view;
    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_TRUE(test::pumpUntil([&] { return !opened.isEmpty(); }));
    shell::setUrlOpener(nullptr);
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/clicked"))});
}

// No page in the site preview reaches a server, by any window or frame it makes.
TEST(SiteTab, NoPageOfThePreviewReachesTheNetwork)
{
    SiteWindow s;
    ASSERT_TRUE(s.tab);
    ASSERT_TRUE(s.build());
    ASSERT_TRUE(s.tab->wvbPreview);
    EXPECT_TRUE(test::nothingReachesTheNetwork(s.tab->wvbPreview, siteSettings().mFolderSite));
}

TEST(SiteTab, PublishesByArchiveMailAndCopy)
{
    site::installSitePublisher();
    SiteWindow s;
    ASSERT_TRUE(s.tab);
    s.tab->edSiteName->setText(QStringLiteral("A&B"));
    ASSERT_TRUE(s.build());
    const QString folder = siteSettings().mFolderSite;
    auto* box = s.w->findChild<site::SitePublishBox*>();
    ASSERT_TRUE(box);
    s.tab->bnSite1Click(2);
    EXPECT_TRUE(s.tab->bnUploadOnSite->isEnabled());
    EXPECT_EQ(s.tab->bnUploadOnSite->text(), GetUIString(sSitePublish));

    // The publishing page as the user fills it, and while an upload runs.
    box->edFTPServer->setText(QStringLiteral("ftp.orlov-family.org"));
    box->edFTPPort->setText(QStringLiteral("21"));
    box->edFTPLogin->setText(QStringLiteral("orlov"));
    box->edFTPPassword->setText(QStringLiteral("Pa55-word"));
    box->edFTPFolder->setText(QStringLiteral("/public_html/family"));
    box->edEmailSite->setText(QStringLiteral("me@x.org"));
    s.w->resize(1400, 900);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(s.w));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_TRUE(s.w->grab().save(screenshots() + QStringLiteral("/site-publish.png")));
    box->pbWWWupload->setRange(0, 120);
    box->pbWWWupload->setValue(47);
    box->lblStatusUpload->setText(QString(GetUIString(sFtpSending)).replace(QStringLiteral("%s"), QStringLiteral("person/person_12.html")));
    for (QWidget* w : std::initializer_list<QWidget*>{box->pbWWWupload, box->lblStatusUpload, box->bnCancelUpload})
        w->show();
    s.tab->bnUploadOnSite->setEnabled(false);
    EXPECT_TRUE(test::pumpUntil([&] { return box->pbWWWupload->isVisible() && box->lblStatusUpload->isVisible(); }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_TRUE(s.w->grab().save(screenshots() + QStringLiteral("/site-publish-upload.png")));
    for (QWidget* w : std::initializer_list<QWidget*>{box->pbWWWupload, box->lblStatusUpload, box->bnCancelUpload})
        w->hide();
    s.tab->bnUploadOnSite->setEnabled(true);

    // The archive goes to the projects folder; the mail link reaches the desktop.
    const QString projects = s.env.dataDir() + QStringLiteral("My Projects");
    QDir().mkpath(projects);
    dmMain->ADOConnectionM.exec(QStringLiteral("DELETE FROM CONFIG WHERE PARAM_NAME = 'PROJ_PATH'"));
    dmMain->ADOConnectionM.exec(QStringLiteral("INSERT INTO CONFIG (PARAM_NAME, PARAM_VALUE) VALUES ('PROJ_PATH', ?)"),
                                {{{}, projects}});
    box->clock = [] { return QDateTime(QDate(2024, 2, 3), QTime(14, 5, 9)); };
    box->rbSendEmail->setChecked(true);
    QUrl opened;
    shell::setUrlOpener([&opened](const QUrl& u) {
        opened = u;
        return true;
    });
    s.tab->bnUploadOnSiteClick();
    EXPECT_FALSE(s.tab->bnUploadOnSite->isEnabled());
    box->wait();
    ASSERT_TRUE(test::pumpUntil([box] { return !box->running(); }));
    shell::setUrlOpener(nullptr);
    const QString archive = projects + QStringLiteral("/SITE_ARHIV_240203-140509.zip");
    ASSERT_TRUE(QFile::exists(archive));
    bool hasIndex = false;
    for (const zip::EntryInfo& e : zip::listEntries(archive))
        hasIndex = hasIndex || e.name == QLatin1String("index.html");
    EXPECT_TRUE(hasIndex);
    const QString link = QString::fromLatin1(opened.toEncoded());
    EXPECT_TRUE(link.startsWith(QStringLiteral("mailto:me@x.org?subject=Web%20Site%20%22A%26B%22&body=Good%20day%21%0D%0A")))
        << link.toStdString();
    EXPECT_TRUE(link.endsWith(QString::fromLatin1(QUrl::toPercentEncoding(archive)) + QStringLiteral("%0D%0A%0D%0A")))
        << link.toStdString();
    EXPECT_TRUE(s.tab->bnUploadOnSite->isEnabled());

    // A copy into the site itself is refused; elsewhere it is made and the
    // question after it can be turned off.
    box->rbSendFolder->setChecked(true);
    box->edToFolderSite->setText(QDir::toNativeSeparators(folder + QStringLiteral("/copy")));
    s.env.dialogs.answer(ui::Button::Ok);
    EXPECT_FALSE(box->run(folder));
    EXPECT_EQ(s.env.dialogs.asked().back().text, GetUIString(sSiteCopyInside));
    const QString target = s.env.dataDir() + QStringLiteral("published");
    box->edToFolderSite->setText(QDir::toNativeSeparators(target));
    siteSettings().ConfirmAfterSiteExport3 = true;
    s.env.tasks.answer(ui::Button::No, true);
    ASSERT_TRUE(box->run(folder));
    box->wait();
    ASSERT_TRUE(test::pumpUntil([box] { return !box->running(); }));
    EXPECT_TRUE(QFile::exists(target + QStringLiteral("/index.html")));
    EXPECT_FALSE(siteSettings().ConfirmAfterSiteExport3);

    // A language switch gives the tab its captions again, not the shell's.
    s.w->LocalizeCaptions();
    EXPECT_EQ(s.tab->bnOpenBrowser->text(), GetUIString(sOpenInBrowser));
    EXPECT_EQ(s.tab->bnUploadOnSite->text(), GetUIString(sSitePublish));
    EXPECT_EQ(box->rbSendFTP->text(), GetUIString(sSiteToHosting));
    mainHooks().siteTab = nullptr;
    site::setSitePublisherFactory(nullptr);
}

TEST(SiteTab, ProgressMaximumFollowsCharts)
{
    MainWindowEnv env;
    const int id = env.addProject(QStringLiteral("Counts"));
    fillProject(env.projectFile(id), 100, 40, 300, 20);
    site::installSiteTab();
    TfmMain* w = env.start();
    w->openFromRecent(id);
    w->showBackstage();
    w->backstage->setCurrentTab(Backstage::tabSite);
    auto* tab = w->findChild<site::SiteTabWidget*>();
    ASSERT_TRUE(tab);
    for (const auto& [trees, max] : {std::pair{"0000", 460}, std::pair{"1111", 860}, std::pair{"1010", 660}}) {
        tab->cbShowTrees->setValue(QLatin1String(trees));
        EXPECT_EQ(tab->progressMaximum(), max) << trees;
    }
    env.close();
    mainHooks().siteTab = nullptr;
}

TEST(SiteTab, HomePageDialog)
{
    site::TfmExportSiteSetup d;
    site::HomePageSettings before;
    before.fShowSlider = true;
    before.fBodyStandard = true;
    before.fSlides = site::defaultSlidesNow();
    d.load(before);
    d.resize(900, 520);
    d.grab().save(screenshots() + QStringLiteral("/site-home-page.png"));
    ASSERT_EQ(d.grdSliders->rowCount(), 2);

    ui::ScriptedDialogs dialogs;
    ui::setDialogProvider(&dialogs);
    // "Show" without rows: the error, the dialog stays.
    dialogs.answer(ui::Button::Yes);
    d.bnResetClick();
    EXPECT_EQ(d.grdSliders->rowCount(), 2);
    d.grdSliders->setRowCount(0);
    dialogs.answer(ui::Button::Ok);
    d.accept();
    EXPECT_EQ(d.result() .fSlides.size(), 0u);
    EXPECT_NE(d.result().fShowSlider, false);
    EXPECT_EQ(d.QDialog::result(), QDialog::Rejected);
    ASSERT_FALSE(dialogs.asked().empty());
    EXPECT_EQ(dialogs.asked().back().text, GetUIString(sSliderWarn3));

    // A link of 30 characters keeps 25.
    d.bnNewClick();
    auto* link = qobject_cast<QComboBox*>(d.grdSliders->cellWidget(0, 4));
    ASSERT_TRUE(link);
    link->setEditText(QStringLiteral("abcdefghijklmnopqrstuvwxyz1234"));
    EXPECT_EQ(d.result().fSlides.at(0).ButtonLink, QStringLiteral("abcdefghijklmnopqrstuvwxy"));
    // A custom body of blanks is refused; "Hide" with no rows is fine.
    d.rbBodyCustom->setChecked(true);
    d.edBodyText->setPlainText(QStringLiteral("   "));
    EXPECT_FALSE(d.FormCloseQuery());
    d.edBodyText->setPlainText(QStringLiteral("<p>Our story</p>"));
    d.rbSliderHide->setChecked(true);
    d.grdSliders->setRowCount(0);
    EXPECT_TRUE(d.FormCloseQuery());
    const site::HomePageSettings after = d.result();
    EXPECT_FALSE(after.fShowSlider);
    EXPECT_FALSE(after.fBodyStandard);
    EXPECT_EQ(after.fCustomBodyText, QStringLiteral("<p>Our story</p>"));
    ui::setDialogProvider(nullptr);
}

TEST(SiteTab, CancelledHomePageDialogChangesNothing)
{
    SiteWindow s;
    ASSERT_TRUE(s.tab);
    s.tab->cbTypeMainPage->setCurrentIndex(1);
    ASSERT_EQ(s.tab->home.fSlides.size(), 2u);
    const site::HomePageSettings before = s.tab->home;
    QTimer::singleShot(0, [] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<site::TfmExportSiteSetup*>(top)) {
                d->grdSliders->setRowCount(0);
                d->rbSliderHide->setChecked(true);
                d->reject();
            }
    });
    s.tab->bnSetupMainPageClick();
    EXPECT_EQ(s.tab->home.fSlides.size(), before.fSlides.size());
    EXPECT_EQ(s.tab->home.fShowSlider, before.fShowSlider);

    // Only the first slide and its indicator are active on the built page.
    ASSERT_TRUE(s.build());
    QFile f(siteSettings().mFolderSite + QStringLiteral("/index.html"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString index = QString::fromUtf8(f.readAll());
    EXPECT_EQ(index.count(QStringLiteral("class=\"active\"")), 1);
    EXPECT_EQ(index.count(QStringLiteral("<div class=\"item active\">")), 1);
    EXPECT_EQ(index.count(QStringLiteral("<div class=\"item \">")), 1);
}

// The site tab's words come from the interface language, each opening starts
// on the settings page, and "Open in browser" shows the icon of the desktop's
// default browser (a stand-in desktop here), a fixed one when none is known.
TEST(SiteTab, WordsEachOpeningAndTheBrowsersIcon)
{
    test::TempDir desk;
    const auto put = [](const QString& path, const QByteArray& text) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    put(desk.file(QStringLiteral("bin/xdg-settings")), "#!/bin/sh\necho testweb.desktop\n");
    put(desk.file(QStringLiteral("share/applications/testweb.desktop")),
        "[Desktop Entry]\nType=Application\nName=Test Web\nIcon[ru]=other\nIcon=applications-internet\n");
    const QByteArray share = QFile::encodeName(desk.file(QStringLiteral("share")));
    const test::ScopedEnv desktop({{"PATH", QFile::encodeName(desk.file(QStringLiteral("bin"))) + ':' + qgetenv("PATH")},
                                   {"XDG_DATA_DIRS", share},
                                   {"XDG_DATA_HOME", share}});
    EXPECT_EQ(shell::defaultBrowserIcon(), QStringLiteral("applications-internet"));

    const struct {
        const char* desktopFile;
        const char* icon;
    } entries[] = {
        {"[Desktop Entry]\nIcon=firefox-esr\n", "firefox-esr"},
        {"[Desktop Action new]\nIcon=wrong\n[Desktop Entry]\nName=X\n", ""},
        {"[Desktop Entry]\nIcon=../../etc/x\n", ""},
        {"[Desktop Entry]\nIcon=/no/such/picture.png\n", ""},
    };
    for (const auto& e : entries)
        EXPECT_EQ(shell::desktopEntryIcon(e.desktopFile), QLatin1String(e.icon)) << e.desktopFile;

    {
        SiteWindow s;
        ASSERT_TRUE(s.tab);
        EXPECT_TRUE(test::pumpUntil(
            [&] { return s.tab->bnOpenBrowser->property("browserIcon").toString() == QStringLiteral("applications-internet"); },
            10000));
        EXPECT_FALSE(s.tab->bnOpenBrowser->icon().isNull());
        // Nothing chosen yet: the title in the interface language.
        EXPECT_EQ(s.tab->edSiteName->text(), GetUIString(sSiteDefaultName));
        EXPECT_EQ(GetUIString(sSiteDefaultName), QStringLiteral("My family site"));
        // Each opening starts on the settings page; the stored choices stay.
        s.tab->cbCountColDoc->setCurrentIndex(3);
        s.tab->bnSite1Click(2);
        s.w->backstage->setCurrentTab(Backstage::tabInfo);
        s.w->backstage->setCurrentTab(Backstage::tabSite);
        EXPECT_EQ(s.tab->pages->currentIndex(), 0);
        EXPECT_EQ(s.tab->cbCountColDoc->currentIndex(), 3);

        // A document whose file is on another machine: the site is built
        // without it, and the message names it.
        {
            db::Connection c;
            c.open(s.env.projectFile(s.projectId));
            c.exec(QStringLiteral("INSERT INTO DOC (DOC_NAME, FILE_EXT, FILE_PATH, ALBUM_ID) VALUES ('Wedding photo', 'jpg', "
                                  "'C:/Users/someone/Pictures/wedding.jpg', 1)"));
        }
        s.env.tasks.answer(ui::Button::Ok);
        ASSERT_TRUE(s.build());
        EXPECT_TRUE(QFile::exists(siteSettings().mFolderSite + QStringLiteral("/index.html")));
        ASSERT_FALSE(s.env.tasks.askedTasks().empty());
        const ui::Task& told = s.env.tasks.askedTasks().back();
        EXPECT_EQ(told.title, GetUIString(sSiteDocsLeftOut));
        EXPECT_EQ(told.expandedText, QString(GetUIString(sSiteDocNotFound)).replace(QStringLiteral("%s"), QStringLiteral("Wedding photo")));
        ui::TaskDialogWindow shown(told, s.w);
        shown.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&shown));
        EXPECT_TRUE(shown.grab().save(screenshots() + QStringLiteral("/site-left-out.png")));
    }
    // Each language its own template name.
    const struct {
        const char* lang;
        const char* name;
    } names[] = {{"RU", "Семейный сайт"}, {"UA", "Родинний сайт"}, {"EN", "Family site"}};
    for (const auto& n : names)
        EXPECT_EQ(readSiteTemplates(test::binDir() + QLatin1Char('/'), QLatin1String(n.lang)).names,
                  QStringList{QString::fromUtf8(n.name)})
            << n.lang;
}

namespace kl::test {

// A title the user never chose follows the language, live and across a
// restart in another language; a title the user typed stays in every one.
TEST(SiteTabLanguage, TheDefaultTitleFollowsTheLanguage)
{
    SiteWindow s;
    ASSERT_TRUE(s.tab);
    ASSERT_GE(Localizer::instance().languageCount(), 2);
    const QString typed = QStringLiteral("The Orlovs of Tula");
    const QString english = QStringLiteral("My family site");
    const QString russian = QStringLiteral("Мой семейный сайт");
    const QString ukrainian = QStringLiteral("Мій родинний сайт");
    enum Act { Switch, Restart, Type };
    const struct {
        const char* what;
        Act act;
        int locale;
        QString shown;
    } steps[] = {
        {"first start in English", Switch, 1033, english},
        {"switch to Russian", Switch, 1049, russian},
        {"switch to Ukrainian", Switch, 1058, ukrainian},
        {"back to English", Switch, 1033, english},
        {"restart in English", Restart, 1033, english},
        {"switch to Russian after the restart", Switch, 1049, russian},
        {"restart in Russian", Restart, 1049, russian},
        {"switch to Ukrainian after it", Switch, 1058, ukrainian},
        {"the user types a title", Type, 1058, typed},
        {"switch to Russian keeps it", Switch, 1049, typed},
        {"restart keeps it", Restart, 1049, typed},
        {"switch to English keeps it", Switch, 1033, typed},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.act == Restart)
            s.restart(step.locale);
        else if (step.act == Type)
            s.tab->edSiteName->setText(typed);
        else
            s.language(step.locale);
        ASSERT_TRUE(s.tab);
        EXPECT_EQ(s.tab->edSiteName->text(), step.shown);
        // The title in force (the mail of the publishing page uses it).
        EXPECT_EQ(siteSettings().mSiteName, step.shown);
    }
}

// Each opening of the backstage on the site tab starts on its settings page,
// also after the preview was the last page shown; the chart kinds have the
// names of the chart menu. Looked at in three languages.
TEST(SiteTabLanguage, OpensOnTheSettingsPageInEachLanguage)
{
    SiteWindow s;
    ASSERT_TRUE(s.tab);
    s.w->resize(1400, 900);
    // On the screen, as the user has it.
    s.w->show();
    ASSERT_TRUE(test::pumpUntil([&] { return s.tab->isVisible(); }));
    const struct {
        int locale;
        const char* name;
    } languages[] = {{1033, "en"}, {1049, "ru"}, {1058, "uk"}};
    for (const auto& l : languages) {
        SCOPED_TRACE(l.name);
        s.language(l.locale);
        // The preview was shown last (as after a build), then the backstage closed.
        s.tab->bnSite1Click(1);
        ASSERT_EQ(s.tab->pages->currentIndex(), 1);
        s.w->showBackstage();
        ASSERT_NE(s.w->pcMain->currentIndex(), TfmMain::pgBackStage);
        // It opens again directly on the site tab.
        s.w->showBackstage();
        ASSERT_EQ(s.w->pcMain->currentIndex(), TfmMain::pgBackStage);
        EXPECT_EQ(s.tab->pages->currentIndex(), 0);
        EXPECT_TRUE(s.tab->bnSite[0]->isChecked());
        EXPECT_FALSE(s.tab->bnSite[1]->isChecked());
        // The templates and chart templates of the language now: a site can be built.
        EXPECT_EQ(s.tab->cbSiteTempl->count(), 1);
        EXPECT_GE(s.tab->cbSiteTempl->currentIndex(), 0);
        EXPECT_GT(s.tab->cbTempl->count(), 0);
        // The page type's items are not cut.
        const QFontMetrics fm(s.tab->cbTypeMainPage->font());
        for (int i = 0; i < s.tab->cbTypeMainPage->count(); ++i)
            EXPECT_GT(s.tab->cbTypeMainPage->width(), fm.horizontalAdvance(s.tab->cbTypeMainPage->itemText(i)) + 20)
                << s.tab->cbTypeMainPage->itemText(i).toStdString();
        // The chart kinds under the chart menu's own names.
        auto* butterfly = s.w->findChild<QAction*>(QStringLiteral("bnGraphsPersonGroup2Item5"));
        auto* fan = s.w->findChild<QAction*>(QStringLiteral("bnGraphsPersonGroup5Item4"));
        ASSERT_TRUE(butterfly && fan);
        ASSERT_EQ(s.tab->cbShowTrees->count(), 4);
        EXPECT_EQ(s.tab->cbShowTrees->item(2)->text(), butterfly->text());
        EXPECT_EQ(s.tab->cbShowTrees->item(3)->text(), fan->text());
        EXPECT_EQ(s.tab->cbShowTrees->item(2)->text(), GetUIString(sBaterfly2));
        EXPECT_EQ(s.tab->cbShowTrees->item(3)->text(), GetUIString(sPieChat2));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(s.w));
        EXPECT_TRUE(s.w->grab().save(screenshots() + QStringLiteral("/site-tab-settings-%1.png").arg(QLatin1String(l.name))));
    }
}

} // namespace kl::test
