// The synchronisation server over real sockets on the loopback address: the
// accept step, the receive exchange, a table of bad messages, two clients at
// once, and stopping.
#include "support/SyncTestUi.h"

#include "database/TdmMain.h"
#include "support/DataModuleFixture.h"
#include "support/SyncTestClient.h"
#include "sync/SyncServer.h"

#include <QCryptographicHash>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace kl;
using namespace kl::sync;
using kl::test::SyncTestClient;

namespace {

// One project: number 5, a quoted name, notes, language and a person count of 10. The quotes
// belong to the message format, so the name is stored as Fam.
const QString kInit = QStringLiteral("INIT|C1|Tel|1|5#\"Fam\"#n#RU#10#");

// Turns each stored row into one comma-separated string. A null is written as <null>, because
// toString would make it look the same as an empty text, and the tests below expect both.
QStringList rows(const db::MemTable& t)
{
    QStringList out;
    for (int r = 0; r < t.storedRowCount(); ++r) {
        QStringList v;
        for (int c = 0; c < t.fieldCount(); ++c)
            v << (t.valueAt(r, c).isNull() ? QStringLiteral("<null>") : t.valueAt(r, c).toString());
        out << v.join(QLatin1Char(','));
    }
    return out;
}

// A server on 127.0.0.1 and a port of its choosing, with the data module's tables.
struct ServerRig {
    // The order of these members matters: the server is built from the data module and the ui, so
    // they come first, and it is destroyed before them.
    test::DataModuleFixture dm;
    test::SyncTestUi ui;
    SyncServer server{dm.dm(), ui};

    ServerRig()
    {
        ui.server = &server;
        server.start(QStringLiteral("127.0.0.1"), 0);
    }

    // A client that sent INIT and was accepted.
    std::unique_ptr<SyncTestClient> accepted(const QString& init = kInit)
    {
        // Returns only after the server has replied, so the client's rows are in the tables by
        // then. In a new rig this client has number 1, which is what requestProject(1, 5) refers
        // to.
        auto c = std::make_unique<SyncTestClient>();
        EXPECT_TRUE(c->connectTo(server.port()));
        c->sendLine(init);
        EXPECT_FALSE(c->waitLine().isNull());
        return c;
    }

    // All eight tables as one text, to compare before and after. The marker after each table keeps
    // a row that moved to the neighbouring table from going unnoticed.
    QByteArray state()
    {
        QStringList all;
        for (db::MemTable* t : {&dm->dxClient, &dm->dxClientProj, &dm->dxProjMob, &dm->dxPersMob, &dm->dxFamMob,
                                &dm->dxChildMob, &dm->dxDatesMob, &dm->dxPlaceMob})
            all << rows(*t) << QStringLiteral("--");
        return all.join(QLatin1Char('\n')).toUtf8();
    }
};

} // namespace

