// The backstage synchronisation tab in the real main window: its refusals,
// the target list of each client, and the main path both ways with a
// scripted mobile client.
#include "MainWindowEnv.h"

#include "common/MainState.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "mainwindow/PersonsModel.h"
#include "mainwindow/backstage/Backstage.h"
#include "platform/settings/Registry.h"
#include "support/InterfaceLanguages.h"
#include "support/ProjectFixture.h"
#include "support/Screenshot.h"
#include "support/SyncTestClient.h"
#include "support/Wait.h"
#include "platform/ui/Dialogs.h"
#include "sync/ui/KnownPhonesPanel.h"
#include "sync/ui/SyncQuestionsBox.h"
#include "sync/ui/SyncTabWidget.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QTcpServer>
#include <QTcpSocket>
#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTreeWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>
#include <utility>

using namespace kl;
using kl::test::MainWindowEnv;
using kl::test::SyncTestClient;

namespace {

struct SyncWindow {
    MainWindowEnv env;
    int projectId = 0;
    TfmMain* w = nullptr;
    sync::SyncTabWidget* tab = nullptr;
    int clients = 0;

    SyncWindow()
    {
        projectId = env.addProject(QStringLiteral("Ivanov family"), QStringLiteral("From the parish books"), 3);
        env.addProject(QStringLiteral("Müller"), QStringLiteral("Emigrants"), 12);
        {
            Registry reg;
            reg.openKey(QStringLiteral("SOFTWARE\\KL\\fmMain"), true);
            reg.writeString(QStringLiteral("ShowSync"), QStringLiteral("1"));
            reg.sync();
        }
        sync::installSyncTab();
        w = env.start();
        w->openFromRecent(projectId);
        w->resize(1400, 900);
        // Loopback only, a port of the system's choosing.
        mainState().PortNo = 0;
        mainState().SyncAddress = QStringLiteral("127.0.0.1");
        w->showBackstage();
        w->backstage->setCurrentTab(Backstage::tabSync);
        tab = w->findChild<sync::SyncTabWidget*>();
        if (tab)
            tab->setSendPause(20);
    }
    ~SyncWindow()
    {
        env.close();
        mainHooks().syncTab = nullptr;
    }

    // A phone from an address of its own (127.0.0.2, .3, ...).
    std::unique_ptr<SyncTestClient> client(const QString& init)
    {
        auto c = std::make_unique<SyncTestClient>();
        EXPECT_TRUE(c->connectTo(tab->server().port(), QStringLiteral("127.0.0.1"),
                                 QStringLiteral("127.0.0.%1").arg(2 + clients++)));
        env.dialogs.answer(ui::Button::Yes);
        c->sendLine(init);
        EXPECT_FALSE(c->waitLine().isNull());
        return c;
    }

    int recOf(int clientId, int projectId) const
    {
        for (const auto& [rec, name] : tab->targetChoices(clientId)) {
            const db::MemTable& p = dmMain->dxClientProj;
            for (int r = 0; r < p.storedRowCount(); ++r)
                if (p.valueAt(r, 0).toInt() == rec && p.valueAt(r, 2).toInt() == projectId)
                    return rec;
        }
        return -1;
    }

    // The open project sent to the first phone as a new project on it: the
    // lines the phone got, once the tab is ready for the next exchange.
    QList<QByteArray> sendOpenProject(SyncTestClient& phone)
    {
        tab->setClientTarget(1, recOf(1, 0));
        tab->bnStartSyncClick();
        QList<QByteArray> got = phone.receiveProject(60000);
        EXPECT_TRUE(test::pumpUntil([&] { return tab->bnStartSync->isEnabled(); }, 60000));
        return got;
    }

    QString lastMessage() const { return env.dialogs.asked().empty() ? QString() : env.dialogs.asked().back().text; }
};

} // namespace

TEST(SyncTab, RefusalsSendNothing)
{
    SyncWindow s;
    ASSERT_TRUE(s.tab);
    ASSERT_TRUE(s.tab->server().isListening());
    // The first direction change picks the open project.
    EXPECT_EQ(s.tab->cbTypeSync->currentIndex(), 0);
    EXPECT_EQ(s.tab->deskSource(), s.projectId);
    EXPECT_EQ(s.tab->cbDeskSourceProject->currentText(), QStringLiteral("Ivanov family"));

    auto refuse = [&](LocRes expected, const std::vector<SyncTestClient*>& clients) {
        s.env.dialogs.answer(ui::Button::Ok);
        s.tab->bnStartSyncClick();
        EXPECT_EQ(s.lastMessage(), GetUIString(expected));
        // The refusal ran within the click: whatever it wrote would leave with
        // the events queued now and reach the clients with the next ones.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        for (SyncTestClient* c : clients)
            EXPECT_TRUE(c->pendingLines().isEmpty());
    };
    refuse(sWarnSync3, {});
    s.tab->cbTypeSync->setCurrentIndex(1);
    refuse(sWarnSync3, {});
    s.tab->cbTypeSync->setCurrentIndex(0);
    auto a = s.client(QStringLiteral("INIT|C1|Tel|1|5#Fam#n#RU#10#"));
    auto b = s.client(QStringLiteral("INIT|C2|Pad|1|8#Other#x#RU#3#"));
    refuse(sWarnSync4, {a.get(), b.get()});
    // Only the first client lacks a target, while the current row is the last.
    s.tab->setClientTarget(2, s.recOf(2, 0));
    dmMain->dxClient.last();
    refuse(sWarnSync4, {a.get(), b.get()});

    // Each client's list offers its own rows only.
    const QModelIndex cell = s.tab->grdMobileTargProj->model()->index(0, 1);
    s.tab->grdMobileTargProj->setCurrentIndex(cell);
    s.tab->grdMobileTargProj->edit(cell);
    auto* editor = s.tab->grdMobileTargProj->findChild<QComboBox*>(QStringLiteral("cbTargetEditor"));
    ASSERT_TRUE(editor);
    QStringList offered;
    for (int i = 0; i < editor->count(); ++i)
        offered << editor->itemText(i);
    EXPECT_EQ(offered, (QStringList{GetUIString(sCreateNewProj), QStringLiteral("Fam")}));

    // The new-project row reads in the user's language, in the grid and the
    // source list alike; the client table keeps the name the exchange stores.
    s.tab->setClientTarget(1, s.recOf(1, 0));
    const std::map<int, QString> newProject = {{0, QStringLiteral("[Create new project]")},
                                               {1049, QStringLiteral("[Создать новый проект]")},
                                               {1058, QStringLiteral("[Створити новий проєкт]")}};
    test::inEachLanguage([&](const test::InterfaceLanguage& language) {
        EXPECT_EQ(cell.data().toString(), newProject.at(language.locale));
        EXPECT_EQ(s.tab->targetChoices(1).value(0).second, newProject.at(language.locale));
    });
    const db::MemTable& projects = dmMain->dxClientProj;
    for (int r = 0; r < projects.storedRowCount(); ++r)
        if (projects.valueAt(r, projects.fieldIndex(QStringLiteral("PROJECT_ID"))).toInt() == 0) {
            EXPECT_EQ(projects.valueAt(r, projects.fieldIndex(QStringLiteral("PROJECT_NAME"))).toString(),
                      QStringLiteral("[новый проект]"));
        }

    s.tab->cbTypeSync->setCurrentIndex(-1);
    refuse(sWarnSync1, {a.get(), b.get()});
    s.tab->cbTypeSync->setCurrentIndex(1);
    auto c = s.client(QStringLiteral("INIT|C3|Empty|0|"));
    s.tab->setMobileSource(3);
    refuse(sWarnSync4, {a.get(), b.get(), c.get()});
    EXPECT_EQ(s.env.dialogs.pending(), 0);
}

