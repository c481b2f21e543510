// A project received from someone else: names shown as plain text, no local
// file read through them, and nothing deleted outside the program's folders.
#include "MainWindowEnv.h"

#include "common/report/TfmTrace.h"
#include "common/strings/Localizer.h"
#include "database/TdmMain.h"
#include "mainwindow/PersonsModel.h"
#include "platform/core/Paths.h"
#include "platform/db/Connection.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QSettings>
#include <QStackedWidget>
#include <QTableView>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

using namespace kl;
using kl::test::MainWindowEnv;

namespace {

// A picture the test watches: its access time is set before its change time, so
// that any read of it moves the access time (even under "relatime").
struct WatchedFile {
    QString path;
    explicit WatchedFile(const QString& p)
        : path(p)
    {
        QImage img(4, 4, QImage::Format_RGB32);
        img.fill(Qt::red);
        img.save(path, "PNG");
        // Only the access time is changed: UTIME_OMIT leaves the modification time as it is and
        // makes its tv_sec irrelevant.
        struct timespec times[2];
        times[0].tv_sec = 1000000;
        times[0].tv_nsec = 0;
        times[1].tv_sec = 0;
        times[1].tv_nsec = UTIME_OMIT;
        ::utimensat(AT_FDCWD, path.toUtf8().constData(), times, 0);
    }
    // Asking for the status does not read the contents, so the check can be repeated without
    // disturbing the mark. If stat fails, st stays zeroed and the result is false, so a missing
    // file counts as read.
    bool unread() const
    {
        struct stat st {};
        ::stat(path.toUtf8().constData(), &st);
        return st.st_atim.tv_sec == 1000000;
    }
};

} // namespace

TEST(HostileData, NamesAreShownLiterallyAndReadNoFile)
{
    MainWindowEnv env;
    WatchedFile watched(env.homeDir() + QStringLiteral("watched.png"));
    // Shows that the old access time took hold; without it the later checks would prove nothing.
    ASSERT_TRUE(watched.unread());
    // The first two names carry the real path of the watched picture, so markup that was
    // interpreted would have a file to load. "%1%2%3" gets no arg() call and stays as written.
    const QStringList names = {
        QStringLiteral("<img src=\"%1\">").arg(watched.path),
        QStringLiteral("<a href=\"file://%1\">x</a>").arg(watched.path),
        QStringLiteral("<b>bold</b>"),
        QStringLiteral("%1%2%3"),
        QStringLiteral("a\"b"),
        QStringLiteral("Иван \"Грозный\" «Васильевич»"),
    };
    const int id = env.addProject(QStringLiteral("Received"), {}, 1);
    TfmMain* w = env.start();
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        {
            db::Connection c;
            c.open(env.projectFile(id));
            // With no WHERE clause each person gets the name, so row 0 shows it whatever the sort
            // order. The inner scope ends the connection before the program opens the project.
            c.exec(QStringLiteral("UPDATE PERS SET DISPLAY_NAME = ?"), {{{}, name}});
        }
        w->openFromRecent(id);
        ASSERT_EQ(w->fProjectID, id);
        w->grdPers->setCurrentIndex(w->persModel->index(0, 0));
        // text() returns the string as set, even if it is drawn as markup, so the format is
        // checked as well.
        EXPECT_EQ(w->lblHeader2->text(), name);
        EXPECT_EQ(w->lblHeader2->textFormat(), Qt::PlainText);
        EXPECT_FALSE(w->lblHeader2->openExternalLinks());
        // Rendering the window makes the label paint, which is when an image named in markup would
        // be loaded.
        w->grab();
        EXPECT_TRUE(watched.unread());

        // The error report quotes a message that may hold data.
        TfmTrace report;
        report.setMessage(QStringLiteral("Cannot save ") + name);
        EXPECT_EQ(report.lblCaption2->textFormat(), Qt::PlainText);
        EXPECT_EQ(report.lblCaption2->text(), QStringLiteral("Cannot save ") + name);
        report.grab();
        EXPECT_TRUE(watched.unread());
    }
}

TEST(HostileData, CloseNeverDeletesThroughAnOutputLink)
{
    MainWindowEnv env;
    const QString target = env.homeDir() + QStringLiteral("precious/");
    QDir().mkpath(target);
    QFile f(target + QStringLiteral("letter.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("keep me");
    f.close();
    TfmMain* w = env.start();
    ASSERT_TRUE(w);
    const QString output = kl::dataDir() + QStringLiteral("output");
    // QFile::link does not replace an existing entry, so the folder has to go before the link can
    // take its name.
    QDir(output).removeRecursively();
    ASSERT_TRUE(QFile::link(QDir(target).absolutePath(), output));
    env.close();
    EXPECT_TRUE(QFile::exists(target + QStringLiteral("letter.txt")));
    // isSymLink looks at the link itself, so this shows that closing left it in place too.
    EXPECT_TRUE(QFileInfo(output).isSymLink());
}

TEST(HostileData, TranslationWithOtherPlaceholdersLeavesTheOpenWorking)
{
    MainWindowEnv env;
    {
        QFile f(env.programDir() + QStringLiteral("KLLang.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[1049]\r\nsProjectDescr=\"%d\"\r\nsWarnOpenProject=\"%d%d%999999999s\"\r\n").toUtf8());
    }
    {
        // The inner scope matters: the QSettings destructor writes the value to the file before
        // start() runs.
        QSettings s(env.registryFile(), QSettings::IniFormat);
        s.setValue(QStringLiteral("SOFTWARE/KL/fmMain/LanguageIndex"), 1);
    }
    const int id = env.addProject(QStringLiteral("Described"), QStringLiteral("notes %1%2"), 2);
    TfmMain* w = env.start();
    EXPECT_NO_THROW(w->openFromRecent(id));
    EXPECT_EQ(w->fProjectID, id);
    // The description's own "%1%2" must come through unexpanded, after the English label rather
    // than the "%d" from the language file.
    EXPECT_TRUE(w->bvgcRecentProjectsGroup1->item(0)->data(Qt::UserRole + 1).toString().endsWith(
        QStringLiteral("Description: notes %1%2")));
    env.close();
    // The Localizer instance outlives env, so the language is reset to keep it from carrying over
    // into later tests.
    Localizer::instance().setLanguageIndex(-1);
}
