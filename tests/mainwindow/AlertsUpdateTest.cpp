// Anniversary alerts and the update check in the real window.
#include "MainWindowEnv.h"

#include "common/dates/DateClock.h"
#include "database/TdmMain.h"
#include "mainwindow/backstage/ReminderAlerts.h"
#include "mainwindow/backstage/StartupChecks.h"
#include "mainwindow/backstage/UpdateCheck.h"
#include "platform/db/Connection.h"
#include "platform/settings/Registry.h"
#include "platform/ui/ModalRunner.h"
#include "platform/shell/OpenUrl.h"
#include "support/HttpTestServer.h"
#include "support/ProjectFixture.h"
#include "support/ScreenRun.h"
#include "support/Screenshot.h"
#include "support/Wait.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QScreen>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>

using namespace kl;
using kl::test::MainWindowEnv;

namespace {

// Persons born on 10 June 1980 + i, alive unless `dead`, with a birth event each.
void addBirthdays(const QString& file, int count, bool dead = false, const QString& email = {})
{
    db::Connection c;
    c.open(file);
    // Rules already in the project file would decide beside the one inserted here and change which
    // reminders appear.
    c.exec(QStringLiteral("DELETE FROM CONFIG WHERE PARAM_NAME LIKE 'NOTIFICATION%'"));
    c.exec(QStringLiteral("INSERT INTO CONFIG (PARAM_NAME, PARAM_VALUE) VALUES ('NOTIFICATION_TYPE', 'OPEN'), "
                          "('NOTIFICATION', '67_5')"));
    for (int i = 0; i < count; ++i) {
        c.exec(QStringLiteral("INSERT INTO PERS (SEX, DISPLAY_NAME, IS_LIFE) VALUES ('M', ?, ?)"),
               {{{}, QStringLiteral("Person %1").arg(i + 1)}, {{}, dead ? 0 : 1}});
        // The next insert replaces lastInsertId(), so the person's id is kept before the DATES row
        // is written.
        const qint64 p = c.lastInsertId();
        // The days run from 10 to 14 and start over: i = 4 gives the 14th, i = 5 the 10th again.
        // With 25 persons, five share each day. The year stays 1980.
        c.exec(QStringLiteral("INSERT INTO DATES (TYPE_ID, D1, M1, Y1) VALUES (1, ?, 6, 1980)"), {{{}, 10 + i % 5}});
        // Here lastInsertId() is the DATES row just written, while p is still the person. Another
        // insert in between would tie the event to a wrong date.
        c.exec(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID, DATE_ID) VALUES (67, ?, ?)"),
               {{{}, p}, {{}, c.lastInsertId()}});
        // Without an address neither fact is written, the telephone included, so such an alert has
        // no contacts at all.
        if (!email.isEmpty())
            c.exec(QStringLiteral("INSERT INTO PERS_FACT (PERS_ID, FACT_TYPE_ID, VALUE_TEXT) VALUES (?, 21, ?), "
                                  "(?, 18, '+1 555')"),
                   {{{}, p}, {{}, email}, {{}, p}});
    }
}

// Holds the program's date at 10 June 2025, 09:00, while it lives. The destructor gives the real
// clock back also when a failed ASSERT leaves the test early. It has to exist before reminders are
// collected, since they are reckoned from dateClockToday().
struct ClockFixed {
    ClockFixed() { setDateClock(QDateTime(QDate(2025, 6, 10), QTime(9, 0))); }
    ~ClockFixed() { setDateClock(std::nullopt); }
};

} // namespace

