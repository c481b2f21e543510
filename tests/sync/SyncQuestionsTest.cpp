// Who the user is asked about, with real clients on the loopback range (each
// client from its own 127.0.0.x address): one question open at a time, a
// refused address never asked about again (its number from elsewhere is),
// one new question per address a minute and a few from all addresses, a
// client accepted before served without a question. Each
// row is a script of clients arriving and answers given; the server's clock
// for the question rate is the test's.
#include "support/SyncTestUi.h"

#include "database/TdmMain.h"
#include "support/DataModuleFixture.h"
#include "support/SyncTestClient.h"
#include "sync/SyncServer.h"

#include <gtest/gtest.h>

#include <map>

using namespace kl;
using namespace kl::sync;
using kl::test::SyncTestClient;

namespace {

enum class Outcome {
    Asked,  // a question about it opens
    Waits,  // kept open without a question yet (another is open)
    Served, // answered at once, no question
    Closed, // closed without a question or a reply
    Leaves, // (no `from`) the client `no` closes its connection
};

struct Step {
    const char* from = nullptr; // a client connects from here and sends INIT with `no`
    const char* no = nullptr;
    Outcome outcome = Outcome::Asked;
    int answer = -1;         // then the open question is answered: 1 yes, 0 no
    qint64 laterMs = 0;      // the clock moved on before the step
    int askedAfter = 0;      // questions asked in all after the step
};

struct QuestionCase {
    const char* name;
    std::vector<Step> steps;
};

QByteArray served(const QString& no)
{
    return (QStringLiteral("INFO_R|") + no + QStringLiteral("|Успешное подключение")).toUtf8();
}

int initsHeard(const test::SyncTestUi& ui)
{
    int n = 0;
    for (const QString& l : ui.logLines)
        n += l.startsWith(QStringLiteral("Client: ")) && l.endsWith(QStringLiteral(": INIT")) ? 1 : 0;
    return n;
}

// A stranger's program: INIT after INIT from one address, a new number each
// time, two seconds apart, for a minute, and again two minutes later.
std::vector<Step> strangerFlood()
{
    static const std::vector<QByteArray> numbers = [] {
        std::vector<QByteArray> out;
        for (int k = 0; k <= 31; ++k)
            out.push_back("S" + QByteArray::number(k));
        return out;
    }();
    std::vector<Step> steps{{"127.0.0.2", numbers[0].constData(), Outcome::Asked, 0, 0, 1}};
    for (int k = 1; k <= 30; ++k)
        steps.push_back({"127.0.0.2", numbers[size_t(k)].constData(), Outcome::Closed, -1, 2000, 1});
    steps.push_back({"127.0.0.2", numbers[31].constData(), Outcome::Closed, -1, 120000, 1});
    return steps;
}

} // namespace

