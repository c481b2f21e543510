// Large messages from an accepted client, sent by a peer on a thread of its
// own over a plain socket: a whole project in one data message is read away
// from the window's thread while the window runs; millions of tiny records
// cost memory in proportion to the message, not many times it (the peak of
// this process, which does the work, is read); a long project list is put
// into the client-project table in one go, and taken out in one go.
#include "support/SyncTestUi.h"
#include "support/AsTheProgram.h"

#include "support/PeerSockets.h"
#include "ProcessMemory.h"
#include "database/TdmMain.h"
#include "support/DataModuleFixture.h"
#include "support/SyncTestClient.h"
#include "sync/SyncServer.h"

#include <QSet>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using namespace kl;
using namespace kl::sync;
using kl::test::SyncTestClient;

namespace {

using kl::test::PeakWatch;
using kl::test::ranAsTheProgram;

struct Rig {
    test::DataModuleFixture dm;
    test::SyncTestUi ui;
    SyncServer server{dm.dm(), ui};

    Rig()
    {
        ui.server = &server;
        server.start(QStringLiteral("127.0.0.1"), 0);
    }
};

// A client on its own thread: sends each line in turn and reads the reply
// of each, from a plain blocking socket; the replies it got.
class ThreadPeer {
public:
    ThreadPeer(quint16 port, std::vector<QByteArray> lines)
        : thread_([this, port, lines = std::move(lines)] {
              const int fd = test::rawConnect("127.0.0.2", port, true);
              for (const QByteArray& line : lines) {
                  if (!line.isEmpty() && test::sendAll(fd, line) != line.size())
                      break;
                  const QByteArray reply = test::readLine(fd);
                  replies_.push_back(reply);
                  ++answered_;
                  if (reply.isEmpty())
                      break;
              }
              ::close(fd);
              done_ = true;
          })
    {
    }
    ~ThreadPeer() { thread_.join(); }
    int answered() const { return answered_; }
    bool done() const { return done_; }
    // Only once done().
    const std::vector<QByteArray>& replies() const { return replies_; }

private:
    std::vector<QByteArray> replies_;
    std::atomic<int> answered_ = 0;
    std::atomic<bool> done_ = false;
    std::thread thread_;
};

QByteArray persons(int count)
{
    QByteArray message = "GET_PERS|C1|" + QByteArray::number(count) + "|";
    message.reserve(qsizetype(count) * 44);
    for (int i = 1; i <= count; ++i)
        message += QByteArray::number(i) + "#" + QByteArray::number(i) + "#M#Ivan#Petrovich#Ivanov##0#1#note#3#4###|";
    message += '\n';
    return message;
}

const QByteArray kInit = "INIT|C1|Tel|0|\n";
const QByteArray kProject = "GET_PROJ|C1|1|5#7#KLX#Fam#d#RU#\n";

} // namespace