// With 25 reminders 20 alerts appear, and the twentieth tells of the 5 left out. The timer's slot
// is called by hand, so that the test need not wait five seconds for each alert.
TEST(Alerts, TwentyAtMostTheLastSaysHowManyMore)
{
    ClockFixed clock;
    MainWindowEnv env;
    const int a = env.addProject(QStringLiteral("Alpha"));
    addBirthdays(env.projectFile(a), 25);
    TfmMain* w = env.start();
    w->openFromRecent(a);
    ReminderAlerts alerts(w);
    alerts.start(CollectReminders(dmMain->ADOConnection, dateClockToday()));
    EXPECT_TRUE(alerts.tmGenerateMessage.isActive());
    EXPECT_EQ(alerts.tmGenerateMessage.interval(), 5000);
    alerts.tmGenerateMessageTimer();
    ASSERT_EQ(alerts.alerts().size(), 1);
    AlertWindow* first = alerts.alerts().front();
    EXPECT_EQ(first->captionLabel->text(), QStringLiteral("Person 1"));
    // Person 1 was born on 10 June 1980 and the clock says 10 June 2025, hence "Today" and 2025 -
    // 1980 = 45 years. The two line ends after it close a text without contacts.
    EXPECT_EQ(first->textLabel->text(),
              QStringLiteral("Event: Birth\nWhen: Today\nEvent date: 10.06.1980\n45 years later\n\n"));
    EXPECT_TRUE(first->buttons[2]->isHidden()); // no e-mail
    EXPECT_TRUE(first->testAttribute(Qt::WA_ShowWithoutActivating));
    // The rest, an alert closed whenever the screen has no room for the next.
    QString last;
    // The bound of 100 ends the loop even if the timer never stopped. A tick either moves
    // position() on by showing an alert, or leaves it where it was for want of room.
    for (int i = 0; i < 100 && alerts.tmGenerateMessage.isActive(); ++i) {
        const int before = alerts.position();
        alerts.tmGenerateMessageTimer();
        // The position before the tick tells the two outcomes apart. The text is taken only after
        // an advance, so `last` ends as the text of the last alert shown and not of one that was
        // merely still open.
        if (alerts.position() == before && !alerts.alerts().isEmpty())
            alerts.alerts().front()->close();
        else if (alerts.position() > before)
            last = alerts.alerts().back()->textLabel->text();
    }
    // The position stops at the limit, not at the number of reminders: 25 - 20 = 5 is the number
    // in the last text.
    EXPECT_EQ(alerts.position(), 20);
    EXPECT_FALSE(alerts.tmGenerateMessage.isActive());
    EXPECT_TRUE(last.endsWith(QStringLiteral("and 5 more"))) << last.toStdString();
}