TEST(SyncTab, CaptionsFollowALanguageSwitch)
{
    SyncWindow s;
    ASSERT_TRUE(s.tab);
    const QString english = s.tab->bnStartSync->text();
    test::inEachLanguage(
        [&](const test::InterfaceLanguage& language) {
            EXPECT_EQ(s.tab->bnStartSync->text(), GetUIString(sStart));
            EXPECT_EQ(s.tab->bnShowLog->text(), GetUIString(sShowLog));
            EXPECT_EQ(s.tab->cbTypeSync->itemText(0), GetUIString(sSyncType1));
            EXPECT_EQ(s.tab->bnStartSync->text() == english, language.locale == 0);
        },
        {test::kRussian, test::kUkrainian, test::kEnglish});
}

TEST(SyncTab, SendAndReceiveFromTheBackstage)
{
    SyncWindow s;
    ASSERT_TRUE(s.tab);
    auto a = s.client(QStringLiteral("INIT|C1|Tel|1|5#\"Семья с телефона\"#n#RU#2#"));
    // Desktop to client: the open project, as a new project on the phone.
    s.tab->setClientTarget(1, s.recOf(1, 0));
    s.tab->bnStartSyncClick();
    const QList<QByteArray> got = a->receiveProject(60000);
    ASSERT_EQ(got.size(), 8);
    EXPECT_TRUE(got[0].startsWith("INIT_PROJ|C1|KL")) << got[0].toStdString();
    EXPECT_TRUE(got[0].contains(QStringLiteral("|0|%1#Ivanov family#From the parish books#").arg(s.projectId).toUtf8()));
    EXPECT_TRUE(got[1].startsWith("INIT_PERS|ALL|3|"));
    ASSERT_TRUE(test::pumpUntil([&] { return s.tab->bnStartSync->isEnabled(); }, 60000));
    EXPECT_EQ(s.tab->pbSync->value(), 8);

    auto b = s.client(QStringLiteral("INIT|C2|Pad|1|8#Archive#x#EN#40#"));

    // Client to desktop, into a new project.
    s.tab->cbTypeSync->setCurrentIndex(1);
    s.tab->setMobileSource(1);
    s.tab->setMobileSourceProject(s.recOf(1, 5));
    s.tab->setDeskTarget(-1);
    s.tab->bnStartSyncClick();
    EXPECT_EQ(a->waitLine(), QByteArray("GET_DATA|C1|5"));
    const QStringList conversation = {
        QStringLiteral("GET_PROJ|C1|1|5#null#PHONE#\"Семья с телефона\"#\"С телефона\"#RU#"),
        QStringLiteral("GET_PERS|C1|2|1#null#M#Пётр#null#Смирнов#null#0#1#null#10#20###|"
                       "2#null#F#Ольга#null#Смирнова#null#1#1#null####|"),
        QStringLiteral("GET_FAM|C1|1|1#null#1#2#null#0##null#|"),
        QStringLiteral("GET_CHILD|C1|0|"),
        QStringLiteral("GET_DATES|C1|1|10#null#0#0#0#3#4#1901#0#0#0#0#03.04.1901|"),
    };
    const char* const replies[] = {"GET_PROJ_DONE", "GET_PERS_DONE", "GET_FAM_DONE", "GET_CHILD_DONE", "GET_DATES_DONE"};
    for (int i = 0; i < conversation.size(); ++i) {
        a->sendLine(conversation[i], 2);
        EXPECT_EQ(a->waitLine(), QByteArray(replies[i]) + "|C1|5|DONE");
    }
    s.env.dialogs.answer(ui::Button::Ok); // "The project was loaded"
    a->sendLine(QStringLiteral("GET_PLACE|C1|1|20#null#0#1#Тверь#null#35,9#56,86#null|"));
    EXPECT_EQ(a->waitLine(), QByteArray("DONE_LOAD|C1|5|DONE"));
    ASSERT_TRUE(test::pumpUntil([&] { return s.env.dialogs.pending() == 0; }, 60000));
    EXPECT_EQ(s.lastMessage(), QStringLiteral("The project was loaded"));
    EXPECT_EQ(s.tab->pbSync->value(), 6);
    const int created = dmMain->ADOConnectionM.scalar(QStringLiteral("SELECT MAX(PROJ_ID) FROM PROJ")).toInt();
    EXPECT_EQ(dmMain->ADOConnectionM.scalar(QStringLiteral("SELECT PROJ_NAME FROM PROJ WHERE PROJ_ID = ?"), {{{}, created}}).toString(),
              QStringLiteral("Семья с телефона"));
    bool listed = false;
    for (int i = 0; i < s.w->backstage->galleryAll->count(); ++i)
        listed |= s.w->backstage->galleryAll->item(i)->data(Qt::UserRole).toInt() == created;
    EXPECT_TRUE(listed);

    // The tab with two clients, their projects and the log.
    s.tab->cbTypeSync->setCurrentIndex(0);
    s.tab->setClientTarget(2, s.recOf(2, 8));
    s.tab->bnShowLog->setChecked(true);
    EXPECT_TRUE(test::waitFor([&] { return s.tab->edLog->isVisible(); }));
    const QString folder = test::binDir() + QStringLiteral("../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(s.w->grab().save(folder + QStringLiteral("/backstage-sync.png")));
    EXPECT_GE(dmMain->dxClient.storedRowCount(), 2);

    // Opening the new project leaves the backstage: the server says goodbye.
    s.env.dialogs.answer(ui::Button::No); // the born-long-ago person stays living
    s.w->backstage->openFromGallery(created);
    EXPECT_EQ(s.w->fProjectID, created);
    EXPECT_EQ(s.w->persModel->rowCount(), 2);
    EXPECT_TRUE(a->waitClosed());
    EXPECT_TRUE(a->received().endsWith("DISCONNECT|ALL\n"));
    EXPECT_TRUE(b->waitClosed());
    EXPECT_FALSE(s.tab->server().isListening());
}

TEST(SyncTab, ProjectComesBackIntoTheOpenProject)
{
    SyncWindow s;
    ASSERT_TRUE(s.tab);
    auto a = s.client(QStringLiteral("INIT|C1|Tel|1|5#Fam#n#RU#3#"));
    const QList<QByteArray> got = s.sendOpenProject(*a);
    ASSERT_EQ(got.size(), 8);
    const QString desktop = QString::fromUtf8(got[0]).section(QLatin1Char('|'), 2, 2);
    // The phone renamed its first person and sends the project back.
    const QStringList back = SyncTestClient::answerProject(got, QStringLiteral("C1"), 5, s.projectId, desktop,
                                                           [first = true](QStringList& person) mutable {
                                                               if (std::exchange(first, false))
                                                                   person[3] = QStringLiteral("\"Renamed\"");
                                                           });
    const int persons = s.w->persModel->rowCount();

    s.tab->cbTypeSync->setCurrentIndex(1);
    s.tab->setMobileSource(1);
    s.tab->setMobileSourceProject(s.recOf(1, 5));
    EXPECT_EQ(s.tab->deskTarget(), s.projectId);
    s.env.dialogs.answer(ui::Button::Yes); // replace the open project's data
    s.tab->bnStartSyncClick();
    EXPECT_TRUE(s.lastMessage().contains(QStringLiteral("Ivanov family")));
    EXPECT_EQ(a->waitLine(), QByteArray("GET_DATA|C1|5"));
    s.env.dialogs.answer(ui::Button::Ok); // "The project was loaded"
    for (const QString& m : back) {
        a->sendLine(m);
        EXPECT_TRUE(a->waitLine().endsWith("|C1|5|DONE"));
    }
    ASSERT_TRUE(test::pumpUntil([&] { return s.env.dialogs.pending() == 0; }, 60000));
    // Same persons, one renamed, shown in place; the backstage and the server stay.
    EXPECT_EQ(s.w->persModel->rowCount(), persons);
    EXPECT_EQ(dmMain->ADOConnection.scalar(QStringLiteral("SELECT COUNT(*) FROM PERS WHERE GIVN = 'Renamed'")).toInt(), 1);
    EXPECT_EQ(s.w->pcMain->currentIndex(), TfmMain::pgBackStage);
    EXPECT_TRUE(s.tab->server().isListening());
    EXPECT_TRUE(a->connected());
}

// A given name changed both here and on the phone between the send and the
// receive: the desktop's name stays, and the box at the end of the receive
// says so by person and field (grabbed as the user sees it).
TEST(SyncTab, ReceiveEndsWithTheListOfChangesMadeOnBothSides)
{
    SyncWindow s;
    ASSERT_TRUE(s.tab);
    const int first = dmMain->ADOConnection.scalar(QStringLiteral("SELECT MIN(PERS_ID) FROM PERS")).toInt();
    dmMain->ADOConnection.exec(
        QStringLiteral("UPDATE PERS SET SURN = 'Ivanov', GIVN = 'Pyotr', DISPLAY_NAME = 'Ivanov Pyotr' WHERE PERS_ID = ?"),
        {{{}, first}});
    auto a = s.client(QStringLiteral("INIT|C1|Tel|1|5#Fam#n#RU#3#"));
    const QList<QByteArray> got = s.sendOpenProject(*a);
    ASSERT_EQ(got.size(), 8);
    const QString desktop = QString::fromUtf8(got[0]).section(QLatin1Char('|'), 2, 2);
    QString persId;
    const QStringList back = SyncTestClient::answerProject(got, QStringLiteral("C1"), 5, s.projectId, desktop,
                                                           [&](QStringList& person) {
                                                               if (persId.isEmpty()) {
                                                                   persId = person[1];
                                                                   person[3] = QStringLiteral("\"Pyotr Ivanovich\"");
                                                               }
                                                           });
    ASSERT_EQ(persId.toInt(), first);
    dmMain->ADOConnection.exec(QStringLiteral("UPDATE PERS SET GIVN = 'Pavel', DISPLAY_NAME = 'Ivanov Pavel' WHERE PERS_ID = ?"),
                               {{{}, first}});

    s.tab->cbTypeSync->setCurrentIndex(1);
    s.tab->setMobileSource(1);
    s.tab->setMobileSourceProject(s.recOf(1, 5));
    s.env.dialogs.answer(ui::Button::Yes); // replace the open project's data
    s.tab->bnStartSyncClick();
    EXPECT_EQ(a->waitLine(), QByteArray("GET_DATA|C1|5"));
    // The real box at the end: grabbed, read and closed.
    ui::setDialogProvider(nullptr);
    struct Restore {
        SyncWindow& s;
        ~Restore() { ui::setDialogProvider(&s.env.dialogs); }
    } restore{s};
    QString shown;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || !shown.isEmpty())
            return;
        shown = box->text();
        EXPECT_TRUE(test::saveScreenshot(box, QStringLiteral("sync-receive-conflicts")));
        box->accept();
    });
    poll.start(50);
    for (const QString& m : back) {
        a->sendLine(m);
        EXPECT_TRUE(a->waitLine().endsWith("|C1|5|DONE"));
    }
    ASSERT_TRUE(test::pumpUntil([&] { return !shown.isEmpty(); }, 60000));
    EXPECT_TRUE(shown.startsWith(GetUIString(LocRes::sProjLoaded))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(GetUIString(LocRes::sSyncConflicts))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QRegularExpression(QStringLiteral("\\b%1 Ivanov Pavel: %2$")
                                                      .arg(persId, GetUIString(LocRes::sSyncFieldGiven)))))
        << shown.toStdString();
    EXPECT_EQ(dmMain->ADOConnection.scalar(QStringLiteral("SELECT GIVN FROM PERS WHERE PERS_ID = ?"), {{{}, persId.toInt()}})
                  .toString(),
              QStringLiteral("Pavel"));
}

