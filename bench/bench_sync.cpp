// The mobile exchange over the loopback address with a scripted client: a
// project sent to the client (Start to the client's "DONE_LOAD", the pauses
// included; the project records what the client holds), then the client's
// copy received back into the project it came from, read against what the
// client held (Start to "DONE_LOAD" sent). Prints the total for
//   sync_loopback_s: the generated 10,000-person project (bar 10 s);
//   sync_loopback_100k_s: the generated 100,000-person project, or the one
//     named on the command line (bar 13.5 s), and its two halves
//   sync_send_100k_s (bar 8 s, 3.5 s of them the pauses before the data
//     messages) and sync_receive_100k_s (bar 7.5 s), with their stages
//   sync_send_build_100k_s: the messages built and the texts sent recorded
//     (bar 3 s), and sync_import_100k_s: the received project written into
//     the one it came from (bar 5.5 s);
//   sync_receive_10k_births_removed_s: a receive of that project in which
//     the phone took away 10,000 births (bar 9 s);
//   sync_held_100k_s: what a send records of the texts a new phone holds
//     (for the merge of its next receive), alone (bar 2 s), with the
//     processor time it took (sync_held_100k_cpu_s, no bar).
// And the longest stretch the window does not answer (between two ticks of a
// 10 ms timer) while a client on a thread of its own sends
//   sync_window_pause_ms: one data message of 1,000,000 persons, 41 MB
//     (bar 55 ms);
//   sync_second_init_pause_ms: a second INIT listing 40,000 projects
//     (bar 25 ms).
// Exits non-zero when a figure is over its bar.
#include "BenchMainWindow.h"
#include "BenchReport.h"
#include "BenchStart.h"

#include "database/TdmMain.h"
#include "database/tools/ProjectGenerator.h"
#include "platform/core/Paths.h"
#include "platform/db/Connection.h"
#include "platform/settings/Registry.h"
#include "platform/ui/Application.h"
#include "support/PeerSockets.h"
#include "sync/EveryRow.h"
#include "support/SyncTestClient.h"
#include "support/SyncTestUi.h"
#include "sync/ImportMobile.h"
#include "sync/HeldTexts.h"
#include "sync/SendProject.h"
#include "sync/SyncServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <ctime>
#include <cstdio>
#include <functional>
#include <numeric>
#include <thread>

using namespace kl;