// Alerts with contacts, more than one column holds on a 1,600 x 900 screen
// (this test runs again on such a screen): each lands whole on the screen
// beside the others, sized to its text, and none is kept above the other
// windows; pictured in Russian and Ukrainian.
TEST(Alerts, EachLandsWholeOnTheScreenBesideTheOthers)
{
    // The first pass has no such variable and only starts the test again on the 1,600 x 900
    // screen; the second pass finds it set and does the checks. The name handed over has to stay
    // the same as the test's own.
    if (!qEnvironmentVariableIsSet("KL_TEST_ALERT_SCREEN")) {
        kl::test::runOnScreen(QSize(1600, 900), "KL_TEST_ALERT_SCREEN",
                              QStringLiteral("Alerts.EachLandsWholeOnTheScreenBesideTheOthers"));
        return;
    }
    ClockFixed clock;
    MainWindowEnv env;
    // The language file has to be in the program folder before start(), as the window is then
    // switched to the languages it holds.
    ASSERT_TRUE(QFile::copy(kl::test::binDir() + QStringLiteral("KLLang.ini"), env.programDir() + QStringLiteral("KLLang.ini")));
    const int a = env.addProject(QStringLiteral("Alpha"));
    addBirthdays(env.projectFile(a), 14, false, QStringLiteral("anna.koval@example.org"));
    TfmMain* w = env.start();
    w->openFromRecent(a);
    const QRect area = w->screen()->availableGeometry();
    // On a lower screen 14 alerts might not find room, and the checks below would fail for a
    // reason that has nothing to do with their placing.
    ASSERT_GE(area.height(), 800);
    for (const int lang : {1, 2}) {
        SCOPED_TRACE(lang);
        w->cbLang->setCurrentIndex(lang);
        // Made anew for each language, so the alerts start from the first reminder again and take
        // their texts after the switch.
        ReminderAlerts alerts(w);
        alerts.start(CollectReminders(dmMain->ADOConnection, dateClockToday()));
        // One tick shows one alert, and none is closed in between, so 14 ticks must leave 14
        // alerts standing together.
        for (int i = 0; i < 14; ++i)
            alerts.tmGenerateMessageTimer();
        const QList<AlertWindow*> shown = alerts.alerts();
        ASSERT_EQ(shown.size(), 14);
        for (int i = 0; i < shown.size(); ++i) {
            AlertWindow* al = shown[i];
            // landing() is the place an alert is to end up in, so these checks hold while it is
            // still moving there.
            EXPECT_TRUE(area.contains(al->landing())) << i;
            // A translated text may wrap into more lines. The height must be at least what the
            // alert needs at the width it was given, or the text would be cut.
            EXPECT_GE(al->landing().height(), al->heightForWidth(al->landing().width())) << i;
            EXPECT_FALSE(al->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << i;
            EXPECT_EQ(al->window()->parentWidget(), w) << i;
            // Comparing with the earlier alerts alone meets every pair once: 14 * 13 / 2 = 91
            // pairs.
            for (int j = 0; j < i; ++j)
                EXPECT_FALSE(al->landing().intersects(shown[j]->landing())) << i << " over " << j;
        }
        // The picture is taken only when the alerts have reached their places; before that,
        // geometry() and landing() differ.
        ASSERT_TRUE(kl::test::pumpUntil([&shown] {
            return std::all_of(shown.begin(), shown.end(), [](AlertWindow* al) { return al->geometry() == al->landing(); });
        })) << "the alerts come to rest where they were placed";
        EXPECT_TRUE(kl::test::saveScreenshot(shown.front(), lang == 1 ? QStringLiteral("reminder-alert-ru.png")
                                                                     : QStringLiteral("reminder-alert-uk.png")));
    }
    w->cbLang->setCurrentIndex(0);
}

// Two projects in turn: living persons with an address, whose alert shows it and can start a mail,
// then dead ones, whose alerts carry no contacts. The second also shows that closing the visible
// alerts drops those still to come.
TEST(Alerts, ContactsMailAndClosingStopsTheRest)
{
    ClockFixed clock;
    MainWindowEnv env;
    const int a = env.addProject(QStringLiteral("Alpha"));
    // The address carries what a mailto link would read as a header field, to see that it stays
    // part of the address.
    addBirthdays(env.projectFile(a), 2, false, QStringLiteral("anna@example.org?cc=x@y.z"));
    const int b = env.addProject(QStringLiteral("Beta"));
    addBirthdays(env.projectFile(b), 3, true, QStringLiteral("dead@example.org"));
    TfmMain* w = env.start();
    QList<QUrl> opened;
    // Links are collected here and no mail program is started. Returning true reports the link as
    // opened.
    shell::setUrlOpener([&opened](const QUrl& u) {
        opened << u;
        return true;
    });
    w->openFromRecent(a);
    {
        // The block ends the alerts of the first project before the second one is opened.
        ReminderAlerts alerts(w);
        alerts.start(CollectReminders(dmMain->ADOConnection, dateClockToday()));
        alerts.tmGenerateMessageTimer();
        AlertWindow* al = alerts.alerts().front();
        // The telephone comes before the address, and the address is shown as stored, not encoded.
        EXPECT_TRUE(al->textLabel->text().endsWith(QStringLiteral("+1 555\nanna@example.org?cc=x@y.z")));
        EXPECT_FALSE(al->buttons[2]->isHidden());
        al->buttons[2]->click();
        ASSERT_EQ(opened.size(), 1);
        // The question mark becomes %3F and the equals sign %3D, so the link has one recipient and
        // no "cc" field; the @ stays readable.
        EXPECT_EQ(opened.front().toString(QUrl::FullyEncoded), QStringLiteral("mailto:anna@example.org%3Fcc%3Dx@y.z"));
    }
    w->openFromRecent(b);
    ReminderAlerts alerts(w);
    alerts.start(CollectReminders(dmMain->ADOConnection, dateClockToday()));
    // Two ticks for three reminders: the third is still waiting when the alerts are closed below.
    alerts.tmGenerateMessageTimer();
    alerts.tmGenerateMessageTimer();
    ASSERT_EQ(alerts.alerts().size(), 2);
    EXPECT_TRUE(alerts.alerts().front()->buttons[2]->isHidden()); // the dead: no contacts, no mail
    EXPECT_FALSE(alerts.alerts().front()->textLabel->text().contains(QStringLiteral("dead@")));
    for (AlertWindow* al : alerts.alerts())
        al->close();
    // With the last visible alert closed, the timer stands still and the waiting third reminder is
    // gone. The tick called by hand after it must therefore show nothing, as a late timer event
    // would.
    EXPECT_FALSE(alerts.tmGenerateMessage.isActive());
    EXPECT_TRUE(alerts.reminders().empty());
    alerts.tmGenerateMessageTimer();
    EXPECT_TRUE(alerts.alerts().isEmpty());
    // The opener refers to the local list `opened`, so it is taken away before that list ends.
    shell::setUrlOpener({});
}

// An alert the user closes stays closed for the rest of the day, also after
// a new start; one that closed by itself comes again; another day all do.
TEST(Alerts, ClosedByTheUserNotShownAgainThatDay)
{
    ClockFixed clock;
    {
        // The closed alerts are remembered in the settings, beyond the life of a ReminderAlerts.
        // What an earlier test left there would hide persons this one expects.
        Registry reg;
        reg.openKey(QString::fromLatin1(ReminderAlerts::kClosedKey), true);
        reg.deleteValue(QString::fromLatin1(ReminderAlerts::kClosedValue));
    }
    MainWindowEnv env;
    const int a = env.addProject(QStringLiteral("Alpha"));
    addBirthdays(env.projectFile(a), 3);
    TfmMain* w = env.start();
    w->openFromRecent(a);
    // Stands for a new start: a fresh ReminderAlerts knows nothing but the project and what the
    // settings remember. It ticks once per reminder and returns the names on the alerts in the
    // order shown.
    auto shown = [w] {
        ReminderAlerts alerts(w);
        alerts.start(CollectReminders(dmMain->ADOConnection, dateClockToday()));
        QStringList names;
        for (std::size_t i = 0; i < alerts.reminders().size(); ++i)
            alerts.tmGenerateMessageTimer();
        for (AlertWindow* al : alerts.alerts())
            names << al->captionLabel->text();
        return names;
    };
    {
        ReminderAlerts alerts(w);
        alerts.start(CollectReminders(dmMain->ADOConnection, dateClockToday()));
        for (int i = 0; i < 3; ++i)
            alerts.tmGenerateMessageTimer();
        ASSERT_EQ(alerts.alerts().size(), 3);
        // A closed alert leaves the list, so index 0 means Person 1 here and Person 2 in the next
        // line. The button counts as the user's act, while close() alone does not. Person 3 is
        // still open when the block ends.
        alerts.alerts()[0]->closeButton->click(); // Person 1, by the user
        alerts.alerts()[0]->close();              // Person 2, by itself
    }
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("Person 2"), QStringLiteral("Person 3")}));
    // The mark holds for the day it was made. On 9 June the birthdays on the 10th, 11th and 12th
    // are still announced, and Person 1 is back among them.
    setDateClock(QDateTime(QDate(2025, 6, 10).addDays(-1), QTime(9, 0)));
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("Person 1"), QStringLiteral("Person 2"), QStringLiteral("Person 3")}));
}