TEST(SyncServer, AcceptedClientIsIdentified)
{
    ServerRig rig;
    SyncTestClient c;
    ASSERT_TRUE(c.connectTo(rig.server.port()));
    c.sendLine(kInit);
    EXPECT_EQ(c.waitLine(), QStringLiteral("INFO_R|C1|Успешное подключение").toUtf8());
    ASSERT_EQ(rig.ui.asked.size(), 1);
    EXPECT_EQ(rig.ui.asked[0].first, QStringLiteral("Tel"));
    EXPECT_EQ(rig.ui.asked[0].second, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(rows(rig.dm->dxClient), QStringList{QStringLiteral("1,1,Tel,<null>,C1")});
    // One announced project gives two rows: the server puts a row with project number 0 first,
    // standing for a new project on the phone, and then the phone's own project 5.
    EXPECT_EQ(rows(rig.dm->dxClientProj),
              (QStringList{QStringLiteral("1,1,0,[новый проект],RU,0,<null>"), QStringLiteral("2,1,5,Fam,RU,10,n")}));
    EXPECT_TRUE(rig.ui.errors.isEmpty());

    // Its connection closing forgets it.
    c.close();
    // The server learns of the closed connection through the event loop, so the rows vanish some
    // time after close() and have to be waited for.
    ASSERT_TRUE(test::pumpUntil([&] { return rig.dm->dxClient.storedRowCount() == 0; }, 60000));
    EXPECT_EQ(rig.dm->dxClientProj.storedRowCount(), 0);
}

TEST(SyncServer, RefusedClientIsClosedWithoutReply)
{
    ServerRig rig;
    // Scripts the answer to the next question about a client: no.
    rig.ui.answers.push_back(false);
    SyncTestClient c;
    ASSERT_TRUE(c.connectTo(rig.server.port()));
    c.sendLine(kInit);
    EXPECT_TRUE(c.waitClosed());
    EXPECT_TRUE(c.received().isEmpty());
    EXPECT_EQ(rig.dm->dxClient.storedRowCount(), 0);
    EXPECT_EQ(rig.dm->dxClientProj.storedRowCount(), 0);
}

// Walks through a whole receive. The desktop asks with GET_DATA, and the phone then sends six
// messages in a fixed order, waiting for the answer to each before the next. The last one,
// GET_PLACE, is answered by DONE_LOAD, and the import runs once.
TEST(SyncServer, ReceiveExchangeRepliesInOrder)
{
    ServerRig rig;
    auto c = rig.accepted();
    ASSERT_TRUE(rig.server.requestProject(1, 5));
    EXPECT_EQ(c->waitLine(), QByteArray("GET_DATA|C1|5"));
    // The record starts with 5, the project that was asked for; a different number is refused, as
    // the table of bad messages shows.
    c->sendLine(QStringLiteral("GET_PROJ|C1|1|5#7#KLX#Fam#d#RU#"));
    EXPECT_EQ(c->waitLine(), QByteArray("GET_PROJ_DONE|C1|5|DONE"));
    // Three pieces, one answer, after the third.
    c->sendLine(QStringLiteral("GET_PERS|C1|1|1#2#M#Иван#\"Анна Мария\"#Иванов##0#1#x#3#4###|"), 3);
    EXPECT_EQ(c->waitLine(), QByteArray("GET_PERS_DONE|C1|5|DONE"));
    EXPECT_TRUE(c->pendingLines().isEmpty());
    ASSERT_EQ(rig.dm->dxPersMob.storedRowCount(), 1);
    // The quoted name is stored without its quotes, the two flags sent as 0 and 1 are expected as
    // true and false in that order, and the three empty fields at the end become null.
    EXPECT_EQ(rows(rig.dm->dxPersMob)[0],
              QStringLiteral("1,2,M,Иван,Анна Мария,Иванов,,true,false,x,3,4,<null>,<null>,<null>"));
    c->sendLine(QStringLiteral("GET_FAM|C1|1|1#3#null#1#null#0##notes#|"));
    EXPECT_EQ(c->waitLine(), QByteArray("GET_FAM_DONE|C1|5|DONE"));
    // Both the word null and an empty field end up as null here, and the flag 0 as false.
    EXPECT_EQ(rows(rig.dm->dxFamMob)[0], QStringLiteral("1,3,<null>,1,<null>,false,<null>,notes,<null>"));
    c->sendLine(QStringLiteral("GET_CHILD|C1|0|"));
    EXPECT_EQ(c->waitLine(), QByteArray("GET_CHILD_DONE|C1|5|DONE"));
    c->sendLine(QStringLiteral("GET_DATES|C1|1|3#null#0#0#0#1#2#1900#0#0#0#0#\"01.02.1900\"|"));
    EXPECT_EQ(c->waitLine(), QByteArray("GET_DATES_DONE|C1|5|DONE"));
    c->sendLine(QStringLiteral("GET_PLACE|C1|1|4#null#0#1#Town#null#37,6173#55.7558#null|"));
    EXPECT_EQ(c->waitLine(), QByteArray("DONE_LOAD|C1|5|DONE"));
    EXPECT_EQ(rig.ui.imports, 1);
    EXPECT_EQ(rig.ui.steps, 6);
    // Null is not stored as such in a place: the second field becomes -1, the absent long name is
    // taken from the short one, and the last field becomes an empty text. Coordinates are read
    // with a decimal comma or a point, so 37,6173 gives 37.6173.
    EXPECT_EQ(rows(rig.dm->dxPlaceMob)[0], QStringLiteral("4,-1,0,1,Town,Town,37.6173,55.7558,"));
    // The message box may come after DONE_LOAD has gone out, hence the wait.
    ASSERT_TRUE(test::pumpUntil([&] { return !rig.ui.infos.isEmpty(); }, 60000));
    EXPECT_EQ(rig.ui.infos, QStringList{QStringLiteral("The project was loaded")});
    EXPECT_TRUE(rig.ui.errors.isEmpty());
}

TEST(SyncServer, BadMessagesChangeNothing)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        bool beforeAccept = false; // sent instead of INIT
        bool request = true;       // after GET_DATA
        bool error = false;        // the receive error box
        bool closed = false;
    };
    // Three outcomes are covered. Before acceptance a wrong message closes the connection. From an
    // accepted client, data nobody asked for is ignored without a word. After GET_DATA a wrong
    // message gives one error box and the connection stays. The huge count 2147483648 is one more
    // than a signed 32-bit number can hold, and the count mismatch announces 2 records but carries
    // 3. In the UTF-8 case the # right after \xfe also ends the hex escape; a hex digit there
    // would be read as part of it.
    const Case cases[] = {
        {"data before acceptance", "GET_PERS|C1|0|\n", true, false, false, true},
        {"garbage before acceptance", "HELLO\n", true, false, false, true},
        {"INIT with a bad count", "INIT|C1|Tel|2|5#a#n#RU#10#\n", true, false, false, true},
        {"unsolicited data", "GET_PERS|C1|0|\n", false, false, false, false},
        {"another project", "GET_PROJ|C1|1|6#7#KLX#Fam#d#RU#\n", false, true, true, false},
        {"another client number", "GET_PROJ|C2|1|5#7#KLX#Fam#d#RU#\n", false, true, true, false},
        {"out of order", "GET_PERS|C1|0|\n", false, true, true, false},
        {"count mismatch", "GET_PROJ|C1|2|5#7#K#F#d#RU#|5#7#K#F#d#RU#|5#7#K#F#d#RU#\n", false, true, true, false},
        {"id not a number", "GET_PROJ|C1|1|abc#7#K#F#d#RU#\n", false, true, true, false},
        {"record short", "GET_PROJ|C1|1|5#7#K\n", false, true, true, false},
        {"invalid UTF-8", "GET_PROJ|C1|1|5#7#K#F\xff\xfe#d#RU#\n", false, true, true, false},
        {"stray quote", "GET_PROJ|C1|1|5#7#K#\"F#d#RU#\n", false, true, true, false},
        {"huge count", "GET_PROJ|C1|2147483648|5#7#K#F#d#RU#\n", false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server for each case, so no case sees the clients or errors of the one before.
        ServerRig rig;
        // The receive tables hold a previous exchange's rows.
        rig.dm->dxPersMob.open();
        rig.dm->dxPersMob.appendRecord({9, 9, QStringLiteral("F"), QStringLiteral("Old")});
        std::unique_ptr<SyncTestClient> client;
        if (c.beforeAccept) {
            client = std::make_unique<SyncTestClient>();
            ASSERT_TRUE(client->connectTo(rig.server.port()));
        } else {
            client = rig.accepted();
        }
        if (c.request) {
            ASSERT_TRUE(rig.server.requestProject(1, 5));
            EXPECT_EQ(client->waitLine(), QByteArray("GET_DATA|C1|5"));
        }
        // Taken after the request, so that only the effect of the bad message is compared.
        const QByteArray before = rig.state();
        client->send(c.bytes);
        if (c.closed) {
            EXPECT_TRUE(client->waitClosed());
        } else {
            // Where no error is expected the wait runs its full 200 and gives a late error box
            // time to appear; its result is not checked, since running out is the normal end
            // there.
            test::pumpUntil([&] { return !rig.ui.errors.isEmpty(); }, c.error ? 60000 : 200);
            EXPECT_TRUE(client->connected());
        }
        EXPECT_TRUE(client->pendingLines().isEmpty());
        EXPECT_EQ(rig.ui.errors.size(), c.error ? 1 : 0);
        EXPECT_EQ(rig.ui.imports, 0);
        EXPECT_EQ(rig.ui.steps, 0);
        if (!c.closed) {
            EXPECT_EQ(rig.state(), before);
            // A new start works.
            ASSERT_TRUE(rig.server.requestProject(1, 5));
            EXPECT_EQ(client->waitLine(), QByteArray("GET_DATA|C1|5"));
            client->sendLine(QStringLiteral("GET_PROJ|C1|1|5#7#KLX#Fam#d#RU#"));
            EXPECT_EQ(client->waitLine(), QByteArray("GET_PROJ_DONE|C1|5|DONE"));
        } else {
            EXPECT_EQ(rig.dm->dxClient.storedRowCount(), 0);
        }
    }
}

