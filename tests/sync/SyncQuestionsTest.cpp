// Who the user is asked about, with real clients on the loopback range (each
// client from its own 127.0.0.x address): every client listed at once, one
// entry per address, a refused address never asked about again (its number
// from elsewhere is), a client accepted before served without a question,
// and a new phone listed while a stranger asks from many addresses. Each row
// is a script of clients arriving and answers given.
#include "support/SyncTestUi.h"

#include "database/TdmMain.h"
#include "support/DataModuleFixture.h"
#include "support/SyncTestClient.h"
#include "sync/SyncServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

using namespace kl;
using namespace kl::sync;
using kl::test::SyncTestClient;

namespace {

enum class Outcome {
    Asked,  // listed for the user as a new question
    Waits,  // kept open, listed under the question it had
    Served, // answered at once, no question
    Closed, // closed without a question or a reply
    Leaves, // (no `from`) the client `no` closes its connection
};

struct Step {
    const char* from = nullptr; // a client connects from here and sends INIT with `no`
    const char* no = nullptr;
    Outcome outcome = Outcome::Asked;
    int answer = -1;   // then the oldest question held is answered: 1 yes, 0 no
    int askedAfter = 0; // questions asked in all after the step
    int listed = -1;    // clients listed for the user after the step (-1: not checked)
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
// time: its address keeps one entry, the newest.
std::vector<Step> strangerFromOneAddress()
{
    static const std::vector<QByteArray> numbers = [] {
        std::vector<QByteArray> out;
        for (int k = 0; k < 30; ++k)
            out.push_back("S" + QByteArray::number(k));
        return out;
    }();
    std::vector<Step> steps;
    for (int k = 0; k < 30; ++k)
        steps.push_back({"127.0.0.2", numbers[size_t(k)].constData(), Outcome::Asked, -1, k + 1, 1});
    return steps;
}

// A server on the loopback address whose user answers only when a test
// gives the answer.
struct QuestionsServer {
    QuestionsServer()
    {
        ui.holdAnswers = true;
        ui.server = &server;
        server.start(QStringLiteral("127.0.0.1"), 0);
    }
    test::DataModuleFixture dm;
    test::SyncTestUi ui;
    SyncServer server{dm.dm(), ui};
};

} // namespace

TEST(SyncQuestions, WhoIsAskedAbout)
{
    const std::vector<QuestionCase> cases = {
        {"a refusal holds for the address, not for the number elsewhere",
         {{"127.0.0.3", "PHONE", Outcome::Asked, 0, 1, 0},
          {"127.0.0.2", "PHONE", Outcome::Asked, 1, 2, 0},
          {"127.0.0.2", "PHONE", Outcome::Served, -1, 2, 0},
          {"127.0.0.3", "C2", Outcome::Closed, -1, 2, 0},
          {"127.0.0.3", "PHONE", Outcome::Closed, -1, 2, 0}}},
        {"every address is listed at once, answers in any order",
         {{"127.0.0.2", "C1", Outcome::Asked, -1, 1, 1},
          {"127.0.0.3", "C2", Outcome::Asked, -1, 2, 2},
          {"127.0.0.4", "C3", Outcome::Asked, -1, 3, 3},
          {"127.0.0.5", "C4", Outcome::Asked, -1, 4, 4},
          {nullptr, nullptr, Outcome::Asked, 1, 4, 3},
          {nullptr, nullptr, Outcome::Asked, 0, 4, 2},
          {"127.0.0.6", "C5", Outcome::Asked, 1, 5, 2},
          {nullptr, nullptr, Outcome::Asked, 1, 5, 1},
          {nullptr, nullptr, Outcome::Asked, 0, 5, 0}}},
        {"a new number from an address takes the address's place",
         {{"127.0.0.2", "C1", Outcome::Asked, -1, 1, 1},
          {"127.0.0.2", "C2", Outcome::Asked, -1, 2, 1},
          {nullptr, nullptr, Outcome::Asked, 1, 2, 0},
          {"127.0.0.2", "C2", Outcome::Served, -1, 2, 0},
          {"127.0.0.2", "C1", Outcome::Asked, -1, 3, 1}}},
        {"a client accepted before comes in without a question",
         {{"127.0.0.2", "C1", Outcome::Asked, 1, 1, 0},
          {"127.0.0.2", "C1", Outcome::Served, -1, 1, 0},
          // The same number from another address is asked about; a "no"
          // there leaves the phone at its own address served.
          {"127.0.0.3", "C1", Outcome::Asked, 0, 2, 0},
          {"127.0.0.2", "C1", Outcome::Served, -1, 2, 0}}},
        {"the same client again while asked keeps its one question",
         {{"127.0.0.2", "C1", Outcome::Asked, -1, 1, 1},
          {"127.0.0.2", "C1", Outcome::Waits, -1, 1, 1},
          {nullptr, nullptr, Outcome::Asked, 1, 1, 0}}},
        {"the answer about a client that left holds for its return",
         {{"127.0.0.2", "C1", Outcome::Asked, -1, 1, 1},
          {nullptr, "C1", Outcome::Leaves, 1, 1, 0},
          {"127.0.0.2", "C1", Outcome::Served, -1, 1, 0}}},
        {"a client that leaves stays listed, and a no holds for its return",
         {{"127.0.0.2", "C1", Outcome::Asked, -1, 1, 1},
          {"127.0.0.3", "C2", Outcome::Asked, -1, 2, 2},
          {nullptr, "C2", Outcome::Leaves, -1, 2, 2},
          {nullptr, nullptr, Outcome::Asked, 1, 2, 1},
          {nullptr, nullptr, Outcome::Asked, 0, 2, 0},
          {"127.0.0.3", "C2", Outcome::Closed, -1, 2, 0}}},
        {"INIT after INIT from one stranger, a new number each time", strangerFromOneAddress()},
    };
    for (const QuestionCase& c : cases) {
        SCOPED_TRACE(c.name);
        QuestionsServer rig;
        test::SyncTestUi& ui = rig.ui;
        SyncServer& server = rig.server;
        std::vector<std::unique_ptr<SyncTestClient>> clients;
        std::map<QString, SyncTestClient*> latest; // by client number
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            SCOPED_TRACE(testing::Message() << "step " << i + 1);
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
                ASSERT_FALSE(ui.open.empty());
                QString asked;
                for (const ClientQuestion& q : ui.questions)
                    if (q.id == ui.open.front())
                        asked = q.clientNo;
                ui.answerOpen(s.answer == 1);
                SyncTestClient* client = latest[asked];
                if (client && client->connected()) {
                    if (s.answer == 1)
                        EXPECT_EQ(client->waitLine(), served(asked));
                    else
                        EXPECT_TRUE(client->waitClosed());
                }
            }
            EXPECT_EQ(ui.asked.size(), s.askedAfter);
            if (s.listed >= 0) {
                EXPECT_EQ(int(ui.questions.size()), s.listed);
            }
        }
        EXPECT_TRUE(ui.errors.isEmpty());
    }
}

