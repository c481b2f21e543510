// The phone the user accepted once, across program runs: the settings keep
// its number and address; in the next run it is served without a question
// while strangers from many loopback addresses hold every place, some of
// them sending its number. A number from another address is asked about,
// and a "No" there leaves the phone served.
#include "support/SyncTestUi.h"

#include "database/TdmMain.h"
#include "platform/settings/Registry.h"
#include "support/DataModuleFixture.h"
#include "support/PeerSockets.h"
#include "support/SyncTestClient.h"
#include "sync/SyncServer.h"
#include "sync/ui/SyncTabWidget.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

using namespace kl;
using namespace kl::sync;
using kl::test::SyncTestClient;

namespace {

const QString kPhoneAddress = QStringLiteral("127.0.0.40");

QByteArray served(const QString& no)
{
    return (QStringLiteral("INFO_R|") + no + QStringLiteral("|Успешное подключение")).toUtf8();
}

// One run of the program's server, remembering its clients where the tab does.
struct ServerRun {
    test::SyncTestUi ui;
    SyncServer server;

    explicit ServerRun(DmMemTables& tables) : server(tables, ui)
    {
        ui.server = &server;
        server.handler().keepKnownClientsIn(kSyncClientsKey);
        server.start(QStringLiteral("127.0.0.1"), 0);
    }

    // The phone connects from its address and says who it is: the first line back.
    QByteArray phoneComes()
    {
        SyncTestClient phone;
        if (!phone.connectTo(server.port(), QStringLiteral("127.0.0.1"), kPhoneAddress))
            return {};
        phone.sendLine(QStringLiteral("INIT|PHONE|My phone|0|"));
        return phone.waitLine();
    }
};

QJsonArray keptClients()
{
    Registry reg;
    if (!reg.openKey(kSyncClientsKey, false))
        return {};
    return QJsonDocument::fromJson(reg.readString(QStringLiteral("Known")).toUtf8()).array();
}

} // namespace

TEST(SyncKnownClients, APhoneAcceptedOnceIsServedInTheNextRunWhileStrangersHoldEveryPlace)
{
    Registry().deleteKey(kSyncClientsKey);
    test::DataModuleFixture dm;
    {
        ServerRun first(dm.dm());
        EXPECT_EQ(first.phoneComes(), served(QStringLiteral("PHONE")));
        EXPECT_EQ(first.ui.asked.size(), 1);
    }
    EXPECT_EQ(keptClients(), (QJsonArray{QJsonArray{QStringLiteral("PHONE"), kPhoneAddress}}));

    // The next run: the strangers hold all places, each from its own address,
    // the first three with the phone's number; the user has not answered yet.
    ServerRun next(dm.dm());
    next.ui.holdAnswers = true;
    next.server.setInitTimeout(600000);
    const quint16 port = next.server.port();
    std::vector<int> strangers(kMaxConnections, -1);
    std::atomic<bool> opened = false;
    std::thread flood([&] {
        for (int k = 0; k < kMaxConnections; ++k) {
            const std::string from = "127.0.1." + std::to_string(k + 1);
            strangers[size_t(k)] = test::rawConnect(from.c_str(), port, true);
            if (k < 3)
                test::sendAll(strangers[size_t(k)], "INIT|PHONE|My phone|0|\n");
        }
        opened = true;
    });
    EXPECT_TRUE(test::pumpUntil([&] { return opened && next.server.connections().size() == kMaxConnections; }));
    flood.join();
    // The number alone is no proof: the forged INITs are asked about, each
    // listed for the user.
    ASSERT_TRUE(test::pumpUntil([&] { return next.ui.asked.size() == 3; }));
    EXPECT_EQ(next.ui.asked.first().second, QStringLiteral("127.0.1.1"));

    EXPECT_EQ(next.phoneComes(), served(QStringLiteral("PHONE")));
    EXPECT_EQ(next.ui.asked.size(), 3);
    EXPECT_LE(next.server.connections().size(), kMaxConnections);

    // "No" to the stranger that sent the phone's number leaves the phone served.
    next.ui.answerOpen(false);
    ASSERT_TRUE(test::pumpUntil([&] { return test::closedByServer(strangers[0]); }));
    EXPECT_EQ(next.phoneComes(), served(QStringLiteral("PHONE")));
    for (int fd : strangers)
        ::close(fd);
}

// What the settings hold is read as outside text: broken lists, wrong shapes
// and overlong texts are passed over, and the list stays bounded.
TEST(SyncKnownClients, BadListsInTheSettingsAreSkipped)
{
    const QString many = [] {
        QJsonArray list;
        for (int k = 0; k < kMaxKnownClients + 10; ++k)
            list.append(QJsonArray{QStringLiteral("N%1").arg(k), QStringLiteral("127.0.2.%1").arg(k + 1)});
        return QString::fromUtf8(QJsonDocument(list).toJson());
    }();
    const struct {
        const char* name;
        QString value;
        bool phoneKnown; // PHONE at the phone's address is served without a question
    } cases[] = {
        {"not JSON", QStringLiteral("[[\"PHONE\","), false},
        {"an object", QStringLiteral("{\"PHONE\":\"127.0.0.40\"}"), false},
        {"numbers", QStringLiteral("[[1,2]]"), false},
        {"three texts", QStringLiteral("[[\"PHONE\",\"127.0.0.40\",\"x\"]]"), false},
        {"overlong number", QStringLiteral("[[\"%1\",\"127.0.0.40\"],[\"PHONE\",\"127.0.0.41\"]]").arg(QString(5000, QLatin1Char('P'))), false},
        {"the phone among bad entries", QStringLiteral("[7,[\"PHONE\"],[\"PHONE\",\"127.0.0.40\"]]"), true},
        {"more than are kept", many, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            Registry reg;
            reg.deleteKey(kSyncClientsKey);
            reg.openKey(kSyncClientsKey, true);
            reg.writeString(QStringLiteral("Known"), c.value);
            reg.sync();
        }
        test::DataModuleFixture dm;
        ServerRun run(dm.dm());
        EXPECT_EQ(run.phoneComes(), served(QStringLiteral("PHONE")));
        EXPECT_EQ(run.ui.asked.size(), c.phoneKnown ? 0 : 1);
    }
    // Accepting one more keeps the newest ones only.
    QJsonArray kept = keptClients();
    EXPECT_EQ(kept.size(), kMaxKnownClients);
    EXPECT_EQ(kept.last(), (QJsonArray{QStringLiteral("PHONE"), kPhoneAddress}));
    Registry().deleteKey(kSyncClientsKey);
}
