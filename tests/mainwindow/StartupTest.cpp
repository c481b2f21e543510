// Program start, first start defaults, settings round trips and the screen profile.
#include "MainWindowEnv.h"

#include "mainwindow/MainLayout.h"
#include "mainwindow/Program.h"
#include "platform/db/Connection.h"
#include "platform/core/Paths.h"
#include "platform/ui/SideBar.h"
#include "support/Wait.h"

#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSettings>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <vector>

#include <sys/types.h>

using namespace kl;
using kl::test::MainWindowEnv;

namespace {

// Starts the program in a test environment and checks what it shows, what it writes and how it
// ends. Tests of the whole run call runProgram(), which returns when the program has ended, so
// they queue dialog answers or start a timer beforehand. The others use env.start() and
// env.close(): settings are put into the settings file before the start and read back after the
// close, which writes them. File digests show whether a database was copied exactly or a folder
// left untouched.
QByteArray digest(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Read and write for the owner, nothing for anyone else.
bool ownerOnly(const QString& path)
{
    const QFileDevice::Permissions p = QFile::permissions(path);
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // The owner's execute right is not looked at: mode 0600 passes, while 0640 fails because the
    // group can read.
    return (p & others) == 0 && (p & QFileDevice::ReadOwner) && (p & QFileDevice::WriteOwner);
}

// These paths are for env.reg(), which takes backslashes. Tests that write the file directly
// through QSettings spell the same keys with forward slashes, its own group separator.
const QString kMain = QStringLiteral("SOFTWARE\\KL\\fmMain");
const QString kSetup = QStringLiteral("SOFTWARE\\KL\\fmSetup");

} // namespace

TEST(ProgramStart, MissingMasterDatabaseStopsWithOneMessage)
{
    MainWindowEnv env(false);
    // The answer is queued before the run because the message is raised inside runProgram(), where
    // the test cannot step in.
    env.dialogs.answer(ui::Button::Ok);
    char arg0[] = "kinloom";
    // As for main(), the argument list ends with a null pointer that is not counted in argc.
    char* argv[] = {arg0, nullptr};
    EXPECT_EQ(runProgram(1, argv), 1);
    ASSERT_EQ(env.dialogs.asked().size(), 1u);
    EXPECT_EQ(env.dialogs.asked()[0].text,
              QStringLiteral("Ошибка запуска. Не найден файл базы данных ") + env.dataDir() + QStringLiteral("KL.kldb"));
    EXPECT_EQ(env.dialogs.asked()[0].buttons, static_cast<int>(ui::Button::Ok));
    // The start must stop before a main window exists, and no other top-level widget may be left
    // on screen.
    EXPECT_EQ(fmMain, nullptr);
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
}

TEST(ProgramStart, ReadOnlyDataFolderStopsWithAMessageNamingIt)
{
    struct Case {
        const char* name;
        bool withFiles;
    };
    // The first case has a project and a settings file in place, the second has neither, so the
    // program can fail neither on rewriting files nor on creating them without the same message.
    for (const Case& c : {Case{"with its files", true}, Case{"empty", false}}) {
        SCOPED_TRACE(c.name);
        MainWindowEnv env;
        if (c.withFiles) {
            env.addProject(QStringLiteral("Kept"), {}, 2);
            QSettings s(env.registryFile(), QSettings::IniFormat);
            s.setValue(QStringLiteral("SOFTWARE/KL/fmMain/LanguageIndex"), 0);
        }
        const QDir data(env.dataDir());
        QStringList before;
        // Each entry joins a file's name with its digest, so an added, removed, renamed or changed
        // file makes the two lists differ.
        for (const QFileInfo& fi : data.entryInfoList(QDir::Files | QDir::NoDotAndDotDot))
            before << fi.fileName() + QLatin1Char(' ') + QString::fromLatin1(digest(fi.filePath()).toHex());
        // Without the write right no file can be created in or removed from the folder, while read
        // and execute still let it be listed and its files opened.
        QFile::setPermissions(env.dataDir(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        env.dialogs.answer(ui::Button::Ok);
        char arg0[] = "kinloom";
        char* argv[] = {arg0, nullptr};
        EXPECT_EQ(runProgram(1, argv), 1);
        // The right is given back before the first ASSERT, which would leave the test at once and
        // leave a folder that cannot be cleared.
        QFile::setPermissions(env.dataDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        ASSERT_EQ(env.dialogs.asked().size(), 1u);
        EXPECT_EQ(env.dialogs.asked()[0].text,
                  QStringLiteral("The data folder ") + env.dataDir() + QStringLiteral(" cannot be written. Kinloom cannot start."));
        EXPECT_EQ(env.dialogs.asked()[0].icon, ui::Icon::Error);
        EXPECT_EQ(fmMain, nullptr);
        QStringList after;
        for (const QFileInfo& fi : data.entryInfoList(QDir::Files | QDir::NoDotAndDotDot))
            after << fi.fileName() + QLatin1Char(' ') + QString::fromLatin1(digest(fi.filePath()).toHex());
        // A refused start must leave no trace, not even a new file beside the old ones.
        EXPECT_EQ(after, before);
    }
}

TEST(ProgramStart, CopiesThePristineMasterAndShowsTheStartPage)
{
    MainWindowEnv env;
    {
        // Not a first start: nothing writes into the master database.
        QSettings s(env.registryFile(), QSettings::IniFormat);
        s.setValue(QStringLiteral("SOFTWARE/KL/fmMain/LanguageIndex"), 0);
    }
    // Stands for "not seen yet"; once a page has been recorded, it also keeps the timer from
    // acting again.
    int page = -1;
    QString title;
    QTimer poll;
    // runProgram() does not return while the window is open, so the window is examined from a
    // timer that fires inside the program's event loop. Closing the window there is what lets the
    // call below return.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The window can exist before the start is complete, so page and title are read only after
        // startupDone().
        if (!fmMain || !fmMain->startupDone() || page != -1)
            return;
        page = fmMain->pcMain->currentIndex();
        title = fmMain->windowTitle();
        fmMain->close();
    });
    poll.start(20);
    char arg0[] = "kinloom";
    char* argv[] = {arg0, nullptr};
    EXPECT_EQ(runProgram(1, argv), 0);
    EXPECT_EQ(page, TfmMain::pgStart);
    EXPECT_EQ(title, QStringLiteral("Kinloom"));
    EXPECT_TRUE(QFile::exists(env.masterPath()));
}

// A logout or `kill` sends SIGTERM or SIGHUP: the program closes as its
// window's close does (settings written, the project closed) and exits with
// status 0; a second signal while it closes ends it at once. Run in a child
// process of the test, which tells when its window is up.
TEST(ProgramStart, ASignalClosesTheProgramAsItsWindowDoes)
{
    // This test plays two roles. With the variable set it is the child, which runs the program
    // until a signal ends it; without it, it is the parent, which starts the child and sends the
    // signals. The variable's value is the path of the file that the child creates when it is
    // ready.
    const QString childReady = qEnvironmentVariable("KL_TEST_SIGNAL_READY");
    if (!childReady.isEmpty()) {
        MainWindowEnv env;
        const int id = env.addProject(QStringLiteral("Signals"));
        QTimer poll;
        bool told = false;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!fmMain || !fmMain->startupDone() || told)
                return;
            fmMain->openFromRecent(id);
            told = true;
            // Created after the project is opened, so that the signal meets a program with a
            // project to close.
            QFile ready(childReady);
            ready.open(QIODevice::WriteOnly);
        });
        poll.start(20);
        char arg0[] = "kinloom";
        char* argv[] = {arg0, nullptr};
        EXPECT_EQ(runProgram(1, argv), 0);
        // The close's settings were written, and the project closed: its
        // last connection folded the log into the file.
        QSettings s(env.registryFile(), QSettings::IniFormat);
        EXPECT_EQ(s.value(QStringLiteral("SOFTWARE/KL/fmMain/klFilePath")).toString(), programDir());
        EXPECT_FALSE(QFile::exists(env.projectFile(id) + QStringLiteral("-wal")));
        // Without this return the child would go on to start children of its own.
        return;
    }
    struct Case {
        const char* what;
        std::vector<int> sent;
        bool closes; // closed as the window does, status 0; else ended at once
    };
    // The third case sends its second signal with no wait after the first, and expects an
    // immediate end instead of an orderly close.
    const Case cases[] = {{"SIGTERM", {SIGTERM}, true}, {"SIGHUP", {SIGHUP}, true}, {"SIGTERM then SIGHUP", {SIGTERM, SIGHUP}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        const QString ready = folder.filePath(QStringLiteral("ready"));
        QProcess child;
        QProcessEnvironment childEnv = QProcessEnvironment::systemEnvironment();
        childEnv.insert(QStringLiteral("KL_TEST_SIGNAL_READY"), ready);
        child.setProcessEnvironment(childEnv);
        // Joins error output to standard output, so that the messages below show everything the
        // child wrote.
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=ProgramStart.ASignalClosesTheProgramAsItsWindowDoes")});
        ASSERT_TRUE(child.waitForStarted(kl::test::kWaitMs));
        // The wait also ends when the child stops early; the state check that follows then fails
        // at once and prints its output, instead of using up the whole time limit.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(ready) || child.state() == QProcess::NotRunning; },
                                    kl::test::kWaitMs * 2));
        ASSERT_EQ(child.state(), QProcess::Running) << child.readAll().toStdString();
        for (int signal : c.sent)
            ::kill(static_cast<pid_t>(child.processId()), signal);
        ASSERT_TRUE(child.waitForFinished(kl::test::kWaitMs * 2));
        const QByteArray out = child.readAll();
        // Both ways of ending must be an exit with a status. A child killed by the signal's
        // default action would be reported as a crash.
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << out.toStdString();
        if (c.closes) {
            EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
            // Status 0 alone could also come from a run in which the filter matched nothing. This
            // line shows that the child's one test ran and that its checks after runProgram()
            // held.
            EXPECT_TRUE(out.contains("[  PASSED  ] 1 test.")) << out.toStdString();
        } else {
            // An immediate end reports 128 plus the signal number, 129 for SIGHUP or 143 for
            // SIGTERM. Either is accepted, since signals sent so close together may be handled in
            // either order.
            EXPECT_TRUE(child.exitCode() == 128 + SIGHUP || child.exitCode() == 128 + SIGTERM) << child.exitCode();
        }
    }
}

