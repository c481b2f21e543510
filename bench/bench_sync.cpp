// The mobile exchange over the loopback address with a scripted client: the
// generated 100,000-person project (or the one named on the command line)
// sent to the client (Start to the client's "DONE_LOAD", the pauses
// included), then the client's copy received back into a new project (Start
// to "DONE_LOAD" sent). Prints the total against its bar and exits non-zero
// when it is over.
#include "BenchProject.h"
#include "BenchReport.h"
#include "BenchStart.h"

#include "database/TdmMain.h"
#include "platform/core/Paths.h"
#include "platform/db/Connection.h"
#include "platform/settings/Registry.h"
#include "platform/ui/Application.h"
#include "support/SyncTestClient.h"
#include "sync/ImportMobile.h"
#include "sync/SendProject.h"
#include "sync/SyncServer.h"
#include "sync/SyncWire.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <numeric>

using namespace kl;

namespace {

constexpr double kBarS = 10;

struct BenchUi : sync::SyncUi {
    sync::SyncServer* server = nullptr;
    std::function<bool()> import;
    void askAccept(int conn, const QString&, const QString&) override
    {
        QTimer::singleShot(0, [this, conn] { server->acceptAnswer(conn, true); });
    }
    void log(const QString&) override {}
    void progressStep() override {}
    void progressReset() override {}
    void receiveError(const QString& message) override { std::fprintf(stderr, "receive error: %s\n", qPrintable(message)); }
    void info(const QString&) override {}
    bool importProject() override { return import(); }
};

QString quoted(const QString& s)
{
    return QLatin1Char('"') + QString(s).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QString orZero(const QString& s)
{
    return s.isEmpty() ? QStringLiteral("0") : s;
}

std::vector<QStringList> records(const QByteArray& line)
{
    std::vector<QStringList> out;
    // The desktop's values are not quoted: they split on the separators alone.
    const QStringList f = QString::fromUtf8(line).split(QLatin1Char('|'), Qt::SkipEmptyParts);
    for (int i = 3; i < f.size(); ++i)
        out.push_back(f[i].split(QLatin1Char('#')));
    return out;
}

// The client's answer messages from the desktop's messages, as a client
// following the wire format would store and send them back.
QStringList clientMessages(const QList<QByteArray>& in, const QString& desktopId, int target)
{
    auto message = [](const char* cmd, const QStringList& recs) -> QString {
        return QString::fromLatin1(cmd) + QStringLiteral("|C1|") + QString::number(recs.size()) + QLatin1Char('|')
             + recs.join(QLatin1Char('|')) + (recs.isEmpty() ? QString() : QStringLiteral("|"));
    };
    const QStringList proj = QString::fromUtf8(in[0]).section(QLatin1Char('|'), 4).split(QLatin1Char('#'));
    QStringList out;
    out << message("GET_PROJ", {QStringList{QStringLiteral("5"), QString::number(target), desktopId, quoted(proj.value(1)),
                                            quoted(proj.value(2)), proj.value(3)}
                                    .join(QLatin1Char('#'))});
    QSet<QString> dates, places;
    QStringList d, p;
    for (int k : {4, 5})
        for (const QStringList& v : records(in[k]))
            if (!dates.contains(v.value(1))) {
                dates.insert(v.value(1));
                QStringList r{v.value(1), v.value(1)};
                for (int i = 2; i <= 11; ++i)
                    r << orZero(v.value(i));
                r << quoted(v.value(12));
                d << r.join(QLatin1Char('#'));
            }
    for (int k : {6, 7})
        for (const QStringList& v : records(in[k]))
            if (!places.contains(v.value(1))) {
                places.insert(v.value(1));
                p << QStringList{v.value(1), v.value(1), v.value(2), orZero(v.value(3)), quoted(v.value(4)), quoted(v.value(5)),
                                 v.value(7), v.value(6), quoted(v.value(8))}
                         .join(QLatin1Char('#'));
            }
    QStringList pers, fam, child;
    auto flag = [](const QString& b, bool person) { return (b == QLatin1String("True")) == person ? QStringLiteral("0") : QStringLiteral("1"); };
    for (const QStringList& v : records(in[1]))
        pers << QStringList{v.value(0), v.value(0), v.value(1), quoted(v.value(3)), quoted(v.value(4)), quoted(v.value(2)),
                            quoted(v.value(5)), flag(v.value(6), true), flag(v.value(12), true), quoted(v.value(13)),
                            dates.contains(v.value(7)) ? v.value(7) : QString(), places.contains(v.value(8)) ? v.value(8) : QString(),
                            dates.contains(v.value(9)) ? v.value(9) : QString(), places.contains(v.value(10)) ? v.value(10) : QString()}
                    .join(QLatin1Char('#'));
    for (const QStringList& v : records(in[2]))
        fam << QStringList{v.value(0), v.value(0), v.value(1), v.value(2), v.value(3), v.value(4) == QLatin1String("True") ? QStringLiteral("1") : QStringLiteral("0"),
                           QString(), quoted(v.value(5))}
                   .join(QLatin1Char('#'));
    for (const QStringList& v : records(in[3]))
        child << QStringList{v.value(0), v.value(0), v.value(1), v.value(2), v.value(3), v.value(4), QString()}.join(QLatin1Char('#'));
    out << message("GET_PERS", pers) << message("GET_FAM", fam) << message("GET_CHILD", child)
        << message("GET_DATES", d) << message("GET_PLACE", p);
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    bench::startLikeTheProgram("bench_sync");
    QTemporaryDir tmp;
    qputenv("KINLOOM_DATA_DIR", tmp.path().toUtf8());
    ui::Application app(argc, argv);
    Registry::setFileName(tmp.filePath(QStringLiteral("registry.ini")));
    const QString bin = bench::programFolder() + QLatin1Char('/');
    setProgramDir(bin);
    const QString masterFile = bench::masterCopy(tmp);
    if (masterFile.isEmpty())
        return 1;
    const QString project = bench::projectToMeasure(argc, argv, tmp);

    TdmMain dm;
    dmMain = &dm;
    dm.ADOConnectionM.open(masterFile);
    dm.ADOConnectionM.exec(QStringLiteral("INSERT INTO PROJ (PROJ_NAME, FILE_NAME, DOC_PATH, NOTES, LANG_ID, IS_EXAMPLE, "
                                          "GROUP_ID, PERS_COUNT) VALUES ('Large', ?, '', 'generated', 1, 0, 0, 0)"),
                           {{{}, project}});
    const int projId = int(dm.ADOConnectionM.lastInsertId());
    const QString id = sync::desktopId(dm.ADOConnectionM);

    BenchUi ui;
    sync::SyncServer server(dm, ui);
    ui.server = &server;
    bool imported = false;
    ui.import = [&] {
        sync::MobileImportOptions o;
        o.master = &dm.ADOConnectionM;
        o.templateDir = bin;
        o.projectsFolder = tmp.path();
        o.target = -1;
        o.desktopId = id;
        QElapsedTimer it;
        it.start();
        imported = sync::ImportMobileProject(dm, dm.ADOConnectionA, o).ok;
        std::printf("import %.1f s\n", it.elapsed() / 1000.0);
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
    const sync::ProjectForMobile m = sync::buildProjectForMobile(dm.ADOConnectionM, dm.ADOConnectionA, projId);
    server.sendProject({{1, sync::initProjLine(QStringLiteral("C1"), id, 0, m.projectRecord)}}, m.data, 500, [] {}, [] {});
    const QList<QByteArray> got = client.receiveProject(120000);
    client.sendLine(QStringLiteral("DONE_LOAD|C1"));
    const double sendS = t.elapsed() / 1000.0;
    if (got.size() != 8) {
        std::fprintf(stderr, "the client received %lld of 8 messages\n", static_cast<long long>(got.size()));
        return 1;
    }
    std::printf("sent %lld persons in %.1f s (%.1f MB)\n", static_cast<long long>(records(got[1]).size()), sendS,
                std::accumulate(got.begin(), got.end(), 0.0, [](double a, const QByteArray& b) { return a + b.size(); }) / 1e6);

    // Client to desktop, into a new project.
    const QStringList back = clientMessages(got, QStringLiteral("PHONE"), 0);
    t.restart();
    server.requestProject(1, 5);
    client.waitLine(10000);
    for (const QString& msg : back) {
        client.sendLine(msg);
        const QByteArray reply = client.waitLine(300000);
        if (!reply.endsWith("|DONE")) {
            std::fprintf(stderr, "unexpected reply: %s\n", reply.left(200).constData());
            return 1;
        }
    }
    const double receiveS = t.elapsed() / 1000.0;
    std::printf("received into a new project in %.1f s (%s)\n", receiveS, imported ? "imported" : "FAILED");
    server.StopSyncServer();
    bench::Figures f;
    f.add("sync_loopback_s", sendS + receiveS, kBarS);
    dmMain = nullptr;
    return imported ? f.exitCode() : 1;
}