namespace {

constexpr double kBarS = 10;
constexpr double kBar100kS = 13.5;
constexpr double kBarSend100kS = 8;
constexpr double kBarReceive100kS = 7.5;
constexpr double kBarHeld100kS = 2;
constexpr double kBarBuild100kS = 3;
constexpr double kBarImport100kS = 5.5;
constexpr int kBirthsRemoved = 10'000;
constexpr double kBarBirthsRemovedS = 9;

struct ExchangeTimes {
    double send = -1, receive = -1;
    // Stages: the messages built and the sent texts recorded (of the
    // send), the received project written into the desktop's (of the
    // receive).
    double build = -1, import = -1;
    double total() const { return send < 0 || receive < 0 ? -1 : send + receive; }
};
constexpr double kBarDataPauseMs = 55;
constexpr double kBarInitPauseMs = 25;

// With KL_BENCH_DUMP=DIR in the environment: what the client received and every row of each
// project after its exchange are written there, to compare two builds'
// output (the timings aside, a faster build must write the same).
QString dumpFolder;

void dumpText(const QString& name, const QByteArray& text)
{
    if (dumpFolder.isEmpty())
        return;
    QFile f(QDir(dumpFolder).filePath(name));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(text);
}

// Every row of `project`, table by table, in key order (a time stamp the
// exchange writes would show as a changed row).
void dumpProject(const QString& name, const QString& project)
{
    if (dumpFolder.isEmpty())
        return;
    db::Connection c;
    c.open(project);
    QByteArray out;
    const QMap<QString, test::Rows> all = test::everyRow(c);
    for (auto t = all.cbegin(); t != all.cend(); ++t)
        for (auto r = t->cbegin(); r != t->cend(); ++r)
            out += (t.key() + QLatin1Char('\t') + r.key() + QLatin1Char('\t') + r.value() + QLatin1Char('\n')).toUtf8();
    dumpText(name, out);
}

// One exchange both ways with the project registered as `projId`: the
// seconds each way took, negative when it failed.
// `phoneEdit`, when given, changes each person record the client sends back
// (and nothing is dumped).
ExchangeTimes exchange(TdmMain& dm, int projId, const QString& folder, const QString& id,
                       const std::function<void(QStringList&)>& phoneEdit = {})
{
    ExchangeTimes times;
    test::SyncTestUi ui;
    sync::SyncServer server(dm, ui);
    ui.server = &server;
    bool imported = false;
    ui.import = [&] {
        sync::MobileImportOptions o;
        o.master = &dm.ADOConnectionM;
        o.templateDir = programDir();
        o.projectsFolder = folder;
        o.target = projId;
        o.desktopId = id;
        o.clientNo = QStringLiteral("C1");
        QElapsedTimer it;
        it.start();
        imported = sync::ImportMobileProject(dm, dm.ADOConnectionA, o).ok;
        times.import = it.elapsed() / 1000.0;
        std::printf("import %.1f s\n", times.import);
        return imported;
    };
    server.start(QStringLiteral("127.0.0.1"), 0);
    dm.dxClient.open();
    dm.dxClientProj.open();
    test::SyncTestClient client;
    client.connectTo(server.port());
    client.sendLine(QStringLiteral("INIT|C1|Bench|1|5#Large#x#RU#0#"));
    client.waitLine(10000);

    // Desktop to client.
    QElapsedTimer t;
    t.start();
    const sync::ProjectForMobile m =
        sync::buildProjectForMobile(dm.ADOConnectionM, dm.ADOConnectionA, projId, {QStringLiteral("C1")});
    times.build = t.elapsed() / 1000.0;
    dm.ADOConnectionA.close();
    server.sendProject({{1, sync::initProjLine(QStringLiteral("C1"), id, 0, m.projectRecord)}}, m.data, 500, [] {}, [] {});
    const QList<QByteArray> got = client.receiveProject(120000);
    client.sendLine(QStringLiteral("DONE_LOAD|C1"));
    const double sendS = t.elapsed() / 1000.0;
    if (got.size() != 8) {
        std::fprintf(stderr, "the client received %lld of 8 messages\n", static_cast<long long>(got.size()));
        return times;
    }
    times.send = sendS;
    if (!phoneEdit) {
        QByteArray sent;
        for (const QByteArray& line : got)
            sent += line + '\n';
        dumpText(QString::number(projId) + QStringLiteral(".sent"), sent);
    }
    std::printf("sent %lld persons in %.1f s (%.1f MB)\n", got[1].split('|').value(2).toLongLong(), sendS,
                std::accumulate(got.begin(), got.end(), 0.0, [](double a, const QByteArray& b) { return a + b.size(); }) / 1e6);

    // Client to desktop, into a new project.
    // When dumping, the client edits some persons (a note, a name, a birth
    // taken away), so that the merge and the writes have work to compare.
    int edited = 0;
    const auto edit = [&edited](QStringList& r) {
        ++edited;
        if (edited % 5 == 0 && r.size() > 9)
            r[9].insert(1, QStringLiteral("Edited on the phone. "));
        if (edited % 11 == 0 && r.size() > 3)
            r[3].insert(1, QStringLiteral("N"));
        if (edited % 101 == 0 && r.size() > 10)
            r[10].clear();
    };
    const QStringList back = test::SyncTestClient::answerProject(
        got, QStringLiteral("C1"), 5, projId, id,
        phoneEdit ? phoneEdit : dumpFolder.isEmpty() ? std::function<void(QStringList&)>() : edit);
    t.restart();
    server.requestProject(1, 5);
    client.waitLine(10000);
    for (const QString& msg : back) {
        client.sendLine(msg);
        const QByteArray reply = client.waitLine(300000);
        if (!reply.endsWith("|DONE")) {
            std::fprintf(stderr, "unexpected reply: %s\n", reply.left(200).constData());
            return times;
        }
    }
    const double receiveS = t.elapsed() / 1000.0;
    std::printf("received back into the project in %.1f s (%s)\n", receiveS, imported ? "imported" : "FAILED");
    server.StopSyncServer();
    if (imported)
        times.receive = receiveS;
    return times;
}

// The longest stretch in milliseconds the window did not answer while a
// client on its own thread sent `lines` one after the other, each after the
// reply to the previous one (an empty line: only a reply is read); negative
// when the client did not get every reply.
double longestPause(const std::vector<QByteArray>& lines, const std::function<void(sync::SyncServer&)>& afterFirst)
{
    test::SyncTestUi ui;
    sync::SyncServer server(*dmMain, ui);
    ui.server = &server;
    server.start(QStringLiteral("127.0.0.1"), 0);
    std::atomic<int> answered = 0;
    std::atomic<bool> done = false;
    std::thread peer([&, port = server.port()] {
        const int fd = test::rawConnect("127.0.0.2", port, true);
        for (const QByteArray& line : lines) {
            if (!line.isEmpty() && test::sendAll(fd, line) != line.size())
                break;
            if (test::readLine(fd).isEmpty())
                break;
            ++answered;
        }
        ::close(fd);
        done = true;
    });
    QElapsedTimer sinceTick, clock;
    sinceTick.start();
    clock.start();
    qint64 worst = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { worst = std::max(worst, sinceTick.restart()); });
    tick.start(10);
    bool started = false;
    while (!done && clock.elapsed() < 300000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!started && answered >= 1) {
            started = true;
            afterFirst(server);
        }
    }
    peer.join();
    server.StopSyncServer();
    return answered == int(lines.size()) ? double(worst) : -1;
}

} // namespace