TEST(ProgramStart, MasterDatabaseIsAByteCopyOfThePristineOne)
{
    MainWindowEnv env;
    EXPECT_EQ(ensureMasterDatabase(), env.masterPath());
    EXPECT_EQ(digest(env.masterPath()), digest(env.programDir() + QStringLiteral("KL.kldb")));
    // An existing master database is kept as it is.
    QFile::remove(env.programDir() + QStringLiteral("KL.kldb"));
    // The source file is gone by now, so the path cannot come from a second copy.
    EXPECT_EQ(ensureMasterDatabase(), env.masterPath());
}

TEST(FirstStart, DefaultsAreWrittenAtClose)
{
    MainWindowEnv env;
    TfmMain* w = env.start();
    EXPECT_EQ(w->pcMain->currentIndex(), TfmMain::pgStart);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Kinloom"));
    EXPECT_EQ(w->statusPanels[2]->text(), QStringLiteral("Version 1.16.0.0"));
    EXPECT_EQ(w->cbLang->currentIndex(), 0);
    // The first start asks for a new project once. The counter is checked again after the second
    // start, where it must still be 1.
    EXPECT_EQ(env.newProjectCalls, 1);
    EXPECT_EQ(w->localizeRuns(), 1);
    // The first start has to create this folder and also record it in the master database, so both
    // are checked.
    const QString projects = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
        + QStringLiteral("/KLProjects");
    EXPECT_TRUE(QFileInfo(projects).isDir());
    {
        db::Connection m;
        m.open(env.masterPath());
        EXPECT_EQ(m.scalar(QStringLiteral("SELECT PARAM_VALUE FROM CONFIG WHERE PARAM_NAME = 'PROJ_PATH'")).toString(),
                  projects);
    }
    env.close();

    struct Expect {
        const char* key;
        const char* name;
        QVariant value;
    };
    // These are the defaults with no particular screen height set; the screen profile test below
    // covers those that vary with the monitor.
    const Expect expected[] = {
        {"fmMain", "mFontMain_Name", QStringLiteral("Tahoma")}, {"fmMain", "mFontMain_Size", 10},
        {"fmMain", "TabStyle", 1},        {"fmMain", "JpegQuality", 80},     {"fmMain", "FatherAgeMin", 10},
        {"fmMain", "MotherAgeMin", 10},   {"fmMain", "FatherAgeMax", 120},   {"fmMain", "MotherAgeMax", 120},
        {"fmMain", "TypeMaps", 1},        {"fmMain", "PortNo", 4444},        {"fmMain", "WordWrap", 1},
        {"fmMain", "fProjectID", -1},     {"fmMain", "LanguageIndex", 0},    {"fmMain", "ShowHeader", 1},
        {"fmMain", "SmallIcons", 0},      {"fmMain", "mSiteName", QStringLiteral("Мой семейный сайт")},
        {"fmMain", "mListSectionPers", QStringLiteral("11111")}, {"fmMain", "ConfirmArch", 1},
        {"fmMain", "dxNavBar.Width", 200}, {"fmMain", "pcMain.ActivePageIndex", 0},
        {"fmSetup", "LineType", 0},       {"fmSetup", "LineThick", 2},       {"fmSetup", "LineColorAuto", 0},
        {"fmSetup", "LineColor", 255},    {"fmSetup", "ShowCaption", 1},
    };
    for (const Expect& e : expected) {
        const QVariant v = env.reg(QStringLiteral("SOFTWARE\\KL\\") + QLatin1String(e.key), QLatin1String(e.name));
        // Compared as text, since a value read back from an INI file may be a string: 10 and "10"
        // must count as equal.
        EXPECT_EQ(v.toString(), e.value.toString()) << e.name;
    }
    EXPECT_EQ(env.reg(kMain, QStringLiteral("klFilePath")).toString(), env.programDir());
    // File names are joined straight onto this folder, as in programDir() + "KL.kldb", so the
    // closing slash has to be kept.
    EXPECT_TRUE(env.reg(kMain, QStringLiteral("klFilePath")).toString().endsWith(QLatin1Char('/')));
    EXPECT_TRUE(ownerOnly(env.registryFile()));

    // The next start is not a first start.
    TfmMain* again = env.start();
    EXPECT_TRUE(again->fHadSettings);
    EXPECT_EQ(env.newProjectCalls, 1);
}