TEST(SyncLargeMessages, DataMessageIsReadOffTheWindowThread)
{
    // A memory bound is the user's: checked in a process started as the program.
    if (ranAsTheProgram())
        return;
    Rig rig;
    constexpr int kRecords = 1'000'000;
    const QByteArray message = persons(kRecords);
    ASSERT_GT(message.size(), 40 * 1024 * 1024);
    // The reader notes its thread and, before it reads, waits for the window
    // to run a timer of its own: on the window's thread that wait could only
    // run out.
    QThread* window = QThread::currentThread();
    std::atomic<int> ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(5);
    std::atomic<int> reads = 0, offWindow = 0, windowRan = 0;
    rig.server.setDataReader([&](QByteArrayView line, const DataJob& job) {
        ++reads;
        offWindow += QThread::currentThread() != window ? 1 : 0;
        const int seen = ticks;
        for (int i = 0; i < 60000 && ticks < seen + 2; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        windowRan += ticks >= seen + 2 ? 1 : 0;
        return parseDataLine(line, job);
    });
    PeakWatch memory;
    memory.start();
    ThreadPeer peer(rig.server.port(), {kInit, QByteArray(), kProject, message});
    ASSERT_TRUE(test::pumpUntil([&] { return peer.answered() == 1; }, 60000));
    ASSERT_TRUE(rig.server.requestProject(1, 5));
    EXPECT_TRUE(test::pumpUntil(
        [&] {
            memory.sample();
            return peer.done();
        },
        120000));
    ASSERT_EQ(peer.replies().size(), 4u);
    EXPECT_EQ(peer.replies()[1], QByteArray("GET_DATA|C1|5"));
    EXPECT_EQ(peer.replies()[3], QByteArray("GET_PERS_DONE|C1|5|DONE"));
    // Both data messages were read on a worker while the window ran.
    EXPECT_EQ(reads.load(), 2);
    EXPECT_EQ(offWindow.load(), 2);
    EXPECT_EQ(windowRan.load(), 2);
    EXPECT_EQ(rig.dm->dxPersMob.storedRowCount(), kRecords);
    EXPECT_EQ(rig.dm->dxPersMob.valueAt(kRecords - 1, 0).toInt(), kRecords);
    EXPECT_EQ(rig.dm->dxPersMob.valueAt(kRecords - 1, 4).toString(), QStringLiteral("Petrovich"));
    EXPECT_TRUE(rig.ui.errors.isEmpty());
    const qint64 grown = memory.growthMb();
    std::printf("%lld MB message of %d persons: memory +%lld MB at most\n",
                static_cast<long long>(message.size() >> 20), kRecords, static_cast<long long>(grown));
    EXPECT_LT(grown, 6 * (message.size() >> 20));
}

// Millions of the smallest records a message can hold, in a message near the
// line cap: the rows are written as the records are read.
TEST(SyncLargeMessages, TinyRecordsCostMemoryInProportion)
{
    // A memory bound is the user's: checked in a process started as the program.
    if (ranAsTheProgram())
        return;
    constexpr int kRecords = 2'300'000;
    struct Case {
        const char* name;
        std::function<QByteArray()> message;
        std::vector<QByteArray> before; // what the client sends first (after INIT)
        bool request;                   // within a receive exchange
        std::function<int(TdmMain&)> rows;
        int expectedRows;
    };
    const std::vector<Case> cases = {
        {"GET_CHILD of 2.3 million records",
         [] {
             QByteArray m = "GET_CHILD|C1|" + QByteArray::number(kRecords) + "|";
             m.reserve(qsizetype(kRecords) * 28);
             for (int i = 1; i <= kRecords; ++i)
                 m += QByteArray::number(i) + "#" + QByteArray::number(i) + "#1#2#1#1#x|";
             m += '\n';
             return m;
         },
         {kProject, "GET_PERS|C1|0|\n", "GET_FAM|C1|0|\n"},
         true,
         [](TdmMain& dm) { return dm.dxChildMob.storedRowCount(); },
         kRecords},
        {"a second INIT of 2.3 million projects",
         [] {
             QByteArray m = "INIT|C1|Tel|" + QByteArray::number(kRecords) + "|";
             m.reserve(qsizetype(kRecords) * 26);
             for (int i = 1; i <= kRecords; ++i)
                 m += QByteArray::number(i) + "#p#n#RU#0#|";
             m += '\n';
             return m;
         },
         {},
         false,
         [](TdmMain& dm) { return dm.dxClientProj.storedRowCount(); },
         1 + 1 + kRecords},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        const QByteArray message = c.message();
        QList<QByteArray> lines{kInit};
        if (c.request)
            lines.append(QByteArray()); // GET_DATA
        for (const QByteArray& b : c.before)
            lines.append(b);
        lines.append(message);
        PeakWatch memory;
        memory.start();
        ThreadPeer peer(rig.server.port(), std::vector<QByteArray>(lines.begin(), lines.end()));
        ASSERT_TRUE(test::pumpUntil([&] { return peer.answered() == 1; }, 60000));
        if (c.request) {
            ASSERT_TRUE(rig.server.requestProject(1, 5));
        }
        EXPECT_TRUE(test::pumpUntil(
            [&] {
                memory.sample();
                return peer.done();
            },
            300000));
        ASSERT_EQ(peer.replies().size(), lines.size());
        EXPECT_FALSE(peer.replies().back().isEmpty());
        EXPECT_TRUE(rig.ui.errors.isEmpty());
        // The rows reach their table on the window's thread after the reply.
        // A second INIT's rows go with its client, and this peer leaves after
        // its last reply, maybe before they were filled: their count is
        // LongProjectListFillsTheTableOnce's, on a client that stays.
        if (c.request) {
            EXPECT_TRUE(test::pumpUntil(
                [&] {
                    memory.sample();
                    return c.rows(rig.dm.dm()) == c.expectedRows;
                },
                300000))
                << c.rows(rig.dm.dm()) << " of " << c.expectedRows;
        }
        const qint64 grown = memory.growthMb();
        std::printf("%s: %lld MB message, memory +%lld MB at most\n", c.name,
                    static_cast<long long>(message.size() >> 20), static_cast<long long>(grown));
        EXPECT_LT(grown, 8 * (message.size() >> 20));
    }
}

// A second INIT of 40,000 projects: the rows follow the highest REC_ID held,
// in message order, and the table's views are told once; a client leaving
// takes its rows in one go and leaves the others'.
TEST(SyncLargeMessages, LongProjectListFillsTheTableOnce)
{
    Rig rig;
    db::MemTable& p = rig.dm->dxClientProj;
    int resets = 0;
    QObject::connect(&p, &db::Dataset::rowsReset, [&] { ++resets; });
    SyncTestClient a, b;
    ASSERT_TRUE(a.connectTo(rig.server.port(), QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.2")));
    a.sendLine(QStringLiteral("INIT|C1|Tel|1|5#Fam#n#RU#10#"));
    ASSERT_FALSE(a.waitLine().isNull());
    ASSERT_TRUE(b.connectTo(rig.server.port(), QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.3")));
    b.sendLine(QStringLiteral("INIT|C2|Pad|2|8#Other#x#RU#3#|9#Third#y#RU#4#"));
    ASSERT_FALSE(b.waitLine().isNull());
    ASSERT_EQ(p.storedRowCount(), 5);

    constexpr int kProjects = 40'000;
    QByteArray init = "INIT|C1|Tel|" + QByteArray::number(kProjects) + "|";
    for (int i = 1; i <= kProjects; ++i)
        init += QByteArray::number(1000 + i) + "#\"Project " + QByteArray::number(i) + "\"#notes#RU#" +
                QByteArray::number(i) + "#|";
    resets = 0;
    a.send(init + '\n');
    ASSERT_EQ(a.waitLine(), QStringLiteral("INFO_R|C1|Успешное подключение").toUtf8());
    EXPECT_EQ(resets, 1);
    ASSERT_EQ(p.storedRowCount(), 5 + 1 + kProjects);
    QSet<int> recIds;
    for (int r = 0; r < p.storedRowCount(); ++r)
        recIds.insert(p.valueAt(r, 0).toInt());
    EXPECT_EQ(recIds.size(), p.storedRowCount());
    // The new-project row, then the list in message order.
    EXPECT_EQ(p.valueAt(5, 0).toInt(), 6);
    EXPECT_EQ(p.valueAt(5, 1).toInt(), 1);
    EXPECT_EQ(p.valueAt(5, 2).toInt(), 0);
    for (int i : {1, 2, kProjects / 2, kProjects}) {
        SCOPED_TRACE(i);
        const int r = 5 + i;
        EXPECT_EQ(p.valueAt(r, 0).toInt(), 6 + i);
        EXPECT_EQ(p.valueAt(r, 1).toInt(), 1);
        EXPECT_EQ(p.valueAt(r, 2).toInt(), 1000 + i);
        EXPECT_EQ(p.valueAt(r, 3).toString(), QStringLiteral("Project %1").arg(i));
        EXPECT_EQ(p.valueAt(r, 5).toInt(), i);
        EXPECT_EQ(p.valueAt(r, 6).toString(), QStringLiteral("notes"));
    }

    resets = 0;
    b.close();
    ASSERT_TRUE(test::pumpUntil([&] { return p.storedRowCount() == 2 + 1 + kProjects; }, 60000));
    EXPECT_EQ(resets, 1);
    for (int r = 0; r < p.storedRowCount(); ++r)
        ASSERT_EQ(p.valueAt(r, 1).toInt(), 1) << r;
    a.close();
    ASSERT_TRUE(test::pumpUntil([&] { return p.storedRowCount() == 0; }, 60000));
    EXPECT_TRUE(rig.ui.errors.isEmpty());
}
