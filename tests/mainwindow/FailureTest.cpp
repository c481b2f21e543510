// Uncaught exceptions and a close whose settings cannot be written.
#include "MainWindowEnv.h"

#include "common/report/TfmTrace.h"
#include "common/utils/OutputFolder.h"
#include "platform/core/Error.h"
#include "platform/db/Connection.h"
#include "platform/core/Paths.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLockFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace kl;
using kl::test::MainWindowEnv;

namespace {

// A command whose slot fails deep inside.
[[gnu::noinline]] void raiseFromCommandBody(int depth)
{
    if (depth == 0)
        throw std::runtime_error("Command failed: disk full");
    raiseFromCommandBody(depth - 1);
}

struct SeenReport {
    int count = 0;
    QString message;
    QString trace;
};

// Answers every error report with Cancel, remembering what it showed. With
// `throwWhileShown` a timer slot fails while the first report is up.
void cancelReports(SeenReport& seen, bool throwWhileShown = false)
{
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [timer, &seen, throwWhileShown] {
        auto* report = qobject_cast<TfmTrace*>(QApplication::activeModalWidget());
        if (!report)
            return;
        if (!report->property("seen").toBool()) {
            report->setProperty("seen", true);
            ++seen.count;
            seen.message = report->message();
            seen.trace = report->traceLines().join(QLatin1Char('\n'));
            if (throwWhileShown)
                throw std::runtime_error("Second failure while the report is up");
            return;
        }
        report->reject();
        timer->deleteLater();
    });
    timer->start(10);
}

} // namespace

TEST(ExceptionHandler, ReportsOnceAndTheLoopGoesOn)
{
    MainWindowEnv env;
    TfmMain* w = env.start();
    auto* button = new QPushButton(w);
    int clicks = 0;
    bool failNext = true;
    QObject::connect(button, &QPushButton::clicked, [&] {
        ++clicks;
        if (failNext)
            raiseFromCommandBody(3);
    });
    button->show();
    SeenReport seen;
    // A second failure while the report is up must not open another report.
    cancelReports(seen, true);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(seen.count, 1);
    EXPECT_EQ(seen.message, QStringLiteral("Command failed: disk full"));
    EXPECT_TRUE(seen.trace.contains(QStringLiteral("raiseFromCommandBody"))) << seen.trace.toStdString();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(w->isVisible());
    failNext = false;
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(seen.count, 1);
}

TEST(Close, UnwritableSettingsReportOnceAndStillClose)
{
    MainWindowEnv env;
    const int id = env.addProject(QStringLiteral("Counted"), {}, 4);
    {
        db::Connection m;
        m.open(env.masterPath());
        m.exec(QStringLiteral("UPDATE PROJ SET PERS_COUNT = 0 WHERE PROJ_ID = ?"), {{{}, id}});
    }
    TfmMain* w = env.start();
    w->openFromRecent(id);
    // This program's chart folder goes at exit; a folder of another running program stays.
    const QString own = kl::outputRunFolder();
    QLockFile other(kl::dataDir() + QStringLiteral("output/run-other.lock"));
    ASSERT_TRUE(other.tryLock(0));
    QDir().mkpath(kl::dataDir() + QStringLiteral("output/run-other/tab1"));
    // The settings file's place is taken by a folder: every write fails.
    QFile::remove(env.registryFile());
    QDir().mkpath(env.registryFile());
    SeenReport seen;
    cancelReports(seen);
    QPointer<TfmMain> alive(w);
    w->close();
    kl::test::waitFor([&] { return alive.isNull(); });
    EXPECT_EQ(seen.count, 1);
    EXPECT_TRUE(alive.isNull());
    EXPECT_FALSE(QDir(own).exists());
    EXPECT_TRUE(QDir(kl::dataDir() + QStringLiteral("output/run-other/tab1")).exists());
    db::Connection m;
    m.open(env.masterPath());
    EXPECT_EQ(m.scalar(QStringLiteral("SELECT PERS_COUNT FROM PROJ WHERE PROJ_ID = ?"), {{{}, id}}).toInt(), 4);
    QDir(env.registryFile()).removeRecursively();
}