TEST(Settings, NonDefaultValuesSurviveARestart)
{
    MainWindowEnv env;
    struct Case {
        const char* name;
        QVariant value;
    };
    // The values differ from the defaults, for example 55 against 80 for JpegQuality, so a setting
    // that was silently reset would show. The first one contains = and ;, which have a meaning of
    // their own in an INI file and must come back unchanged.
    const Case cases[] = {
        {"mFTPPassword", QStringLiteral("s3cr=t;pass")}, {"mFontMain_Name", QStringLiteral("DejaVu Sans")},
        {"mFontMain_Size", 13},  {"TabStyle", 2},     {"JpegQuality", 55},    {"WordWrap", 0},
        {"ShowHeader", 0},       {"FatherAgeMin", 14}, {"MotherAgeMax", 61},  {"TypeMaps", 2},
        {"PortNo", 5050},        {"mShowTrees", QStringLiteral("1010")},      {"lcPers_Height", 333},
        {"lcPers_Align", 2},     {"ConfirmArch", 0},  {"mFTPPort", QStringLiteral("2121")},
    };
    {
        QSettings s(env.registryFile(), QSettings::IniFormat);
        for (const Case& c : cases)
            s.setValue(QStringLiteral("SOFTWARE/KL/fmMain/") + QLatin1String(c.name), c.value);
    }
    TfmMain* w = env.start();
    EXPECT_EQ(w->settings.mFTPPassword, QStringLiteral("s3cr=t;pass"));
    EXPECT_EQ(w->settings.mFontMain_Size, 13);
    EXPECT_EQ(w->font().pointSize(), 13);
    EXPECT_FALSE(w->settings.WordWrap);
    env.close();
    // A second start and close sends the values through reading and writing once more, which would
    // reveal a change that builds up with each round.
    env.start();
    env.close();
    for (const Case& c : cases)
        EXPECT_EQ(env.reg(kMain, QLatin1String(c.name)).toString(), c.value.toString()) << c.name;
    // The file now holds a password, so the program's rewriting must not open it to other users.
    EXPECT_TRUE(ownerOnly(env.registryFile()));
}