// The picture is always 96 x 96, transparent where the photo does not reach. A large photo is
// reduced with its proportions kept, a small one is not enlarged.
TEST(Alerts, PictureScaledIntoTheTopLeftCorner)
{
    QImage photo(200, 100, QImage::Format_RGB32);
    photo.fill(Qt::red);
    const QImage p = ReminderAlerts::alertPicture(photo).toImage();
    EXPECT_EQ(p.size(), QSize(96, 96));
    // 200 x 100 scaled by 0.48 gives 96 x 48, so row 47 is the last red one and row 48 is already
    // empty.
    EXPECT_EQ(QColor(p.pixel(95, 47)).red(), 255);
    EXPECT_EQ(qAlpha(p.pixel(95, 48)), 0);
    QImage small(40, 30, QImage::Format_RGB32);
    small.fill(Qt::blue);
    const QImage q = ReminderAlerts::alertPicture(small).toImage();
    // 40 x 30 already fits and keeps its size: column 39 is the last blue one, column 40 is empty.
    EXPECT_EQ(QColor(q.pixel(39, 29)).blue(), 255);
    EXPECT_EQ(qAlpha(q.pixel(40, 29)), 0);
}

// The rule is damaged before the window starts, and the project opens during the start, so the
// report comes from the window's own alerts and not from an object the test made.
TEST(Alerts, DamagedRuleReportsOnceAndShowsNothing)
{
    ClockFixed clock;
    MainWindowEnv env;
    const int a = env.addProject(QStringLiteral("Alpha"));
    addBirthdays(env.projectFile(a), 2);
    {
        db::Connection c;
        c.open(env.projectFile(a));
        c.exec(QStringLiteral("UPDATE CONFIG SET PARAM_VALUE = '67_x' WHERE PARAM_NAME = 'NOTIFICATION'"));
    }
    {
        // The stored project id makes the start open this project by itself; openFromRecent is not
        // called here.
        Registry reg;
        reg.openKey(QStringLiteral("SOFTWARE\\KL\\fmMain"), true);
        reg.writeInteger(QStringLiteral("fProjectID"), a);
    }
    // The report appears while start() is still running, so its answer has to be ready beforehand.
    ui::ScriptedModals modals;
    modals.push([](QDialog&) { return 0; });
    TfmMain* w = env.start();
    EXPECT_EQ(w->fProjectID, a);
    EXPECT_EQ(modals.shown(), 1);
    ASSERT_TRUE(reminderAlerts(*w));
    EXPECT_TRUE(reminderAlerts(*w)->reminders().empty());
    EXPECT_FALSE(reminderAlerts(*w)->tmGenerateMessage.isActive());
}

