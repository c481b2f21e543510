// Hostile peers of the synchronisation server, over raw sockets on the
// loopback range: long INIT lines before the user answered, floods of idle
// connections, a server out of open files, and a whole project in one data
// message. Each row then checks that the window kept answering, that memory
// stayed bounded, and that a new client is still served and a project still
// opens.
#include "support/SyncTestUi.h"

#include "database/TdmMain.h"
#include "platform/db/Connection.h"
#include "support/DataModuleFixture.h"
#include "support/ProjectFixture.h"
#include "support/SyncTestClient.h"
#include "sync/SyncServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

using namespace kl;
using namespace kl::sync;
using kl::test::SyncTestClient;

namespace {

qint64 residentMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() / 1024;
    return 0;
}

// A raw TCP connection from `from` (a loopback address) to the server.
int rawConnect(const char* from, quint16 port, bool blocking)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | (blocking ? 0 : SOCK_NONBLOCK), 0);
    if (fd < 0)
        return -1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from, &local.sin_addr);
    ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
    return fd;
}

// Writes everything or stops at the first error (the server closed).
qint64 sendAll(int fd, const QByteArray& bytes)
{
    qint64 sent = 0;
    while (sent < bytes.size()) {
        const qint64 n = ::send(fd, bytes.constData() + sent, size_t(std::min<qint64>(bytes.size() - sent, 65536)), MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += n;
    }
    return sent;
}

// Whether the server closed the connection (end of stream or reset).
bool closedByServer(int fd)
{
    char buf[4096];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0)
            return false;
        const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
            return true;
        if (n < 0)
            return false;
    }
}

struct Rig {
    QTemporaryDir dir;
    test::DataModuleFixture dm;
    test::SyncTestUi ui;
    SyncServer server{dm.dm(), ui};
    QString project = test::makeProject(dir.path());

    Rig()
    {
        ui.server = &server;
        server.start(QStringLiteral("127.0.0.1"), 0);
    }

    // A new client from 127.0.0.1 is heard and accepted, and a project opens.
    void stillServes()
    {
        ui.answers.clear();
        SyncTestClient c;
        ASSERT_TRUE(c.connectTo(server.port()));
        c.sendLine(QStringLiteral("INIT|LATE|Late phone|0|"));
        EXPECT_EQ(c.waitLine(5000), QStringLiteral("INFO_R|LATE|Успешное подключение").toUtf8());
        db::Connection p;
        EXPECT_NO_THROW(p.open(project));
        EXPECT_NO_THROW(p.scalar(QStringLiteral("SELECT COUNT(*) FROM PERS")));
    }
};

// Runs events until `done` or `ms`; the longest stretch the window did not
// answer (between two ticks of a 10 ms timer).
qint64 pumpMeasuring(const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock, sinceTick;
    clock.start();
    sinceTick.start();
    qint64 worst = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        worst = std::max(worst, sinceTick.restart());
    });
    tick.start(10);
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    worst = std::max(worst, sinceTick.elapsed());
    return worst;
}

struct PeerCase {
    const char* name;
    int peers;          // connections opened
    bool eachOwnAddress; // 127.0.0.2, .3, ... rather than all from 127.0.0.2
    QByteArray payload; // what each sends (empty: nothing)
    int initTimeoutMs;  // the server's wait for INIT
    bool starveFiles;   // the server runs out of open files meanwhile
    // What must hold afterwards.
    int maxOpen;        // connections the server still holds from them
    int asked;          // questions put to the user
    int maxAskedName;   // longest name a question showed
    qint64 maxGrowthMb; // memory bound
};

} // namespace

