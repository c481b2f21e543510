// Hostile peers of the synchronisation server, over raw sockets on the
// loopback range: long INIT lines before the user answered, floods of idle
// connections, a server out of open files, strangers holding every place
// while the user's phone comes. Each row then checks that memory stayed
// bounded (the peak of this process, which does the server's work), and that
// a new client is still served and a project still opens.
#include "support/SyncTestUi.h"
#include "support/AsTheProgram.h"

#include "support/PeerSockets.h"
#include "ProcessMemory.h"
#include "database/TdmMain.h"
#include "platform/db/Connection.h"
#include "support/DataModuleFixture.h"
#include "support/ProjectFixture.h"
#include "support/SyncTestClient.h"
#include "sync/SyncServer.h"

#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

using namespace kl;
using namespace kl::sync;
using kl::test::SyncTestClient;

namespace {

using kl::test::PeakWatch;
using kl::test::ranAsTheProgram;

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
        EXPECT_EQ(c.waitLine(), QStringLiteral("INFO_R|LATE|Успешное подключение").toUtf8());
        db::Connection p;
        EXPECT_NO_THROW(p.open(project));
        EXPECT_NO_THROW(p.scalar(QStringLiteral("SELECT COUNT(*) FROM PERS")));
    }
};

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
    // A memory bound is the user's: checked in a process started as the program.
    if (ranAsTheProgram())
        return;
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
    // A plain user's soft limit on open files is often 1,024, under what 1,200
    // connections and the server's ends of them need: the test takes the hard
    // limit, and on a machine whose hard limit is lower still, as many idle
    // connections as it allows (many times the cap of one address either way).
    rlimit before{};
    getrlimit(RLIMIT_NOFILE, &before);
    rlimit raised = before;
    raised.rlim_cur = raised.rlim_max;
    setrlimit(RLIMIT_NOFILE, &raised);
    getrlimit(RLIMIT_NOFILE, &raised);
    const auto restore = qScopeGuard([&before] { setrlimit(RLIMIT_NOFILE, &before); });
    const int mostPeers = int(std::min<rlim_t>(1200, (raised.rlim_cur - 256) / 2));
    ASSERT_GT(mostPeers, 80) << "open files allowed: " << raised.rlim_cur;
    for (const PeerCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int peers = std::min(c.peers, mostPeers);
        Rig rig;
        rig.server.setInitTimeout(c.initTimeoutMs);
        // Every question is answered "no": nothing a stranger sends is taken.
        rig.ui.answers.assign(size_t(peers), false);
        PeakWatch memory;
        memory.start();
        std::vector<int> fds;
        std::vector<QByteArray> from;
        for (int i = 0; i < peers; ++i)
            from.push_back(c.eachOwnAddress ? "127.0.0." + QByteArray::number(2 + i) : QByteArray("127.0.0.2"));
        rlimit saved{};
        getrlimit(RLIMIT_NOFILE, &saved);
        const auto heard = [&rig] {
            return std::count_if(rig.ui.logLines.begin(), rig.ui.logLines.end(), [](const QString& l) {
                return l.startsWith(QStringLiteral("Client connection accepted"))
                    || l.endsWith(QStringLiteral("refused: too many connections"));
            });
        };
        for (int i = 0; i < peers; ++i) {
            fds.push_back(test::rawConnect(from[size_t(i)].constData(), rig.server.port(), !c.payload.isEmpty()));
            // More peers at once than the listen queue holds are turned away by
            // the kernel, some without ever hearing of it: the server takes
            // each batch before the next comes.
            if (peers > 40 && (i + 1) % 25 == 0) {
                ASSERT_TRUE(test::pumpUntil([&] { return heard() >= i + 1; }, 60000)) << heard() << " of " << i + 1;
            }
        }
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
                writers.emplace_back([fd, &c] { test::sendAll(fd, c.payload); });
        std::atomic<int> finished = 0;
        std::thread joiner([&] {
            for (std::thread& t : writers)
                t.join();
            finished = 1;
        });
        EXPECT_TRUE(test::pumpUntil(
            [&] {
                memory.sample();
                return finished.load() == 1;
            },
            120000));
        joiner.join();
        // The server has dealt with every peer, those the listen queue held
        // back included: all but the ones it may keep are closed, and its
        // questions are asked.
        EXPECT_TRUE(test::pumpUntil(
            [&] {
                memory.sample();
                int closed = 0;
                for (int fd : fds)
                    closed += test::closedByServer(fd) ? 1 : 0;
                return closed >= peers - c.maxOpen && rig.ui.asked.size() >= c.asked;
            },
            120000));
        if (c.starveFiles) {
            ASSERT_TRUE(test::pumpUntil(
                [&] {
                    return std::any_of(rig.ui.logLines.begin(), rig.ui.logLines.end(),
                                       [](const QString& l) { return l.contains(QStringLiteral("could not be accepted")); });
                },
                60000));
            setrlimit(RLIMIT_NOFILE, &saved);
            // Listening again: the waiting peers come in.
            EXPECT_TRUE(test::pumpUntil([&] { return rig.server.connections().size() >= c.maxOpen; }, 60000));
        }
        if (c.maxOpen == 0) {
            EXPECT_TRUE(test::pumpUntil([&] { return rig.server.connections().isEmpty(); }, 60000));
        }
        EXPECT_LE(rig.server.connections().size(), c.maxOpen);
        EXPECT_EQ(rig.ui.asked.size(), c.asked);
        for (const auto& q : std::as_const(rig.ui.asked)) {
            EXPECT_LE(q.first.size(), c.maxAskedName);
            EXPECT_TRUE(q.first.startsWith(QStringLiteral("<b>Phone</b>"))) << q.first.toStdString();
        }
        if (c.maxOpen == 0) {
            int closed = 0;
            for (int fd : fds)
                closed += test::closedByServer(fd) ? 1 : 0;
            EXPECT_EQ(closed, peers);
        }
        EXPECT_LT(memory.growthMb(), c.maxGrowthMb);
        EXPECT_EQ(rig.dm->dxClient.storedRowCount(), 0);
        rig.stillServes();
        for (int fd : fds)
            ::close(fd);
    }
}