TEST(ScreenProfile, ByMonitorHeight)
{
    // The values sit on both sides of each limit: up to 768 is SMALL, 769 to 1080 MEDIUM and 1081
    // to 1440 BIG. From 1441 on it is MEDIUM again, and an unknown height gives an empty profile.
    const std::pair<std::optional<int>, const char*> cases[] = {
        {768, "SMALL"}, {769, "MEDIUM"}, {1080, "MEDIUM"}, {1081, "BIG"},
        {1440, "BIG"},  {1441, "MEDIUM"}, {std::nullopt, ""},
    };
    for (const auto& [h, profile] : cases)
        EXPECT_EQ(screenProfile(h), QLatin1String(profile)) << (h ? *h : -1);
}

TEST(ScreenProfile, FirstStartDefaultsByScreen)
{
    struct Case {
        int height;
        QVariant navWidth, tabStyle, showHeader, smallIcons;
    };
    // One height for each profile: 1440 is BIG, 768 is SMALL, and 1600 lies above the BIG range
    // and so gets the MEDIUM defaults.
    const Case cases[] = {
        {1440, 235, 0, 1, 0},
        {768, 170, 2, 0, 1},
        {1600, 200, 1, 1, 0},
    };
    for (const Case& c : cases) {
        MainWindowEnv env;
        // Must be set before start(), which chooses the first start defaults.
        env.screenHeight = c.height;
        // The side bar is never narrower than its captions with their counts.
        const int least = env.start()->dxNavBar->minimumWidth();
        env.close();
        // The larger of the two widths is expected. If the captions needed 210, the 768 case would
        // expect 210 and not 170, while the 1440 case would keep 235.
        EXPECT_EQ(env.reg(kMain, QStringLiteral("dxNavBar.Width")).toInt(), std::max(c.navWidth.toInt(), least)) << c.height;
        EXPECT_EQ(env.reg(kMain, QStringLiteral("TabStyle")), c.tabStyle) << c.height;
        EXPECT_EQ(env.reg(kMain, QStringLiteral("ShowHeader")), c.showHeader) << c.height;
        EXPECT_EQ(env.reg(kMain, QStringLiteral("SmallIcons")), c.smallIcons) << c.height;
    }
}