TEST(SyncPeers, HostilePeersLeaveTheServerServing)
{
    const QByteArray hugeInit = "INIT|C9|" + QByteArray(64 * 1024 * 1024, 'N');
    const QByteArray longName =
        "INIT|C7|" + QByteArray("<b>Phone</b> ").repeated(400) + "|0|\n"; // 5,200 characters, under the line cap
    const std::vector<PeerCase> cases = {
        {"ten peers with 64 MB INIT lines", 10, true, hugeInit, kInitTimeoutMs, false, 0, 0, 0, 256},
        {"a name of 5,200 characters", 1, true, longName, kInitTimeoutMs, false, 1, 1, 60, 64},
        // A phone needs one connection; a handful from one address is plenty.
        {"1,200 idle connections from one peer", 1200, false, {}, kInitTimeoutMs, false, 8, 0, 0, 128},
        {"idle connections past the INIT wait", 5, true, {}, 300, false, 0, 0, 0, 64},
        {"out of open files while peers connect", 40, true, {}, kInitTimeoutMs, true, 40, 0, 0, 64},
    };
    for (const PeerCase& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.server.setInitTimeout(c.initTimeoutMs);
        // Every question is answered "no": nothing a stranger sends is taken.
        rig.ui.answers.assign(size_t(c.peers), false);
        const qint64 before = residentMb();
        std::vector<int> fds;
        std::vector<QByteArray> from;
        for (int i = 0; i < c.peers; ++i)
            from.push_back(c.eachOwnAddress ? "127.0.0." + QByteArray::number(2 + i) : QByteArray("127.0.0.2"));
        rlimit saved{};
        getrlimit(RLIMIT_NOFILE, &saved);
        for (int i = 0; i < c.peers; ++i)
            fds.push_back(rawConnect(from[size_t(i)].constData(), rig.server.port(), !c.payload.isEmpty()));
        if (c.starveFiles) {
            // No descriptor left below the limit: the server's accept fails.
            const int next = ::dup(0);
            ::close(next);
            rlimit low = saved;
            low.rlim_cur = rlim_t(next);
            setrlimit(RLIMIT_NOFILE, &low);
        }
        // The peers write from threads of their own, as real peers would.
        std::vector<std::thread> writers;
        if (!c.payload.isEmpty())
            for (int fd : fds)
                writers.emplace_back([fd, &c] { sendAll(fd, c.payload); });
        std::atomic<int> finished = 0;
        std::thread joiner([&] {
            for (std::thread& t : writers)
                t.join();
            finished = 1;
        });
        const qint64 worst = pumpMeasuring([&] { return finished.load() == 1; }, 30000);
        joiner.join();
        // Time for the connections the listen queue held back to come in too.
        pumpMeasuring([] { return false; }, c.initTimeoutMs < kInitTimeoutMs ? c.initTimeoutMs + 700 : c.peers > 100 ? 3500 : 500);
        if (c.starveFiles) {
            ASSERT_TRUE(test::pumpUntil([&] {
                return std::any_of(rig.ui.logLines.begin(), rig.ui.logLines.end(),
                                   [](const QString& l) { return l.contains(QStringLiteral("could not be accepted")); });
            }));
            setrlimit(RLIMIT_NOFILE, &saved);
            // Listening again: the waiting peers come in.
            EXPECT_TRUE(test::pumpUntil([&] { return rig.server.connections().size() >= c.maxOpen; }, 5000));
        }
        EXPECT_LT(worst, 100) << "the window did not answer for " << worst << " ms";
        EXPECT_LE(rig.server.connections().size(), c.maxOpen);
        EXPECT_EQ(rig.ui.asked.size(), c.asked);
        for (const auto& q : std::as_const(rig.ui.asked)) {
            EXPECT_LE(q.first.size(), c.maxAskedName);
            EXPECT_TRUE(q.first.startsWith(QStringLiteral("<b>Phone</b>"))) << q.first.toStdString();
        }
        if (c.maxOpen == 0) {
            int closed = 0;
            for (int fd : fds)
                closed += closedByServer(fd) ? 1 : 0;
            EXPECT_EQ(closed, c.peers);
        }
        EXPECT_LT(residentMb() - before, c.maxGrowthMb);
        EXPECT_EQ(rig.dm->dxClient.storedRowCount(), 0);
        rig.stillServes();
        for (int fd : fds)
            ::close(fd);
    }
}

// A whole project in one data message after acceptance: read away from the
// window, which keeps answering; the rows arrive whole.
TEST(SyncPeers, LargeDataMessageLeavesTheWindowAnswering)
{
    Rig rig;
    SyncTestClient c;
    ASSERT_TRUE(c.connectTo(rig.server.port()));
    c.sendLine(QStringLiteral("INIT|C1|Tel|0|"));
    ASSERT_FALSE(c.waitLine().isNull());
    ASSERT_TRUE(rig.server.requestProject(1, 5));
    EXPECT_EQ(c.waitLine(), QByteArray("GET_DATA|C1|5"));
    c.sendLine(QStringLiteral("GET_PROJ|C1|1|5#7#KLX#Fam#d#RU#"));
    EXPECT_EQ(c.waitLine(), QByteArray("GET_PROJ_DONE|C1|5|DONE"));
    constexpr int kRecords = 1'000'000;
    QByteArray message = "GET_PERS|C1|" + QByteArray::number(kRecords) + "|";
    message.reserve(42 * 1024 * 1024);
    for (int i = 1; i <= kRecords; ++i)
        message += QByteArray::number(i) + "#" + QByteArray::number(i) + "#M#Ivan#Petrovich#Ivanov##0#1#note#3#4###|";
    message += '\n';
    ASSERT_GT(message.size(), 40 * 1024 * 1024);
    const int fd = rawConnect("127.0.0.3", rig.server.port(), true);
    ::close(fd); // a stranger's connection on the side changes nothing
    std::atomic<int> done = 0;
    // The accepted client's socket is the test client's: it writes in pieces
    // with events between, so the window's answer time is measured meanwhile.
    QElapsedTimer clock;
    clock.start();
    const qint64 before = residentMb();
    qint64 peak = before;
    QByteArray reply;
    const qint64 worst = pumpMeasuring(
        [&] {
            if (!done) {
                c.send(message);
                done = 1;
            }
            peak = std::max(peak, residentMb());
            if (reply.isEmpty())
                reply = c.waitLine(1);
            return !reply.isEmpty();
        },
        120000);
    EXPECT_EQ(reply, QByteArray("GET_PERS_DONE|C1|5|DONE"));
    EXPECT_LT(worst, 100) << "the window did not answer for " << worst << " ms";
    EXPECT_EQ(rig.dm->dxPersMob.storedRowCount(), kRecords);
    EXPECT_EQ(rig.dm->dxPersMob.valueAt(kRecords - 1, 0).toInt(), kRecords);
    EXPECT_TRUE(rig.ui.errors.isEmpty());
    std::printf("41 MB message: %lld ms, memory +%lld MB at most\n", static_cast<long long>(clock.elapsed()),
                static_cast<long long>(peak - before));
    rig.stillServes();
}