int main(int argc, char** argv)
{
    bench::startLikeTheProgram("bench_sync");
    QTemporaryDir tmp;
    qputenv("KINLOOM_DATA_DIR", tmp.path().toUtf8());
    ui::Application app(argc, argv);
    Registry::setFileName(tmp.filePath(QStringLiteral("registry.ini")));
    const QString masterFile = bench::workingMaster(tmp);
    if (masterFile.isEmpty())
        return 1;
    const QString bin = programDir();
    dumpFolder = qEnvironmentVariable("KL_BENCH_DUMP");
    QString project = bench::projectToMeasure(argc, argv, tmp);
    if (argc > 1) {
        // The exchange writes back into the project it sent: a copy of a
        // project named on the command line.
        const QString copy = tmp.filePath(QStringLiteral("measured.kldb"));
        if (!QFile::copy(project, copy))
            return 1;
        project = copy;
    }

    const QString small = tmp.filePath(QStringLiteral("small.kldb"));
    std::printf("generating 10000 persons...\n");
    std::fflush(stdout);
    gen::ProjectGenOptions smallOptions;
    smallOptions.persons = 10000;
    gen::generateProject(QDir(bin).filePath(QStringLiteral("KL_RU.kldb")), small, smallOptions);

    TdmMain dm;
    dmMain = &dm;
    dm.ADOConnectionM.open(masterFile);
    bench::registerProject(dm, 1000, small);
    bench::registerProject(dm, 1001, project);
    const QString id = sync::desktopId(dm.ADOConnectionM);
    const double smallS = exchange(dm, 1000, tmp.path(), id).total();
    const ExchangeTimes large = smallS < 0 ? ExchangeTimes() : exchange(dm, 1001, tmp.path(), id);
    const double largeS = large.total();
    dumpProject(QStringLiteral("1000.rows"), small);
    dumpProject(QStringLiteral("1001.rows"), project);
    // What the send records for one more phone, on its own.
    double heldS = -1, heldCpuS = -1;
    if (largeS >= 0) {
        db::Connection c;
        c.open(project);
        QElapsedTimer t;
        t.start();
        const std::clock_t cpu = std::clock();
        sync::rememberSent(c, {QStringLiteral("C2")});
        heldCpuS = double(std::clock() - cpu) / CLOCKS_PER_SEC;
        heldS = t.elapsed() / 1000.0;
    }
    // A receive in which the phone took away the births of many persons:
    // each removed birth leaves date rows that the receive deletes when
    // nothing else names them.
    double birthsGoneS = -1;
    if (largeS >= 0) {
        int removed = 0;
        const ExchangeTimes gone = exchange(dm, 1001, tmp.path(), id, [&removed](QStringList& r) {
            if (removed < kBirthsRemoved && r.size() > 10 && !r[10].isEmpty()) {
                r[10].clear();
                ++removed;
            }
        });
        if (removed == kBirthsRemoved)
            birthsGoneS = gone.receive;
        std::printf("the phone removed %d births\n", removed);
    }

    constexpr int kPersons = 1'000'000;
    QByteArray persons = "GET_PERS|C1|" + QByteArray::number(kPersons) + "|";
    persons.reserve(42 * 1024 * 1024);
    for (int i = 1; i <= kPersons; ++i)
        persons += QByteArray::number(i) + "#" + QByteArray::number(i) + "#M#Ivan#Petrovich#Ivanov##0#1#note#3#4###|";
    persons += '\n';
    const double dataPause = longestPause({"INIT|C1|Tel|0|\n", QByteArray(), "GET_PROJ|C1|1|5#7#KLX#Fam#d#RU#\n", persons},
                                          [](sync::SyncServer& s) { s.requestProject(1, 5); });
    persons = QByteArray();
    constexpr int kProjects = 40'000;
    QByteArray init = "INIT|C1|Tel|" + QByteArray::number(kProjects) + "|";
    for (int i = 1; i <= kProjects; ++i)
        init += QByteArray::number(i) + "#\"Project " + QByteArray::number(i) + "\"#notes#RU#" + QByteArray::number(i) + "#|";
    const double initPause = longestPause({"INIT|C1|Tel|0|\n", init + '\n'}, [](sync::SyncServer&) {});

    bench::Figures f;
    if (smallS >= 0)
        f.add("sync_loopback_s", smallS, kBarS);
    if (largeS >= 0) {
        f.add("sync_loopback_100k_s", largeS, kBar100kS);
        f.add("sync_send_100k_s", large.send, kBarSend100kS);
        f.add("sync_send_build_100k_s", large.build, kBarBuild100kS);
        f.add("sync_receive_100k_s", large.receive, kBarReceive100kS);
        f.add("sync_import_100k_s", large.import, kBarImport100kS);
        f.add("sync_held_100k_s", heldS, kBarHeld100kS);
        f.note("sync_held_100k_cpu_s", heldCpuS);
        if (birthsGoneS >= 0)
            f.add("sync_receive_10k_births_removed_s", birthsGoneS, kBarBirthsRemovedS);
    }
    if (dataPause >= 0)
        f.add("sync_window_pause_ms", dataPause, kBarDataPauseMs);
    if (initPause >= 0)
        f.add("sync_second_init_pause_ms", initPause, kBarInitPauseMs);
    dmMain = nullptr;
    return smallS < 0 || largeS < 0 || birthsGoneS < 0 || dataPause < 0 || initPause < 0 ? 1 : f.exitCode();
}