TEST(Settings, OutOfRangeValuesReadAsDefaultsAndAreWrittenBackCorrected)
{
    MainWindowEnv env;
    struct Stored {
        const char* key;
        const char* name;
        int stored;
        int expected;
    };
    // A value out of range is replaced by the setting's default, not moved to the nearest limit: a
    // font size of 500 becomes 10, not 48. TabStyle 2 is within range and must be left alone.
    const Stored values[] = {
        {"fmMain", "mFontMain_Size", 500, 10},  {"fmMain", "JpegQuality", 900, 80},
        {"fmMain", "pcPlaceObjWidth", -40, 300}, {"fmMain", "dxNavBar.Width", -300, 200},
        {"fmMain", "PortNo", 0, 4444},          {"fmMain", "FatherAgeMin", -1, 10},
        {"fmMain", "MotherAgeMax", 100000, 120}, {"fmMain", "TabStyle", 2, 2},
        {"fmMain", "mFontMain_Size", 500, 10},  {"fmSetup", "LineThick", 0, 2},
        {"fmSetup", "LineColor", -1, 255},      {"fmMain", "pcMain.ActivePageIndex", 99, 0},
    };
    {
        QSettings s(env.registryFile(), QSettings::IniFormat);
        for (const Stored& v : values)
            s.setValue(QStringLiteral("SOFTWARE/KL/%1/%2").arg(QLatin1String(v.key), QLatin1String(v.name)), v.stored);
        // With a language already stored this is not a first start, so the defaults seen below
        // come from correcting the values.
        s.setValue(QStringLiteral("SOFTWARE/KL/fmMain/LanguageIndex"), 0);
    }
    TfmMain* w = env.start();
    EXPECT_EQ(w->settings.mFontMain_Size, 10);
    EXPECT_EQ(w->settings.JpegQuality, 80);
    EXPECT_EQ(w->font().pointSize(), 10);
    env.close();
    for (const Stored& v : values) {
        SCOPED_TRACE(v.name);
        // Read after the close, so this checks the corrected number in the file and not just the
        // one in memory.
        EXPECT_EQ(env.reg(QStringLiteral("SOFTWARE\\KL\\") + QLatin1String(v.key), QLatin1String(v.name)).toInt(),
                  v.expected);
    }
}