// A host that keeps eight connections from each of eight addresses, and opens
// a new one the moment the server closes one, holds every place; the user's
// phone, accepted once before, is served each time it comes, without being
// asked about again.
TEST(SyncPeers, KnownPhoneIsServedWhileStrangersHoldEveryPlace)
{
    Rig rig;
    const quint16 port = rig.server.port();
    const QString phoneAddress = QStringLiteral("127.0.0.40");
    const QByteArray served = QStringLiteral("INFO_R|PHONE|Успешное подключение").toUtf8();
    {
        SyncTestClient phone;
        ASSERT_TRUE(phone.connectTo(port, QStringLiteral("127.0.0.1"), phoneAddress));
        phone.sendLine(QStringLiteral("INIT|PHONE|My phone|0|"));
        ASSERT_EQ(phone.waitLine(), served);
    }
    ASSERT_TRUE(test::pumpUntil([&] { return rig.dm->dxClient.storedRowCount() == 0; }, 60000));
    ASSERT_EQ(rig.ui.asked.size(), 1);
    // The strangers never say who they are: the server closes them after its
    // wait for INIT, and they are back at once.
    rig.server.setInitTimeout(1000);
    std::atomic<bool> stop = false;
    std::atomic<int> returns = 0;
    std::thread flood([&] {
        std::vector<std::pair<std::string, int>> fds;
        for (int a = 2; a < 10; ++a)
            for (int k = 0; k < kMaxConnectionsPerPeer; ++k) {
                const std::string from = "127.0.0." + std::to_string(a);
                fds.emplace_back(from, test::rawConnect(from.c_str(), port, true));
            }
        while (!stop) {
            for (auto& [from, fd] : fds)
                if (test::closedByServer(fd)) {
                    ::close(fd);
                    fd = test::rawConnect(from.c_str(), port, true);
                    ++returns;
                }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (auto& [from, fd] : fds)
            ::close(fd);
    });
    EXPECT_TRUE(test::pumpUntil([&] { return rig.server.connections().size() == kMaxConnections; }, 60000));
    int heard = 0;
    for (int i = 0; i < 20; ++i) {
        SyncTestClient phone;
        ASSERT_TRUE(phone.connectTo(port, QStringLiteral("127.0.0.1"), phoneAddress));
        phone.sendLine(QStringLiteral("INIT|PHONE|My phone|0|"));
        heard += phone.waitLine() == served ? 1 : 0;
    }
    stop = true;
    flood.join();
    EXPECT_EQ(heard, 20);
    EXPECT_GT(returns.load(), 0);
    EXPECT_EQ(rig.ui.asked.size(), 1);
}