namespace {

using sync::SyncQuestionsBox;

// The open question box and its rows (client numbers), when shown.
SyncQuestionsBox* questionsBox(QWidget* window)
{
    for (SyncQuestionsBox* b : window->findChildren<SyncQuestionsBox*>(QStringLiteral("SyncAcceptQuestion")))
        if (b->isVisible())
            return b;
    return nullptr;
}

QStringList listedNumbers(SyncQuestionsBox* box)
{
    QStringList out;
    for (int i = 0; box && i < box->lvClients->topLevelItemCount(); ++i)
        out << box->lvClients->topLevelItem(i)->text(0);
    return out;
}

void choose(SyncQuestionsBox* box, const QString& number)
{
    for (int i = 0; i < box->lvClients->topLevelItemCount(); ++i)
        if (box->lvClients->topLevelItem(i)->text(0) == number)
            box->lvClients->setCurrentItem(box->lvClients->topLevelItem(i));
}

} // namespace

// The clients waiting for an answer stand in one box beside the window, each
// with its number, name and address: no box holds the window, each answer
// is about the client chosen, "Refuse all others" refuses the rest, and
// leaving the tab takes the box away.
TEST(SyncTab, QuestionsStandBesideTheWindowInOneList)
{
    SyncWindow s;
    ASSERT_TRUE(s.tab);
    const quint16 port = s.tab->server().port();
    // The real boxes; the scripted ones again at the end, whatever happens.
    ui::setDialogProvider(nullptr);
    struct Restore {
        SyncWindow& s;
        ~Restore() { ui::setDialogProvider(&s.env.dialogs); }
    } restore{s};
    SyncTestClient a, b, c, d;
    const std::pair<SyncTestClient*, const char*> clients[] = {
        {&a, "INIT|C1|Galaxy S21|0|"}, {&b, "INIT|C2|Pixel 7|0|"}, {&c, "INIT|C3|Tablet|0|"}, {&d, "INIT|C4|Stranger|0|"}};
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(clients[i].first->connectTo(port, QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.%1").arg(i + 2)));
        clients[i].first->sendLine(QString::fromLatin1(clients[i].second));
    }
    ASSERT_TRUE(test::waitFor([&] { return listedNumbers(questionsBox(s.w)).size() == 4; }, 60000));
    SyncQuestionsBox* box = questionsBox(s.w);
    EXPECT_EQ(listedNumbers(box), (QStringList{QStringLiteral("C1"), QStringLiteral("C2"), QStringLiteral("C3"), QStringLiteral("C4")}));
    EXPECT_EQ(box->windowModality(), Qt::NonModal);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(box->lvClients->topLevelItem(0)->text(1), QStringLiteral("Galaxy S21"));
    EXPECT_EQ(box->lvClients->topLevelItem(0)->text(2), QStringLiteral("127.0.0.2"));
    EXPECT_TRUE(QTest::qWaitForWindowExposed(box));
    // Until a row is chosen there is no question, and no room kept for one.
    const QLabel* question = box->findChild<QLabel*>(QStringLiteral("lblText"));
    ASSERT_TRUE(question);
    EXPECT_FALSE(question->isVisible());
    EXPECT_TRUE(test::saveScreenshot(box, QStringLiteral("sync-accept-question")));

    choose(box, QStringLiteral("C1"));
    EXPECT_TRUE(question->isVisible());
    EXPECT_TRUE(question->text().contains(QStringLiteral("Galaxy S21"))) << question->text().toStdString();
    EXPECT_TRUE(test::saveScreenshot(box, QStringLiteral("sync-accept-question-chosen")));
    box->bnRefuse->click();
    EXPECT_TRUE(a.waitClosed());
    ASSERT_TRUE(test::waitFor([&] { return listedNumbers(questionsBox(s.w)).size() == 3; }, 60000));
    choose(box, QStringLiteral("C2"));
    box->bnAllow->click();
    EXPECT_EQ(b.waitLine(), QStringLiteral("INFO_R|C2|Успешное подключение").toUtf8());
    ASSERT_TRUE(test::waitFor([&] { return listedNumbers(questionsBox(s.w)).size() == 2; }, 60000));
    choose(box, QStringLiteral("C3"));
    box->bnRefuseOthers->click();
    EXPECT_TRUE(d.waitClosed());
    EXPECT_EQ(listedNumbers(questionsBox(s.w)), QStringList{QStringLiteral("C3")});
    EXPECT_TRUE(c.connected());
    EXPECT_TRUE(c.pendingLines().isEmpty());

    s.tab->StopSyncServer();
    EXPECT_TRUE(test::waitFor([&] { return questionsBox(s.w) == nullptr; }, 60000));
    EXPECT_TRUE(c.waitClosed());
    EXPECT_EQ(dmMain->dxClient.storedRowCount(), 0);
}

// The firewall's answer, from a stand-in for its tools: a note on the tab
// while the port is closed; no note with no firewall, an open port, or an
// answer that does not read.
TEST(SyncTab, FirewallNoteShowsWhileThePortIsBlocked)
{
    using Answers = std::map<QString, QString>; // "program args" -> output; missing: tool absent
    struct Case {
        const char* name;
        Answers answers;
        bool open;
    };
    const QString deny = QStringLiteral("Status: active\nLogging: on (low)\nDefault: deny (incoming), allow (outgoing), "
                                        "disabled (routed)\nNew profiles: skip\n\nTo                         Action      From\n"
                                        "--                         ------      ----\n22/tcp                     ALLOW IN    Anywhere\n");
    const std::vector<Case> cases = {
        {"no firewall installed", {}, true},
        {"ufw inactive", {{QStringLiteral("ufw status verbose"), QStringLiteral("Status: inactive\n")}}, true},
        {"ufw denies, no rule for the port", {{QStringLiteral("ufw status verbose"), deny}}, false},
        {"ufw rule for the port",
         {{QStringLiteral("ufw status verbose"), deny + QStringLiteral("4444/tcp                   ALLOW IN    Anywhere\n")}},
         true},
        {"ufw rule for a range with the port",
         {{QStringLiteral("ufw status verbose"), deny + QStringLiteral("4000:5000/tcp              ALLOW IN    Anywhere\n")}},
         true},
        {"ufw rule for the port over UDP only",
         {{QStringLiteral("ufw status verbose"), deny + QStringLiteral("4444/udp                   ALLOW IN    Anywhere\n")}},
         false},
        {"ufw allows every incoming connection",
         {{QStringLiteral("ufw status verbose"), QString(deny).replace(QStringLiteral("deny (incoming)"), QStringLiteral("allow (incoming)"))}},
         true},
        {"firewalld without the port",
         {{QStringLiteral("firewall-cmd --state"), QStringLiteral("running\n")},
          {QStringLiteral("firewall-cmd --query-port=4444/tcp"), QStringLiteral("no\n")}},
         false},
        {"firewalld with the port",
         {{QStringLiteral("firewall-cmd --state"), QStringLiteral("running\n")},
          {QStringLiteral("firewall-cmd --query-port=4444/tcp"), QStringLiteral("yes\n")}},
         true},
        {"firewalld not running", {{QStringLiteral("firewall-cmd --state"), QStringLiteral("not running\n")}}, true},
        {"firewalld's answer unreadable",
         {{QStringLiteral("firewall-cmd --state"), QStringLiteral("running\n")},
          {QStringLiteral("firewall-cmd --query-port=4444/tcp"), QStringLiteral("Authorization failed.\n")}},
         true},
    };
    const auto probeOf = [](const Answers& answers) {
        return [answers](const QString& program, const QStringList& args) -> std::optional<QString> {
            const auto it = answers.find(program + QLatin1Char(' ') + args.join(QLatin1Char(' ')));
            return it == answers.end() ? std::nullopt : std::optional<QString>(it->second);
        };
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsFirewallRuleEnabled(4444, probeOf(c.answers)), c.open);
    }

    // On the tab: the note with the port while blocked, gone once the port is open.
    SyncWindow s;
    ASSERT_NE(s.tab, nullptr);
    // A free port of the system's choosing, as the user would have set it.
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        mainState().PortNo = probe.serverPort();
    }
    const QString port = QString::number(mainState().PortNo);
    s.tab->setFirewallProbe(probeOf(cases[2].answers));
    s.tab->start();
    EXPECT_TRUE(!s.tab->lblFirewall->isHidden());
    EXPECT_TRUE(s.tab->lblFirewall->text().contains(QStringLiteral("ufw allow %1/tcp").arg(port)))
        << s.tab->lblFirewall->text().toStdString();
    EXPECT_TRUE(s.env.dialogs.asked().empty());
    const QString folder = test::binDir() + QStringLiteral("../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(test::waitFor([&] { return s.tab->lblFirewall->isVisible(); }));
    EXPECT_TRUE(s.w->grab().save(folder + QStringLiteral("/backstage-sync-port-blocked.png")));
    // The question for a client whose name is a screenful of markup: one
    // readable line of plain text.
    {
        ui::setDialogProvider(nullptr); // the real box
        SyncTestClient c;
        ASSERT_TRUE(c.connectTo(s.tab->server().port()));
        c.sendLine(QStringLiteral("INIT|C5|") + QStringLiteral("<b>Samsung Galaxy</b> <img src=/etc/passwd> ").repeated(100) +
                   QStringLiteral("|0|"));
        SyncQuestionsBox* box = nullptr;
        test::waitFor([&] { return (box = questionsBox(s.w)) != nullptr; }, 60000);
        ui::setDialogProvider(&s.env.dialogs);
        ASSERT_NE(box, nullptr);
        ASSERT_EQ(box->lvClients->topLevelItemCount(), 1);
        const QString name = box->lvClients->topLevelItem(0)->text(1);
        EXPECT_LT(name.size(), 200) << name.toStdString();
        EXPECT_TRUE(name.contains(QStringLiteral("<b>Samsung Galaxy</b>")));
        EXPECT_LE(box->width(), s.w->width());
        EXPECT_TRUE(QTest::qWaitForWindowExposed(box));
        // The question is asked about the row the user chose.
        box->lvClients->setCurrentItem(box->lvClients->topLevelItem(0));
        EXPECT_TRUE(test::saveScreenshot(box, QStringLiteral("sync-accept-long-name")));
        box->bnRefuse->click();
        EXPECT_TRUE(c.waitClosed());
    }
    s.tab->setFirewallProbe(probeOf(
        {{QStringLiteral("ufw status verbose"), deny + port + QStringLiteral("/tcp                   ALLOW IN    Anywhere\n")}}));
    s.tab->start();
    EXPECT_FALSE(!s.tab->lblFirewall->isHidden());
    mainState().PortNo = 0;
}