TEST(SyncQuestions, WhoIsAskedAbout)
{
    const std::vector<QuestionCase> cases = {
        {"a refusal holds for the address, not for the number elsewhere",
         {{"127.0.0.3", "PHONE", Outcome::Asked, 0, 0, 1},
          {"127.0.0.2", "PHONE", Outcome::Asked, 1, 0, 2},
          {"127.0.0.2", "PHONE", Outcome::Served, -1, 0, 2},
          {"127.0.0.3", "C2", Outcome::Closed, -1, 120000, 2},
          {"127.0.0.3", "PHONE", Outcome::Closed, -1, 0, 2}}},
        {"all addresses together raise a few questions a minute",
         {{"127.0.0.2", "C1", Outcome::Asked, -1, 0, 1},
          {"127.0.0.3", "C2", Outcome::Waits, -1, 0, 1},
          {"127.0.0.4", "C3", Outcome::Waits, -1, 0, 1},
          {"127.0.0.5", "C4", Outcome::Closed, -1, 0, 1},
          {"127.0.0.6", "C5", Outcome::Closed, -1, 59000, 1},
          {"127.0.0.7", "C6", Outcome::Waits, -1, 1000, 1},
          {nullptr, nullptr, Outcome::Asked, 0, 0, 2},
          {nullptr, nullptr, Outcome::Asked, 0, 0, 3},
          {nullptr, nullptr, Outcome::Asked, 0, 0, 4},
          {nullptr, nullptr, Outcome::Asked, 0, 0, 4}}},
        {"one question at a time, the next when it is answered",
         {{"127.0.0.2", "C1", Outcome::Asked, -1, 0, 1},
          {"127.0.0.3", "C2", Outcome::Waits, -1, 0, 1},
          {"127.0.0.4", "C3", Outcome::Waits, -1, 0, 1},
          {nullptr, nullptr, Outcome::Asked, 1, 0, 2},
          {nullptr, nullptr, Outcome::Asked, 0, 0, 3},
          {nullptr, nullptr, Outcome::Asked, 1, 0, 3}}},
        {"an address raises one new question a minute",
         {{"127.0.0.2", "C1", Outcome::Asked, 1, 0, 1},
          {"127.0.0.2", "C2", Outcome::Closed, -1, 30000, 1},
          {"127.0.0.2", "C3", Outcome::Asked, 1, 31000, 2}}},
        {"a question left open holds its address for the minute",
         {{"127.0.0.2", "C1", Outcome::Asked, -1, 0, 1},
          {"127.0.0.2", "C2", Outcome::Closed, -1, 59000, 1},
          {nullptr, nullptr, Outcome::Asked, 1, 0, 1}}},
        {"a client accepted before comes in without a question",
         {{"127.0.0.2", "C1", Outcome::Asked, 1, 0, 1},
          {"127.0.0.2", "C1", Outcome::Served, -1, 0, 1},
          // The same number from another address is asked about; a "no"
          // there leaves the phone at its own address served.
          {"127.0.0.3", "C1", Outcome::Asked, 0, 0, 2},
          {"127.0.0.2", "C1", Outcome::Served, -1, 0, 2}}},
        {"the same client again while asked keeps its one question",
         {{"127.0.0.2", "C1", Outcome::Asked, -1, 0, 1},
          {"127.0.0.2", "C1", Outcome::Waits, -1, 0, 1},
          {nullptr, nullptr, Outcome::Asked, 1, 0, 1}}},
        {"the answer about a client that left holds for its return",
         {{"127.0.0.2", "C1", Outcome::Asked, -1, 0, 1},
          {nullptr, "C1", Outcome::Leaves, 1, 0, 1},
          {"127.0.0.2", "C1", Outcome::Served, -1, 0, 1}}},
        {"a waiting client that leaves is not asked about",
         {{"127.0.0.2", "C1", Outcome::Asked, -1, 0, 1},
          {"127.0.0.3", "C2", Outcome::Waits, -1, 0, 1},
          {nullptr, "C2", Outcome::Leaves, 1, 0, 1}}},
        {"INIT after INIT from one stranger, a new number each time", strangerFlood()},
    };
    for (const QuestionCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::DataModuleFixture dm;
        test::SyncTestUi ui;
        ui.holdAnswers = true;
        SyncServer server(dm.dm(), ui);
        ui.server = &server;
        qint64 now = 1'000'000;
        server.handler().setClock([&now] { return now; });
        server.start(QStringLiteral("127.0.0.1"), 0);
        std::vector<std::unique_ptr<SyncTestClient>> clients;
        std::map<QString, SyncTestClient*> latest; // by client number
        int answered = 0;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            SCOPED_TRACE(testing::Message() << "step " << i + 1);
            now += s.laterMs;
            const QString no = QString::fromLatin1(s.no);
            if (s.from) {
                auto client = std::make_unique<SyncTestClient>();
                ASSERT_TRUE(client->connectTo(server.port(), QStringLiteral("127.0.0.1"), QLatin1String(s.from)));
                const int heard = initsHeard(ui);
                client->sendLine(QStringLiteral("INIT|%1|Phone %1|0|").arg(no));
                ASSERT_TRUE(test::pumpUntil([&] { return initsHeard(ui) > heard; }, 60000));
                switch (s.outcome) {
                case Outcome::Served: EXPECT_EQ(client->waitLine(), served(no)); break;
                case Outcome::Closed:
                    EXPECT_TRUE(client->waitClosed());
                    EXPECT_TRUE(client->received().isEmpty());
                    break;
                case Outcome::Asked:
                    ASSERT_FALSE(ui.asked.isEmpty());
                    EXPECT_EQ(ui.asked.back().first, QString(QStringLiteral("Phone ") + no));
                    EXPECT_EQ(ui.asked.back().second, QString::fromLatin1(s.from));
                    [[fallthrough]];
                case Outcome::Waits:
                    EXPECT_TRUE(client->connected());
                    EXPECT_TRUE(client->pendingLines().isEmpty());
                    break;
                case Outcome::Leaves: break;
                }
                latest[no] = client.get();
                clients.push_back(std::move(client));
            } else if (s.outcome == Outcome::Leaves) {
                const int before = int(server.connections().size());
                latest[no]->close();
                ASSERT_TRUE(test::pumpUntil([&] { return int(server.connections().size()) < before; }, 60000));
            }
            if (s.answer >= 0) {
                ASSERT_EQ(ui.open.size(), 1u);
                const QString asked = ui.asked[answered++].first.mid(6);
                ui.answerOpen(s.answer == 1);
                SyncTestClient* client = latest[asked];
                if (client->connected()) {
                    if (s.answer == 1)
                        EXPECT_EQ(client->waitLine(), served(asked));
                    else
                        EXPECT_TRUE(client->waitClosed());
                }
            }
            EXPECT_EQ(ui.asked.size(), s.askedAfter);
            EXPECT_LE(ui.open.size(), 1u);
        }
        EXPECT_TRUE(ui.errors.isEmpty());
    }
}