// ---- the update check -----------------------------------------------------

namespace {

// The kind of the QVariant decides how the value is stored: a bool or an int by its own writer,
// anything else as a string. Pass `false` for a switch, not the text "false". Call it before
// start(), as the update check reads its settings then.
void setSetup(const QString& name, const QVariant& value)
{
    Registry reg;
    reg.openKey(QStringLiteral("SOFTWARE\\KL\\fmSetup"), true);
    if (value.typeId() == QMetaType::Bool)
        reg.writeBool(name, value.toBool());
    else if (value.typeId() == QMetaType::Int)
        reg.writeInteger(name, value.toInt());
    else
        reg.writeString(name, value.toString());
}

} // namespace

// A version needs four numbers, so "1.2.3" is refused like "abc". An address is accepted with
// https, or with http if it leads to this computer; the result ends in a slash, and a refused
// address gives an empty string.
TEST(UpdateCheck, VersionsAndSiteAddresses)
{
    EXPECT_FALSE(parseVersion(QStringLiteral("abc")));
    EXPECT_FALSE(parseVersion(QStringLiteral("1.2.3")));
    EXPECT_FALSE(parseVersion(QStringLiteral("")));
    // Takes the value without asking whether there is one, so it is meant for texts known to be
    // valid.
    const auto v = [](const char* s) { return *parseVersion(QString::fromLatin1(s)); };
    const auto running = v("1.16.0.0");
    EXPECT_TRUE(isNewerVersion(v("1.17.0.0"), running));
    EXPECT_TRUE(isNewerVersion(v("2.0.0.0"), running));
    EXPECT_TRUE(isNewerVersion(v("1.16.0.1"), running));
    EXPECT_FALSE(isNewerVersion(v("1.16.0.0"), running));
    // The first differing number decides from the left: 15 is less than 16, whatever the nines
    // after it say.
    EXPECT_FALSE(isNewerVersion(v("1.15.9.9"), running));
    EXPECT_EQ(acceptedMakerSiteUrl(QStringLiteral("https://example.org")), QStringLiteral("https://example.org/"));
    EXPECT_EQ(acceptedMakerSiteUrl(QStringLiteral("http://127.0.0.1:8080/kl/")), QStringLiteral("http://127.0.0.1:8080/kl/"));
    EXPECT_EQ(acceptedMakerSiteUrl(QStringLiteral("http://localhost/")), QStringLiteral("http://localhost/"));
    EXPECT_EQ(acceptedMakerSiteUrl(QStringLiteral("http://example.org/")), QString());
    EXPECT_EQ(acceptedMakerSiteUrl(QStringLiteral("ftp://example.org/")), QString());
    EXPECT_EQ(acceptedMakerSiteUrl(QStringLiteral("javascript:alert(1)")), QString());
    EXPECT_EQ(acceptedMakerSiteUrl(QString()), QString());
}