// A stranger asks from many addresses, one after another, more than the
// server keeps connections, while the user's new phone comes: the phone is
// listed beside them with its number and address, its connection kept; the
// user allows it and refuses all the others in one go, and then none of
// their addresses is heard again.
TEST(SyncQuestions, NewPhoneIsListedWhileAStrangerAsksFromManyAddresses)
{
    QuestionsServer rig;
    test::SyncTestUi& ui = rig.ui;
    SyncServer& server = rig.server;
    std::vector<std::unique_ptr<SyncTestClient>> strangers;
    const auto address = [](int i) { return QStringLiteral("127.0.%1.%2").arg(1 + i / 200).arg(2 + i % 200); };
    const auto stranger = [&](int i) {
        auto c = std::make_unique<SyncTestClient>();
        ASSERT_TRUE(c->connectTo(server.port(), QStringLiteral("127.0.0.1"), address(i)));
        c->sendLine(QStringLiteral("INIT|S%1|Phone|0|").arg(i));
        strangers.push_back(std::move(c));
    };
    const int before = kMaxConnections + 36, after = 50;
    for (int i = 0; i < before; ++i)
        stranger(i);
    ASSERT_TRUE(test::pumpUntil([&] { return int(ui.questions.size()) == before; }));
    SyncTestClient phone;
    const QString phoneAddress = QStringLiteral("127.0.9.9");
    ASSERT_TRUE(phone.connectTo(server.port(), QStringLiteral("127.0.0.1"), phoneAddress));
    phone.sendLine(QStringLiteral("INIT|MYPHONE|My phone|0|"));
    for (int i = before; i < before + after; ++i)
        stranger(i);
    ASSERT_TRUE(test::pumpUntil([&] { return int(ui.questions.size()) == before + after + 1; }));
    int phoneQuestion = 0;
    for (const ClientQuestion& q : ui.questions)
        if (q.clientNo == QLatin1String("MYPHONE")) {
            EXPECT_EQ(q.address, phoneAddress);
            EXPECT_EQ(q.name, QStringLiteral("My phone"));
            EXPECT_TRUE(q.connected);
            phoneQuestion = q.id;
        }
    ASSERT_NE(phoneQuestion, 0);
    EXPECT_LE(server.connections().size(), kMaxConnections);

    server.refuseAllBut(phoneQuestion);
    ASSERT_EQ(ui.questions.size(), 1u);
    server.acceptAnswer(phoneQuestion, true);
    EXPECT_EQ(phone.waitLine(), served(QStringLiteral("MYPHONE")));
    EXPECT_TRUE(ui.questions.empty());
    for (const auto& s : strangers)
        EXPECT_TRUE(s->waitClosed());
    // A refused address, with a number new or old, is closed unheard.
    for (int i : {0, before + after - 1}) {
        SyncTestClient again;
        ASSERT_TRUE(again.connectTo(server.port(), QStringLiteral("127.0.0.1"), address(i)));
        const int heard = initsHeard(ui);
        again.sendLine(QStringLiteral("INIT|NEW%1|Phone|0|").arg(i));
        ASSERT_TRUE(test::pumpUntil([&] { return initsHeard(ui) > heard; }));
        EXPECT_TRUE(again.waitClosed());
        EXPECT_TRUE(again.received().isEmpty());
    }
    EXPECT_TRUE(ui.questions.empty());
    EXPECT_EQ(ui.asked.size(), before + after + 1);
}