TEST(SyncServer, OversizedLineClosesOnlyItsConnection)
{
    ServerRig rig;
    auto good = rig.accepted();
    SyncTestClient big;
    ASSERT_TRUE(big.connectTo(rig.server.port()));
    // 65 MiB without a line end, so it is one line that never finishes. The server must give up on
    // it instead of collecting bytes without limit.
    big.send(QByteArray(65 * 1024 * 1024, 'a'));
    EXPECT_TRUE(big.waitClosed(10000));
    EXPECT_TRUE(good->connected());
    ASSERT_TRUE(rig.server.requestProject(1, 5));
    EXPECT_EQ(good->waitLine(), QByteArray("GET_DATA|C1|5"));
}

// Each message is cut in two and the halves of the two phones alternate, so the server must keep
// unfinished input per connection. With one shared buffer, INIT|C2| would be joined to
// GET_PROJ|C1| and neither message could be read.
TEST(SyncServer, TwoClientsInterleaving)
{
    ServerRig rig;
    auto a = rig.accepted();
    // Another phone, from an address of its own.
    SyncTestClient b;
    ASSERT_TRUE(b.connectTo(rig.server.port(), QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.2")));
    ASSERT_TRUE(rig.server.requestProject(1, 5));
    EXPECT_EQ(a->waitLine(), QByteArray("GET_DATA|C1|5"));
    const QByteArray initB = "INIT|C2|Phone|0|\n";
    const QByteArray projA = "GET_PROJ|C1|1|5#7#KLX#Fam#d#RU#\n";
    b.send(initB.left(8));
    a->send(projA.left(12));
    b.send(initB.mid(8));
    a->send(projA.mid(12));
    EXPECT_EQ(a->waitLine(), QByteArray("GET_PROJ_DONE|C1|5|DONE"));
    EXPECT_EQ(b.waitLine(), QByteArray("INFO_R|C2|") + QStringLiteral("Успешное подключение").toUtf8());
    EXPECT_EQ(rig.dm->dxClient.storedRowCount(), 2);
    EXPECT_TRUE(rig.ui.errors.isEmpty());
}

TEST(SyncServer, StopSaysGoodbyeToEveryConnection)
{
    ServerRig rig;
    auto a = rig.accepted();
    SyncTestClient b; // never identified
    ASSERT_TRUE(b.connectTo(rig.server.port()));
    // Read while the server still listens, because the late client needs it after the stop.
    const quint16 port = rig.server.port();
    EXPECT_EQ(rig.server.address(), QHostAddress(QStringLiteral("127.0.0.1")));
    rig.server.StopSyncServer();
    EXPECT_TRUE(a->waitClosed());
    EXPECT_TRUE(b.waitClosed());
    // The farewell is 15 bytes long. This client got its acceptance earlier, so only the tail is
    // compared, while the one that never sent INIT must have received nothing else.
    EXPECT_EQ(a->received().right(15), QByteArray("DISCONNECT|ALL\n"));
    EXPECT_EQ(b.received(), QByteArray("DISCONNECT|ALL\n"));
    EXPECT_EQ(rig.dm->dxClient.storedRowCount(), 0);
    EXPECT_EQ(rig.dm->dxClientProj.storedRowCount(), 0);
    EXPECT_EQ(rig.ui.logLines.last(), QStringLiteral("Server: Сервер остановлен"));
    SyncTestClient late;
    EXPECT_FALSE(late.connectTo(port));
}

TEST(SyncServer, ListensOnlyOnTheChosenAddress)
{
    test::DataModuleFixture dm;
    test::SyncTestUi ui;
    SyncServer server(dm.dm(), ui);
    ui.server = &server;
    server.start(QStringLiteral("127.0.0.1"), 0);
    SyncTestClient other;
    EXPECT_FALSE(other.connectTo(server.port(), QStringLiteral("127.0.0.2")));
    SyncTestClient same;
    EXPECT_TRUE(same.connectTo(server.port()));
    EXPECT_THROW(server.start(QStringLiteral("not an address"), 0), Error);
}