// The backstage keeps its last tab: closed on the synchronisation tab and
// opened again, it shows that tab without choosing it anew, and the phone
// finds the server listening, every time.
TEST(SyncTab, ServerListensWhenTheBackstageReopensOnTheTab)
{
    SyncWindow s;
    ASSERT_NE(s.tab, nullptr);
    {
        // A port free now, as the user would have set it: the phone knows it.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        mainState().PortNo = probe.serverPort();
    }
    const quint16 port = quint16(mainState().PortNo);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        s.w->showBackstage(); // the backstage button again: closed
        ASSERT_NE(s.w->pcMain->currentIndex(), int(TfmMain::pgBackStage));
        ASSERT_TRUE(test::pumpUntil([&] { return !s.tab->server().isListening(); }, 60000));
        s.w->showBackstage();
        ASSERT_EQ(s.w->backstage->currentTab(), int(Backstage::tabSync));
        QTcpSocket phone;
        const bool connected = test::pumpUntil([&] {
            if (phone.state() == QAbstractSocket::UnconnectedState)
                phone.connectToHost(QHostAddress::LocalHost, port);
            return phone.state() == QAbstractSocket::ConnectedState;
        }, 60000);
        EXPECT_TRUE(connected) << phone.errorString().toStdString();
        phone.abort();
    }
    // The tab as the user finds it on coming back, its log open.
    s.tab->bnShowLog->click();
    const QString folder = test::binDir() + QStringLiteral("../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(test::waitFor([&] { return s.tab->edLog->isVisible(); }));
    EXPECT_TRUE(s.w->grab().save(folder + QStringLiteral("/backstage-sync-reopened.png")));
    s.tab->bnShowLog->click();
    // The tab chosen anew starts the server once, not once more for being shown.
    const auto starts = [&] { return s.tab->edLog->toPlainText().count(QStringLiteral("Server: 127.0.0.1:")); };
    const qsizetype before = starts();
    s.w->backstage->setCurrentTab(Backstage::tabOpen);
    s.w->backstage->setCurrentTab(Backstage::tabSync);
    ASSERT_TRUE(test::pumpUntil([&] { return s.tab->server().isListening(); }, 60000));
    // A start left for later would run now.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(starts(), before + 1);
    mainState().PortNo = 0;
}