TEST(Settings, RangesKeepTheirEdges)
{
    struct Edge {
        const char* name;
        int min;
        int max;
        int def;
    };
    // Both limits belong to the range. For JpegQuality, 1 and 100 are kept, while 0 and 101 both
    // give 80.
    const Edge edges[] = {
        {"mFontMain_Size", 6, 48, 10}, {"JpegQuality", 1, 100, 80}, {"PortNo", 1, 65535, 4444},
        {"FatherAgeMin", 0, 150, 10},  {"TypeMaps", 0, 2, 1},       {"lcPersInfo_Height", 0, 4000, 300},
    };
    for (const Edge& e : edges) {
        SCOPED_TRACE(e.name);
        const QString name = QLatin1String(e.name);
        EXPECT_EQ(boundedSetting(name, e.min, e.def), e.min);
        EXPECT_EQ(boundedSetting(name, e.max, e.def), e.max);
        EXPECT_EQ(boundedSetting(name, e.min - 1, e.def), e.def);
        EXPECT_EQ(boundedSetting(name, e.max + 1, e.def), e.def);
    }
    // Texts and values without a range pass unchanged.
    EXPECT_EQ(boundedSetting(QStringLiteral("fProjectID"), -1, 5), -1);
}

TEST(Settings, DamagedSettingsFileStartsWithDefaultsAndIsWrittenAnew)
{
    MainWindowEnv env;
    {
        QFile f(env.registryFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray noise;
        // The noise is the same in every run. As 131 is odd, 256 steps go through all byte values,
        // line breaks and zero included; the first three are 7, 138 and 13.
        for (int i = 0; i < 3000; ++i)
            noise.append(static_cast<char>((i * 131 + 7) % 256));
        // Two readable lines come before the noise: one value is no number and the other is far
        // too large. QSettings reads the backslashes in these keys as group separators, so they
        // name the same settings as the paths with slashes.
        f.write("[SOFTWARE]\nKL\\fmMain\\mFontMain_Size=abc\nKL\\fmMain\\JpegQuality=9e99\n");
        f.write(noise);
    }
    TfmMain* w = env.start();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->settings.mFontMain_Size, 10);
    EXPECT_EQ(w->settings.JpegQuality, 80);
    env.close();
    // After the close the file must hold usable numbers again in place of the damaged ones.
    EXPECT_EQ(env.reg(kMain, QStringLiteral("mFontMain_Size")).toInt(), 10);
    EXPECT_EQ(env.reg(kMain, QStringLiteral("JpegQuality")).toInt(), 80);
}