// One answer of the server and what should follow: the text sent, its HTTP status, and whether the
// user is offered the download.
struct UpdateCase {
    const char* body;
    int status;
    bool offered;
};

class UpdateAnswers : public ::testing::TestWithParam<UpdateCase> {};

TEST_P(UpdateAnswers, OfferedOnlyForANewerVersion)
{
    MainWindowEnv env;
    test::HttpTestServer server;
    server.answer({GetParam().status, QByteArray(GetParam().body), "text/plain"});
    // The address is given without a slash at its end; the request for /kl/files/version.txt below
    // shows that one is put in.
    setSetup(QStringLiteral("MakerSiteURL"), server.url(QStringLiteral("/kl")));
    QList<QUrl> opened;
    shell::setUrlOpener([&opened](const QUrl& u) {
        opened << u;
        return true;
    });
    // An answer is laid ready only if a question is expected. Afterwards pending() must be 0, so
    // an offer that never came shows up as an answer left over.
    if (GetParam().offered)
        env.dialogs.answer(ui::Button::Yes);
    TfmMain* w = env.start();
    UpdateCheck* check = updateCheck(*w);
    ASSERT_TRUE(check);
    // Without waiting for the end, the cases that expect no offer would pass before the server had
    // answered.
    ASSERT_TRUE(test::waitFor([check] { return check->finished(); }, kl::test::kWaitMs));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().front().path(), QByteArray("/kl/files/version.txt"));
    EXPECT_EQ(env.dialogs.pending(), 0);
    if (GetParam().offered) {
        ASSERT_EQ(env.dialogs.asked().size(), 1u);
        EXPECT_TRUE(env.dialogs.asked().front().text.contains(
            QString::fromLatin1(GetParam().body).split(QLatin1Char('\n')).front().trimmed()));
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened.front().toString(), server.url(QStringLiteral("/kl/en/download.html")));
    } else {
        EXPECT_TRUE(opened.isEmpty());
    }
    shell::setUrlOpener({});
}

