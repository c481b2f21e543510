/*
 * Sets up and tears down the surroundings of a main window test: folders, environment variables,
 * the Registry file and the window's hooks. Much of this is process-wide state, so one environment
 * should live at a time and its destructor puts the state back. Tests add projects by writing to
 * the database files directly, then start() creates the data module and the window, and close()
 * waits until the window is destroyed. Both waits go through waitFor, which runs events on the
 * test's own thread.
 */
#include "MainWindowEnv.h"

#include "database/TdmMain.h"
#include "mainwindow/MainHooks.h"
#include "platform/core/Paths.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/settings/Registry.h"
#include "support/ProjectFixture.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QSettings>

#include <gtest/gtest.h>

#include <stdexcept>

namespace kl::test {

void runQueued()
{
    // A handler run in one round may post more events, so three rounds are made; a longer chain
    // can still leave work queued.
    for (int i = 0; i < 3; ++i) {
        QApplication::sendPostedEvents();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
}

bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    // The condition is tested before the clock, so one that already holds returns true without
    // running an event.
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents can leave deleteLater requests pending when called outside a running event
        // loop, so they are delivered here. Otherwise an object released that way would never go
        // away during the wait.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

MainWindowEnv::MainWindowEnv(bool pristineMaster)
{
    QDir().mkpath(programDir());
    QDir().mkpath(dataDir());
    QDir().mkpath(homeDir());
    ScopedEnv::Values values = ScopedEnv::home(homeDir());
    values.emplace_back("KINLOOM_DATA_DIR", dataDir().toUtf8());
    env_.emplace(std::move(values));
    kl::setProgramDir(programDir());
    Registry::setFileName(registryFile());
    if (pristineMaster) {
        makeMaster(programDir());
        // The language templates stand beside the program.
        makeProject(programDir(), QStringLiteral("ru"), QStringLiteral("KL_RU.kldb"));
        makeProject(programDir(), QStringLiteral("en"), QStringLiteral("KL_EN.kldb"));
    }
    // The hooks read the members at each call, so a test can change them after construction. They
    // capture this, so the destructor must replace them.
    mainHooks().screenHeight = [this] { return screenHeight; };
    mainHooks().systemLocaleId = [this] { return systemLocale; };
    mainHooks().newProject = [this] { ++newProjectCalls; };
    tasks.answerUnexpected(ui::Button::No);
}

MainWindowEnv::~MainWindowEnv()
{
    // The window must end before the data module it works with. A failure is only recorded here,
    // because an exception leaving a destructor would terminate the test program.
    if (window_ && !closeWindow())
        ADD_FAILURE() << "the main window did not end within " << kWaitMs / 1000 << " s of its close";
    dm_.reset();
    mainHooks().screenHeight = {};
    mainHooks().systemLocaleId = [] { return 1033; };
    mainHooks().newProject = {};
    kl::setProgramDir({});
    Registry::setFileName({});
    env_.reset();
}

int MainWindowEnv::addProject(const QString& name, const QString& notes, int persons, bool example)
{
    if (!QFile::exists(masterPath()))
        makeMaster(dataDir());
    db::Connection m;
    m.open(masterPath());
    // An empty table gives 1, and a highest PROJ_ID of 3 gives 4 and the file p4.kldb.
    const int next = m.scalar(QStringLiteral("SELECT COALESCE(MAX(PROJ_ID), 0) + 1 FROM PROJ")).toInt();
    const QString file = QStringLiteral("p%1.kldb").arg(next);
    const QString folder = example ? programDir() : dataDir();
    makeProject(folder, QStringLiteral("en"), file);
    if (persons > 0)
        addPersons(folder + file, persons);
    // An example project is stored by its bare file name and others by full path; projectFile()
    // relies on this difference.
    m.exec(QStringLiteral("INSERT INTO PROJ (PROJ_ID, PROJ_NAME, FILE_NAME, DOC_PATH, NOTES, LANG_ID, IS_EXAMPLE, "
                          "GROUP_ID, PERS_COUNT, CREATE_DATE) VALUES (?, ?, ?, ?, ?, 2, ?, 0, ?, ?)"),
           {{{}, next}, {{}, name}, {{}, example ? file : folder + file}, {{}, QString()}, {{}, notes},
            {{}, example ? 1 : 0}, {{}, persons}, {{}, QStringLiteral("2024-03-07T10:00:00")}});
    return next;
}

QString MainWindowEnv::projectFile(int projectId) const
{
    db::Connection m;
    m.open(masterPath());
    const QVariant example =
        m.scalar(QStringLiteral("SELECT IS_EXAMPLE FROM PROJ WHERE PROJ_ID = ?"), {{{}, projectId}});
    const QString file =
        m.scalar(QStringLiteral("SELECT FILE_NAME FROM PROJ WHERE PROJ_ID = ?"), {{{}, projectId}}).toString();
    return example.toInt() ? programDir() + file : file;
}

int MainWindowEnv::addPersons(const QString& projectFile, int count, const QString& prefix, bool photoEveryTenth)
{
    db::Connection c;
    c.open(projectFile);
    db::Transaction t(c);
    QByteArray photo;
    // The picture is encoded once and its bytes are bound for every tenth person: with 25 persons,
    // numbers 10 and 20 get it and the others a null.
    if (photoEveryTenth) {
        QImage img(120, 160, QImage::Format_RGB32);
        img.fill(QColor(90, 120, 160));
        QBuffer buf(&photo);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "JPG", 80);
    }
    auto ins = c.prepare(QStringLiteral("INSERT INTO PERS (SEX, DISPLAY_NAME, SURN, GIVN, IS_LIFE, IMAGE_FOTO) "
                                        "VALUES (?, ?, ?, ?, 1, ?)"));
    // Stays 0 when count is 0, as no row is inserted.
    int first = 0;
    for (int i = 1; i <= count; ++i) {
        ins->reset();
        ins->bind(1, i % 2 ? QStringLiteral("M") : QStringLiteral("F"));
        ins->bind(2, QStringLiteral("%1 %2").arg(prefix).arg(i));
        ins->bind(3, prefix);
        ins->bind(4, QString::number(i));
        ins->bind(5, photoEveryTenth && i % 10 == 0 ? QVariant(photo) : QVariant());
        ins->execute();
        if (i == 1)
            first = static_cast<int>(c.lastInsertId());
    }
    t.commit();
    return first;
}

TfmMain* MainWindowEnv::start()
{
    if (!QFile::exists(masterPath()))
        makeMaster(dataDir());
    // The old module is destroyed first; the assignment alone would construct the new one while
    // the old still lived.
    dm_.reset();
    dm_ = std::make_unique<DataModuleFixture>(QString(), masterPath());
    dm_->dm().ADOConnection.close();
    window_ = new TfmMain;
    window_->resize(1600, 1000);
    window_->show();
    // The pointer is tested too, since the window could be destroyed while the events run.
    if (!waitFor([this] { return window_ && window_->startupDone(); })) {
        ADD_FAILURE() << "the main window's start did not end within " << kWaitMs / 1000 << " s";
        throw std::runtime_error("the main window did not start");
    }
    return window_;
}

bool MainWindowEnv::closeWindow()
{
    if (!window_)
        return true;
    window_->close();
    // window_ is a QPointer, so it turns null by itself once the window is destroyed.
    return waitFor([this] { return window_.isNull(); });
}

void MainWindowEnv::close()
{
    if (!closeWindow()) {
        ADD_FAILURE() << "the main window did not end within " << kWaitMs / 1000 << " s of its close";
        throw std::runtime_error("the main window did not end");
    }
}

QVariant MainWindowEnv::reg(const QString& key, const QString& name) const
{
    QSettings s(registryFile(), QSettings::IniFormat);
    QString group = key;
    // QSettings separates groups with slashes, so SOFTWARE\KL\fmMain with LanguageIndex is read as
    // SOFTWARE/KL/fmMain/LanguageIndex. A missing value comes back invalid, which toInt() turns
    // into 0.
    group.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return s.value(group + QLatin1Char('/') + name);
}

} // namespace kl::test