TEST(SyncTab, ReceiveErrorSpeaksTheInterfaceLanguage)
{
    SyncWindow s;
    ASSERT_TRUE(s.tab);
    test::inEachLanguage([&](const test::InterfaceLanguage& language) {
        const int locale = language.locale;
        auto c = s.client(QStringLiteral("INIT|C%1|Tel|1|5#Fam#n#RU#10#").arg(locale));
        const size_t before = s.env.dialogs.asked().size();
        s.env.dialogs.answer(ui::Button::Ok); // the error box
        // An accepted phone that says again who it is, wrongly.
        c->sendLine(QStringLiteral("INIT|C%1|Tel|3|5#Fam#n#RU#10#").arg(locale));
        ASSERT_TRUE(test::pumpUntil([&] { return s.env.dialogs.asked().size() > before; }));
        const QString text = s.lastMessage();
        EXPECT_TRUE(text.startsWith(GetUIString(sReceiveError) + QStringLiteral(":\r\n"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("INIT announces 3 projects"))) << text.toStdString();
        if (locale == 0) {
            EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[\\x{0400}-\\x{04FF}]")))) << text.toStdString();
        }
    });
}

namespace {

// One message of a flood: the address it comes from and its INIT.
struct FloodMessage {
    QString from;
    QString init;
};

struct FloodCase {
    const char* name;
    int messages;
    // The phone comes before this message; found by its address typed in the
    // find field, or in the list as it stands.
    int phoneAt;
    bool findByAddress;
    std::function<FloodMessage(int i, const QString& phoneNo)> message;
};

// Strangers' addresses, 127.0.1.2 on; the phones are at 127.0.9.x.
QString strangerAddress(int i)
{
    return QStringLiteral("127.0.%1.%2").arg(1 + i / 200).arg(2 + i % 200);
}

QStringList rowTexts(const QTreeWidgetItem* item)
{
    return {item->text(0), item->text(1), item->text(2)};
}

int initsLogged(sync::SyncTabWidget* tab)
{
    return int(tab->edLog->toPlainText().count(QStringLiteral(": INIT")));
}

} // namespace

// A stranger floods the questions while the user looks for the own phone:
// the row the user chose never moves or changes, the rows change no more
// than once per refresh time while nothing is chosen, the phone is found
// (by its address where strangers outnumber the rows), and Yes lets in the
// phone of the row chosen, never a stranger, also when the stranger copies
// the phone's number and name.
TEST(SyncTab, ChosenRowStaysAndYesGoesToItsClientUnderAFlood)
{
    const QStringList hostileNames = {
        QStringLiteral("\u202Eenohp yM"),
        QStringLiteral("My phone                                         127.0.9.15"),
        QStringLiteral("<img src=/etc/passwd><b>My phone</b>"),
        QStringLiteral("My phone") + QString(40, QChar(0x200B)) + QString(500, QLatin1Char('x')),
        QStringLiteral("\u00A0My\u00A0phone\u00A0"),
    };
    const auto newAddress = [](int i, const QString&) {
        return FloodMessage{strangerAddress(i), QStringLiteral("INIT|S%1|Phone %1|0|").arg(i)};
    };
    const std::vector<FloodCase> cases = {
        {"a new address every message, the phone first", 300, 0, false, newAddress},
        {"a new address every message, the phone among them", 300, 150, true, newAddress},
        {"one address, a new number every message", 120, 1, false,
         [](int i, const QString&) { return FloodMessage{QStringLiteral("127.0.5.5"), QStringLiteral("INIT|S%1|My phone|0|").arg(i)}; }},
        {"one address, one number, a new name every message", 120, 1, false,
         [](int i, const QString&) { return FloodMessage{QStringLiteral("127.0.5.6"), QStringLiteral("INIT|S|Phone %1|0|").arg(i)}; }},
        {"the phone's number and name from new addresses", 300, 40, true,
         [](int i, const QString& no) { return FloodMessage{strangerAddress(i), QStringLiteral("INIT|%1|My phone|0|").arg(no)}; }},
        {"hostile names from new addresses", 100, 1, false,
         [&](int i, const QString&) {
             return FloodMessage{strangerAddress(i), QStringLiteral("INIT|S%1|%2|0|").arg(i).arg(hostileNames[i % hostileNames.size()])};
         }},
    };
    SyncWindow s;
    ASSERT_TRUE(s.tab);
    ui::setDialogProvider(nullptr); // the real box
    struct Restore {
        SyncWindow& s;
        ~Restore() { ui::setDialogProvider(&s.env.dialogs); }
    } restore{s};
    for (size_t k = 0; k < cases.size(); ++k) {
        const FloodCase& c = cases[k];
        SCOPED_TRACE(c.name);
        s.tab->start();
        const quint16 port = s.tab->server().port();
        const QString phoneNo = QStringLiteral("MYPHONE%1").arg(k);
        const QString phoneAddress = QStringLiteral("127.0.9.%1").arg(10 + k);
        const QString phoneInit = QStringLiteral("INIT|%1|My phone|0|").arg(phoneNo);
        SyncTestClient phone;
        std::vector<std::unique_ptr<SyncTestClient>> strangers;
        QStringList strangerAddresses;
        SyncQuestionsBox* box = nullptr;
        QTreeWidgetItem* chosen = nullptr;
        QStringList chosenTexts, rowsAtChoice;
        QRect chosenRect;
        int refreshesAtChoice = 0;
        // The box is made with the first client: its rows counted from there.
        QElapsedTimer sinceStart;
        sinceStart.start();

        // The user finds the phone's row and clicks it.
        const auto choosePhone = [&] {
            box = questionsBox(s.w);
            ASSERT_NE(box, nullptr);
            if (c.findByAddress)
                QTest::keyClicks(box->edFind, phoneAddress);
            QTreeWidgetItem* row = nullptr;
            ASSERT_TRUE(test::pumpUntil([&] {
                const QList<QTreeWidgetItem*> found = box->lvClients->findItems(phoneAddress, Qt::MatchExactly, 2);
                row = found.isEmpty() ? nullptr : found.front();
                return row != nullptr;
            }, 60000));
            // Until now the rows followed the clients at a readable rate.
            EXPECT_LE(box->refreshes(),
                      1 + int(sinceStart.elapsed() / sync::SyncQuestionsBox::kRefreshMs) + (c.findByAddress ? int(phoneAddress.size()) : 0));
            box->lvClients->scrollToItem(row);
            QTest::mouseClick(box->lvClients->viewport(), Qt::LeftButton, {}, box->lvClients->visualItemRect(row).center());
            ASSERT_EQ(box->lvClients->currentItem(), row);
            ASSERT_NE(box->chosen(), 0);
            EXPECT_TRUE(box->frozen());
            chosen = row;
            chosenTexts = rowTexts(row);
            EXPECT_EQ(chosenTexts, (QStringList{phoneNo, QStringLiteral("My phone"), phoneAddress}));
            chosenRect = box->lvClients->visualItemRect(row);
            rowsAtChoice = listedNumbers(box);
            refreshesAtChoice = box->refreshes();
        };
        const auto chosenStays = [&] {
            ASSERT_EQ(box->lvClients->currentItem(), chosen);
            EXPECT_EQ(rowTexts(chosen), chosenTexts);
            EXPECT_EQ(box->lvClients->visualItemRect(chosen), chosenRect);
            EXPECT_EQ(listedNumbers(box), rowsAtChoice);
        };
        for (int i = 0; i <= c.messages; ++i) {
            if (i == c.phoneAt) {
                ASSERT_TRUE(phone.connectTo(port, QStringLiteral("127.0.0.1"), phoneAddress));
                const int heard = initsLogged(s.tab);
                phone.sendLine(phoneInit);
                ASSERT_TRUE(test::pumpUntil([&] { return initsLogged(s.tab) > heard; }, 60000));
                if (!c.findByAddress) {
                    choosePhone();
                    if (HasFatalFailure())
                        return;
                }
            }
            if (i == c.messages)
                break;
            const FloodMessage m = c.message(i, phoneNo);
            auto stranger = std::make_unique<SyncTestClient>();
            ASSERT_TRUE(stranger->connectTo(port, QStringLiteral("127.0.0.1"), m.from));
            const int heard = initsLogged(s.tab);
            stranger->sendLine(m.init);
            ASSERT_TRUE(test::pumpUntil([&] { return initsLogged(s.tab) > heard; }, 60000));
            strangers.push_back(std::move(stranger));
            strangerAddresses << m.from;
            if (c.findByAddress && !chosen && i == c.phoneAt + 20) {
                // What the user sees before looking for the phone.
                if (k == 4) {
                    box = questionsBox(s.w);
                    ASSERT_NE(box, nullptr);
                    EXPECT_TRUE(QTest::qWaitForWindowExposed(box));
                    EXPECT_TRUE(test::saveScreenshot(box, QStringLiteral("sync-questions-flood-of-copies")));
                }
                choosePhone();
                if (HasFatalFailure())
                    return;
            }
            if (chosen) {
                chosenStays();
                if (HasFatalFailure())
                    return;
            }
        }
        ASSERT_NE(chosen, nullptr);
        // No row was made anew while the phone's row was chosen.
        EXPECT_EQ(box->refreshes(), refreshesAtChoice);
        if (k == 0) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(box));
            EXPECT_TRUE(test::saveScreenshot(box, QStringLiteral("sync-questions-flood")));
        }

        box->bnAllow->click();
        // The phone's connection may have made room for a stranger's: the
        // answer then holds for its next one.
        QByteArray answer;
        ASSERT_TRUE(test::pumpUntil([&] {
            const QList<QByteArray> lines = phone.pendingLines();
            if (!lines.isEmpty())
                answer = lines.front();
            return !answer.isNull() || !phone.connected();
        }, 60000));
        if (answer.isNull()) {
            SyncTestClient again;
            ASSERT_TRUE(again.connectTo(port, QStringLiteral("127.0.0.1"), phoneAddress));
            again.sendLine(phoneInit);
            answer = again.waitLine();
        }
        EXPECT_EQ(answer, (QStringLiteral("INFO_R|") + phoneNo + QStringLiteral("|Успешное подключение")).toUtf8());
        EXPECT_TRUE(s.tab->server().handler().isKnownAddress(phoneAddress));
        for (const QString& from : strangerAddresses)
            EXPECT_FALSE(s.tab->server().handler().isKnownAddress(from)) << from.toStdString();
        for (const auto& stranger : strangers) {
            stranger->pendingLines();
            EXPECT_FALSE(stranger->received().contains("INFO_R"));
        }
        s.tab->StopSyncServer();
    }
}