INSTANTIATE_TEST_SUITE_P(Versions, UpdateAnswers,
                         ::testing::Values(UpdateCase{"1.17.0.0\r\nnotes", 200, true}, UpdateCase{"2.0.0.0", 200, true},
                                           UpdateCase{"1.16.0.1", 200, true}, UpdateCase{"1.16.0.0", 200, false},
                                           UpdateCase{"1.15.9.9", 200, false}, UpdateCase{"", 200, false},
                                           UpdateCase{"abc", 200, false}, UpdateCase{"1.17.0.0", 404, false}));

// Two ways to no request: an address is set but the check switched off, then the check left alone
// but no address given. CheckForUpdate() must return false in both.
TEST(UpdateCheck, NoRequestWhenSwitchedOffOrUnset)
{
    {
        MainWindowEnv env;
        test::HttpTestServer server;
        setSetup(QStringLiteral("MakerSiteURL"), server.url(QStringLiteral("/")));
        setSetup(QStringLiteral("CheckUpdate"), false);
        TfmMain* w = env.start();
        // The start's checks ran and decided on no request (a check returns
        // whether it sent one); the server heard nothing.
        ASSERT_TRUE(test::waitFor([w] { return updateCheck(*w) != nullptr; }));
        EXPECT_FALSE(updateCheck(*w)->CheckForUpdate());
        EXPECT_TRUE(server.requests().isEmpty());
    }
    {
        MainWindowEnv env;
        TfmMain* w = env.start();
        EXPECT_FALSE(updateCheck(*w)->CheckForUpdate());
    }
}

// First a server that never answers, then a proxy between the program and the site. The proxy
// stands for the site too, so nothing has to listen at the site's own address.
TEST(UpdateCheck, SilentServerDoesNotHoldTheWindowAndProxyGetsCredentials)
{
    {
        MainWindowEnv env;
        test::HttpTestServer server;
        server.answerSilently();
        setSetup(QStringLiteral("MakerSiteURL"), server.url(QStringLiteral("/")));
        TfmMain* w = env.start();
        // Started while the request still waits for the server (it ends at
        // its own time limit): the window did not wait for the answer.
        EXPECT_FALSE(updateCheck(*w)->finished());
        EXPECT_TRUE(w->isVisible());
        env.close(); // cancels the request
        EXPECT_TRUE(env.dialogs.asked().empty());
    }
    {
        MainWindowEnv env;
        test::HttpTestServer proxy;
        // The version is older than the running one, so no question comes up that would need an
        // answer.
        proxy.answer({200, QByteArray("1.0.0.0"), "text/plain"});
        setSetup(QStringLiteral("MakerSiteURL"), QStringLiteral("http://localhost:9/"));
        setSetup(QStringLiteral("ProxyYes"), true);
        setSetup(QStringLiteral("ProxyHost"), QStringLiteral("127.0.0.1"));
        setSetup(QStringLiteral("ProxyPort"), proxy.port());
        setSetup(QStringLiteral("ProxyLogin"), QStringLiteral("user"));
        setSetup(QStringLiteral("ProxyPass"), QStringLiteral("secret"));
        TfmMain* w = env.start();
        ASSERT_TRUE(test::waitFor([w] { return updateCheck(*w)->finished(); }, kl::test::kWaitMs));
        // The proxy never asked for a login, yet the single request must carry it: the credentials
        // go out with the first try.
        ASSERT_EQ(proxy.requests().size(), 1);
        QByteArray auth;
        // HTTP header names may be written in any case, so they are compared in lower case.
        for (const auto& h : proxy.requests().front().headers)
            if (h.first.toLower() == "proxy-authorization")
                auth = h.second;
        EXPECT_EQ(auth, QByteArray("Basic ") + QByteArray("user:secret").toBase64());
        // A proxy is given the whole address, not just the path a server gets; this shows that the
        // request really took the way through it.
        EXPECT_EQ(proxy.requests().front().target, QByteArray("http://localhost:9/files/version.txt"));
    }
}