// The question the user has before them stays as it was shown, whatever
// comes after it: more clients than the list keeps, another number from its
// address, its own number again under another name. "Yes" then lets in its
// client (number and address) and no other.
TEST(SyncQuestions, HeldQuestionStaysAsShown)
{
    struct Case {
        const char* name;
        int messages;
        std::function<std::pair<QString, QString>(int i)> message; // address, INIT
    };
    const QString heldAddress = QStringLiteral("127.0.9.2");
    const std::vector<Case> cases = {
        {"more new addresses than the list keeps", kMaxQuestions + 40,
         [](int i) {
             return std::pair{QStringLiteral("127.0.%1.%2").arg(1 + i / 200).arg(2 + i % 200), QStringLiteral("INIT|S%1|Phone|0|").arg(i)};
         }},
        {"new numbers from its address", 20,
         [&](int i) { return std::pair{heldAddress, QStringLiteral("INIT|S%1|My phone|0|").arg(i)}; }},
        {"its number again under new names", 20,
         [&](int i) { return std::pair{heldAddress, QStringLiteral("INIT|MYPHONE|Stranger %1|0|").arg(i)}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuestionsServer rig;
        SyncServer& server = rig.server;
        SyncTestClient phone;
        ASSERT_TRUE(phone.connectTo(server.port(), QStringLiteral("127.0.0.1"), heldAddress));
        phone.sendLine(QStringLiteral("INIT|MYPHONE|My phone|0|"));
        ASSERT_TRUE(test::pumpUntil([&] { return rig.ui.questions.size() == 1; }));
        const ClientQuestion shown = rig.ui.questions.front();
        server.handler().holdQuestions({shown.id});
        std::vector<std::unique_ptr<SyncTestClient>> others;
        for (int i = 0; i < c.messages; ++i) {
            const auto [from, init] = c.message(i);
            auto other = std::make_unique<SyncTestClient>();
            ASSERT_TRUE(other->connectTo(server.port(), QStringLiteral("127.0.0.1"), from));
            const int heard = initsHeard(rig.ui);
            other->sendLine(init);
            ASSERT_TRUE(test::pumpUntil([&] { return initsHeard(rig.ui) > heard; }));
            others.push_back(std::move(other));
            const auto it = std::find_if(rig.ui.questions.begin(), rig.ui.questions.end(),
                                         [&](const ClientQuestion& q) { return q.id == shown.id; });
            ASSERT_NE(it, rig.ui.questions.end()) << "message " << i;
            EXPECT_EQ(it->clientNo, shown.clientNo);
            EXPECT_EQ(it->name, shown.name);
            EXPECT_EQ(it->address, shown.address);
        }
        EXPECT_LE(rig.ui.questions.size(), size_t(kMaxQuestions));
        server.acceptAnswer(shown.id, true);
        EXPECT_TRUE(server.handler().isKnownAddress(heldAddress));
        for (int i = 0; i < c.messages; ++i) {
            const QString from = c.message(i).first;
            if (from != heldAddress) {
                EXPECT_FALSE(server.handler().isKnownAddress(from)) << from.toStdString();
            }
        }
        // The phone's number from its address is served, now or on its next
        // connection; a stranger's number from there is not.
        SyncTestClient again;
        ASSERT_TRUE(again.connectTo(server.port(), QStringLiteral("127.0.0.1"), heldAddress));
        again.sendLine(QStringLiteral("INIT|MYPHONE|My phone|0|"));
        EXPECT_EQ(again.waitLine(), served(QStringLiteral("MYPHONE")));
        SyncTestClient stranger;
        ASSERT_TRUE(stranger.connectTo(server.port(), QStringLiteral("127.0.0.1"), heldAddress));
        const int heard = initsHeard(rig.ui);
        stranger.sendLine(QStringLiteral("INIT|S0|My phone|0|"));
        ASSERT_TRUE(test::pumpUntil([&] { return initsHeard(rig.ui) > heard; }));
        EXPECT_TRUE(stranger.pendingLines().isEmpty());
    }
}