// The tab lists the phones the open project knows; "Forget this phone"
// takes that phone's rows of what it holds and its acceptance (it is asked
// again at its next INIT) and leaves the other phone's.
TEST(SyncTab, ForgetThisPhoneTakesItsRowsAndItsAcceptance)
{
    SyncWindow s;
    ASSERT_TRUE(s.tab);
    const QString olena = QStringLiteral("7f3c9a2e-41d0-4b8e-9c55-0e2d1a6b3f10");
    const QString taras = QStringLiteral("c41e07b8-9d2a-4f63-a8e1-5b7f2c9d0e34");
    auto a = s.client(QStringLiteral("INIT|%1|Galaxy A52 (Olena)|1|5#\"Родина Іваненків\"#n#UK#140#").arg(olena));
    auto b = s.client(QStringLiteral("INIT|%1|Pixel 7 (Taras)|0|").arg(taras));
    s.tab->setClientTarget(1, s.recOf(1, 0));
    s.tab->setClientTarget(2, s.recOf(2, 0));
    s.tab->bnStartSyncClick();
    EXPECT_EQ(a->receiveProject(60000).size(), 8);
    EXPECT_EQ(b->receiveProject(60000).size(), 8);
    ASSERT_TRUE(test::pumpUntil([&] { return s.tab->bnStartSync->isEnabled(); }, 60000));

    db::Connection& project = dmMain->ADOConnection;
    const auto rowsOf = [&](const QString& no) {
        return project.scalar(QStringLiteral("SELECT COUNT(*) FROM MOBILE_HELD WHERE CLIENT_NO = ?"), {{{}, no}}).toInt();
    };
    const int olenaRows = rowsOf(olena);
    ASSERT_GT(olenaRows, 0);
    ASSERT_EQ(rowsOf(taras), olenaRows);

    QTableWidget* grid = s.tab->knownPhones()->grdKnownPhones;
    ASSERT_TRUE(s.tab->knownPhones()->isVisible());
    ASSERT_EQ(grid->rowCount(), 2);
    QStringList shown;
    for (int r = 0; r < grid->rowCount(); ++r)
        shown << grid->item(r, 0)->text() + QLatin1Char('|') + grid->item(r, 1)->text() + QLatin1Char('|')
                     + grid->item(r, 2)->text();
    EXPECT_EQ(shown, QStringList({QStringLiteral("Galaxy A52 (Olena) (%1)|3|127.0.0.2").arg(olena),
                                  QStringLiteral("Pixel 7 (Taras) (%1)|3|127.0.0.3").arg(taras)}));
    EXPECT_TRUE(test::saveScreenshot(s.w, QStringLiteral("backstage-sync-known-phones")));

    // Forget the first phone by its own button.
    QPushButton* forget = nullptr;
    for (QPushButton* bn : grid->findChildren<QPushButton*>(QStringLiteral("bnForgetPhone")))
        if (bn->property("clientNo").toString() == olena)
            forget = bn;
    ASSERT_TRUE(forget);
    EXPECT_EQ(forget->text(), GetUIString(LocRes::sSyncForgetPhone));
    forget->click();
    EXPECT_EQ(rowsOf(olena), 0);
    EXPECT_EQ(rowsOf(taras), olenaRows);
    EXPECT_FALSE(s.tab->server().handler().isKnownAddress(QStringLiteral("127.0.0.2")));
    EXPECT_TRUE(s.tab->server().handler().isKnownAddress(QStringLiteral("127.0.0.3")));
    {
        Registry reg;
        ASSERT_TRUE(reg.openKey(sync::kSyncClientsKey, false));
        const QString kept = reg.readString(QStringLiteral("Known"));
        EXPECT_FALSE(kept.contains(olena));
        EXPECT_TRUE(kept.contains(taras));
    }
    ASSERT_TRUE(test::pumpUntil([&] { return grid->rowCount() == 1; }, 30000));
    EXPECT_TRUE(grid->item(0, 0)->text().contains(taras));
}
