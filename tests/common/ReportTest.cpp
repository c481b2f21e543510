/*
 * Checks the error report from its text to the mail that a test server receives. Many tests open a
 * TfmTrace through openDialog, fill in its fields, click a button and call finish() to send; the
 * ShowTrace tests take the whole modal path, with a callback set beforehand that clicks in the
 * dialog. Mail settings, the dialog's registry key and the clipboard outlive a single test, so
 * SetUp clears them. A fixed date, locale and version let the text be compared exactly.
 */
#include "MailFixture.h"

#include "common/report/ShowTrace.h"
#include "common/report/TfmTrace.h"
#include "common/strings/UIStrings.h"
#include "platform/core/Error.h"
#include "platform/ui/Dialogs.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <thread>

using namespace kl;
using kl::test::SmtpTestServer;

namespace {

// Kept out of line so that it has a stack frame of its own: tests look for its name at the top of
// the trace.
[[gnu::noinline]] void failWhileSavingForReport()
{
    throw Error(QStringLiteral("Disk full"));
}

// Throws and catches a real Error, so that it carries the stack of the throw. The last return
// would be reached only if nothing was thrown, and its empty message would then fail the tests
// that expect "Disk full".
Error caughtError()
{
    try {
        failWhileSavingForReport();
    } catch (const Error& e) {
        return e;
    }
    return Error(QString());
}

ReportStamp fixedStamp(const QLocale& locale = QLocale(QLocale::English, QLocale::UnitedStates))
{
    // UTC keeps the hour the same on every machine. Day 4 and month 3 differ, so a swapped order
    // shows, and 17 hours tells a 12-hour clock from a 24-hour one.
    return {QDateTime(QDate(2026, 3, 4), QTime(17, 6, 7), QTimeZone::utc()), locale, QStringLiteral("1.16.0.0")};
}

QByteArray cp1251(const char* utf8)
{
    // The few Cyrillic letters these tests use, by their windows-1251 codes.
    const QString s = QString::fromUtf8(utf8);
    QByteArray out;
    for (const QChar c : s) {
        const ushort u = c.unicode();
        // The range runs in the same order in both codes, so one offset serves: U+0421 gives 0x21
        // - 0x10 + 0xC0 = 0xD1. Other characters are cut to their low byte, so only ASCII may
        // stand beside these letters.
        if (u >= 0x0410 && u <= 0x044F)
            out += static_cast<char>(u - 0x0410 + 0xC0);
        else
            out += static_cast<char>(u);
    }
    return out;
}

class ReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::clearMailSettings();
        Registry reg;
        // The e-mail address is stored under this key and shown by the next dialog. Left over from
        // another test, it would fill the "Email: " line that the mail test expects to be empty.
        reg.deleteKey(TfmTrace::kRegKey);
        QGuiApplication::clipboard()->clear();
    }

    // A dialog as ShowTrace prepares it, shown without exec().
    std::unique_ptr<TfmTrace> openDialog(const Error& e)
    {
        auto d = std::make_unique<TfmTrace>();
        d->setMessage(e.message());
        d->setTrace(e.stackTrace());
        d->setFixedStamp(fixedStamp());
        // With no exec() to carry on after a click, a test that wants the report handled calls
        // finish() itself.
        d->show();
        return d;
    }

    // Part of the fixture, which googletest makes anew for each test. Within one test the list of
    // asked boxes grows until clearAsked(), so tests that go round a loop reset it before they
    // count.
    ui::ScriptedDialogs dialogs;
};

TEST_F(ReportTest, ReportTextIsExactUpToTheTrace)
{
    struct Case {
        const char* name;
        QLocale locale;
        const char* dateLine;
    };
    const Case cases[] = {
        // Qt's locale data puts a plain or a narrow no-break space before "PM".
        {"English", QLocale(QLocale::English, QLocale::UnitedStates), "Date: 3/4/26 5:06:07 PM\r\n"},
        {"Russian", QLocale(QLocale::Russian, QLocale::Russia), "Date: 04.03.2026 17:06:07\r\n"},
    };
    const Error e = caughtError();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TraceReport r;
        r.stamp = fixedStamp(c.locale);
        // The bare line feed must come out as CR LF, as the expected head shows.
        r.notes = QStringLiteral("l1\nl2");
        r.message = e.message();
        // Empty parts are dropped, so a line feed at the end of the stack text does not become an
        // empty frame.
        r.trace = e.stackTrace().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QString text = r.text();
        text.replace(QChar(0x202F), QLatin1Char(' '));
        const QString head = QString::fromUtf8(c.dateLine)
            + QStringLiteral("Version: 1.16.0.0\r\nEmail: \r\nUser notes: l1\r\nl2\r\nMessage: Disk full\r\nTrace: \r\n");
        ASSERT_TRUE(text.startsWith(head)) << text.toStdString();
        const QStringList frames = text.mid(head.size()).split(QStringLiteral("\r\n"));
        EXPECT_TRUE(frames.first().contains(QStringLiteral("failWhileSavingForReport"))) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));
        // With the CR LF pairs taken out, a line feed still left would be a bare one inside the
        // trace.
        EXPECT_FALSE(text.mid(head.size()).remove(QStringLiteral("\r\n")).contains(QLatin1Char('\n')));
    }
}

TEST_F(ReportTest, EmptyTraceEndsWithTheTraceLine)
{
    TraceReport r;
    r.stamp = fixedStamp();
    r.message = QStringLiteral("m");
    EXPECT_TRUE(r.text().endsWith(QStringLiteral("Message: m\r\nTrace: \r\n")));
    // The preview is spelled differently from the mailed text: no blank after "Date:", and in
    // "Trace :" the blank stands before the colon. Both spellings are fixed here, so building one
    // from the other needs care.
    EXPECT_TRUE(r.previewText().startsWith(QStringLiteral("Date:3/4/26")));
    EXPECT_TRUE(r.previewText().endsWith(QStringLiteral("Message: m\r\nTrace :\r\n")));
}

TEST_F(ReportTest, FirstShowingCaptionsTheDialog)
{
    auto d = openDialog(caughtError());
    EXPECT_EQ(d->windowTitle(), GetUIString(sError));
    EXPECT_EQ(d->bnSend->text(), GetUIString(sTraceSend));
    EXPECT_EQ(d->bnCansel->text(), GetUIString(sTraceNoSend));
    EXPECT_EQ(d->lblCaption1->text(), GetUIString(sTrace1));
    EXPECT_TRUE(d->lblCaption5->text().contains(GetUIString(sTrace4)));
    EXPECT_EQ(d->lblCaption2->text(), QStringLiteral("Disk full"));
    EXPECT_TRUE(d->bnSend->isDefault());
}

TEST_F(ReportTest, LongMessageIsCutToTwoLines)
{
    TfmTrace d;
    // 200 times 5 characters less the trimmed last blank make 999. Only the label is shortened and
    // ends in an ellipsis (U+2026); message() still returns the whole text.
    const QString longText = QStringLiteral("word ").repeated(200).trimmed();
    d.setMessage(longText);
    EXPECT_NE(d.lblCaption2->text(), longText);
    EXPECT_TRUE(d.lblCaption2->text().endsWith(QChar(0x2026)));
    EXPECT_EQ(d.message(), longText);
}

TEST_F(ReportTest, PreviewShowsTheFieldsAsTheyStandAndStoresNothing)
{
    auto d = openDialog(caughtError());
    d->edEmail->setText(QStringLiteral("me@example.org"));
    d->edNotes->setPlainText(QStringLiteral("saving"));
    // Set before the click, because the box is asked for and answered inside that call.
    dialogs.answer(ui::Button::Ok);
    d->lblCaption5Click();
    ASSERT_EQ(dialogs.asked().size(), 1u);
    const auto& box = dialogs.asked().front();
    EXPECT_EQ(box.caption, GetUIString(sError));
    EXPECT_EQ(box.icon, ui::Icon::Error);
    EXPECT_TRUE(box.text.startsWith(QStringLiteral("Date:3/4/26")));
    EXPECT_TRUE(box.text.contains(QStringLiteral("Email: me@example.org\r\nUser notes: saving\r\n")));
    EXPECT_TRUE(box.text.contains(QStringLiteral("\r\nTrace :\r\n")));
    Registry reg;
    // A missing key counts as nothing stored, just as a missing value does. The false keeps the
    // check from creating the key itself.
    EXPECT_FALSE(reg.openKey(TfmTrace::kRegKey, false) && reg.valueExists(QStringLiteral("email")));
}

TEST_F(ReportTest, EmailIsStoredOnEveryWayOutAndShownNextTime)
{
    const std::function<void(TfmTrace&)> closers[] = {
        [](TfmTrace& d) { d.bnSend->click(); },
        [](TfmTrace& d) { d.bnCansel->click(); },
        [](TfmTrace& d) { d.close(); },
    };
    int n = 0;
    // Each round uses a new address, so one left in the registry by the round before cannot pass
    // for the right one.
    for (const auto& close : closers) {
        const QString address = QStringLiteral("user%1@example.org").arg(++n);
        {
            // The block destroys this dialog before the next one opens, so the address can reach
            // the next only through the store.
            auto d = openDialog(caughtError());
            d->edEmail->setText(address);
            close(*d);
            EXPECT_FALSE(d->isVisible());
            // Send is the way out that accepts the dialog and leaves finish() to be called. With
            // the mail settings cleared, finish() offers the clipboard, and that question needs an
            // answer.
            if (d->result() == QDialog::Accepted) {
                dialogs.answer(ui::Button::No); // mail is not set up
                d->finish(MailSender::Report);
            }
        }
        auto next = openDialog(caughtError());
        EXPECT_EQ(next->edEmail->text(), address);
    }
}

TEST_F(ReportTest, WithoutMailSetUpSendOffersTheClipboard)
{
    for (const ui::Button answer : {ui::Button::No, ui::Button::Yes}) {
        QGuiApplication::clipboard()->clear();
        dialogs.clearAsked();
        auto d = openDialog(caughtError());
        d->edNotes->setPlainText(QStringLiteral("clip"));
        d->bnSend->click();
        // Given after the click and before finish(), since finish() is what asks the question.
        dialogs.answer(answer);
        EXPECT_EQ(d->finish(MailSender::Report), MailResult::NotSetUp);
        ASSERT_EQ(dialogs.asked().size(), 1u);
        EXPECT_EQ(dialogs.asked().front().caption, GetUIString(sInfo));
        EXPECT_EQ(dialogs.asked().front().text, GetUIString(sMailNotSetUp));
        if (answer == ui::Button::Yes) {
            // The clipboard takes the text that would have been mailed, not the differently
            // spelled preview.
            EXPECT_EQ(QGuiApplication::clipboard()->text(), d->report().text());
        } else {
            EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
        }
    }
}

TEST_F(ReportTest, SendMailsTheExactBodyInWindows1251)
{
    SmtpTestServer server;
    // Sending reads the stored settings, so they must be saved before finish() is called.
    test::mailSettingsFor(server).save();
    auto d = openDialog(caughtError());
    // Replaces the English stamp set by openDialog, so that the date line comes out in the Russian
    // form.
    d->setFixedStamp(fixedStamp(QLocale(QLocale::Russian, QLocale::Russia)));
    d->edNotes->setPlainText(QString::fromUtf8("Сохранял\nфайл"));
    d->bnSend->click();
    EXPECT_EQ(d->finish(MailSender::Report), MailResult::Sent);
    EXPECT_TRUE(dialogs.asked().empty());

    const auto got = server.received();
    EXPECT_EQ(got.mailFrom, "robot@example.org");
    EXPECT_EQ(got.rcpt, QList<QByteArray>{"support@example.org"});
    EXPECT_EQ(got.authUser, "robot@example.org");
    // The account name and password may go out only after the connection has been encrypted.
    EXPECT_TRUE(got.authInTls);
    EXPECT_TRUE(got.data.contains("\r\nSubject: Trace Error\r\n"));
    EXPECT_TRUE(got.data.contains("\r\nContent-Type: text/plain; charset=windows-1251\r\n"));
    const QByteArray body = test::mailBody(got.data);
    // The break between the two lines of notes becomes CR LF, and the Cyrillic is one byte a
    // letter, as the charset in the header says.
    const QByteArray expected = "Date: 04.03.2026 17:06:07\r\nVersion: 1.16.0.0\r\nEmail: \r\nUser notes: "
        + cp1251("Сохранял") + "\r\n" + cp1251("файл") + "\r\nMessage: Disk full\r\nTrace: \r\n";
    EXPECT_TRUE(body.startsWith(expected)) << body.toStdString();
    EXPECT_TRUE(body.mid(expected.size()).startsWith("(anonymous namespace)::failWhileSavingForReport"));
}

TEST_F(ReportTest, FailedSendIsSilent)
{
    SmtpTestServer::Options so;
    // A 554 reply is a permanent refusal in SMTP. The caller learns of it from MailResult::Failed
    // alone, and no message box comes up.
    so.dataReply = 554;
    SmtpTestServer server(so);
    test::mailSettingsFor(server).save();
    auto d = openDialog(caughtError());
    d->bnSend->click();
    EXPECT_EQ(d->finish(MailSender::Report), MailResult::Failed);
    EXPECT_TRUE(dialogs.asked().empty());
}

TEST_F(ReportTest, ShowTraceSendsFromTheHandlerMailbox)
{
    SmtpTestServer::Options so;
    so.user = "handler@example.org";
    // The server expects the default handler password, while the test itself sets just the handler
    // account; authAccepted below shows that the two go together.
    so.password = MailSettings::kDefaultHandlerPassword.toUtf8();
    SmtpTestServer server(so);
    MailSettings s = test::mailSettingsFor(server);
    s.handlerAccount = QStringLiteral("handler@example.org");
    s.save();

    // Must be set up before ShowTrace, which does not return until its dialog is closed.
    test::whenModal<TfmTrace>([](TfmTrace* d) { d->bnSend->click(); });
    ShowTrace(std::runtime_error("foreign failure"), MailSender::Handler);

    const auto got = server.received();
    EXPECT_EQ(got.messages, 1);
    EXPECT_EQ(got.mailFrom, "handler@example.org");
    EXPECT_EQ(got.authUser, "handler@example.org");
    EXPECT_TRUE(got.authAccepted);
    const QByteArray body = test::mailBody(got.data);
    EXPECT_TRUE(body.contains("\r\nMessage: foreign failure\r\nTrace: \r\n"));
    // The stack of a foreign exception is taken where it is reported.
    EXPECT_TRUE(body.contains("ShowTraceSendsFromTheHandlerMailbox")) << body.toStdString();
    // ShowTrace owns its dialog: none may be left among the top-level windows once it has
    // returned.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<TfmTrace*>(w), nullptr);
}

TEST_F(ReportTest, ShowTraceCancelSendsNothingAndFreesItsDialog)
{
    SmtpTestServer server;
    test::mailSettingsFor(server).save();
    test::whenModal<TfmTrace>([](TfmTrace* d) { d->bnCansel->click(); });
    ShowTrace(caughtError());
    // No SMTP command at all: a cancelled report does not even begin to talk to the server.
    EXPECT_TRUE(server.received().commands.isEmpty());
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<TfmTrace*>(w), nullptr);
}

TEST_F(ReportTest, SecondReportWhileTheFirstIsOpenKeepsEachDialogApart)
{
    SmtpTestServer server;
    test::mailSettingsFor(server).save();
    QString innerMessage;
    // The inner callback is set from within the outer one, while the first dialog is still open.
    // The second ShowTrace returns once its own dialog is cancelled, and only then is the first
    // one sent, so one message arrives and it must carry the first failure.
    test::whenModal<TfmTrace>([&](TfmTrace* outer) {
        test::whenModal<TfmTrace>([&](TfmTrace* inner) {
            innerMessage = inner->message();
            inner->bnCansel->click();
        });
        ShowTrace(std::runtime_error("second failure"));
        outer->bnSend->click();
    });
    ShowTrace(std::runtime_error("first failure"));

    EXPECT_EQ(innerMessage, QStringLiteral("second failure"));
    const auto got = server.received();
    EXPECT_EQ(got.messages, 1);
    EXPECT_TRUE(test::mailBody(got.data).contains("\r\nMessage: first failure\r\n"));
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<TfmTrace*>(w), nullptr);
}

TEST_F(ReportTest, ShowTraceAwayFromTheMainThreadOnlyLogs)
{
    SmtpTestServer server;
    test::mailSettingsFor(server).save();
    // Widgets may be used only on the main thread, so a report from a worker must open no dialog
    // and send nothing. The join makes sure that it has ended before the checks.
    std::thread worker([] { ShowTrace(std::runtime_error("worker failure")); });
    worker.join();
    EXPECT_TRUE(server.received().commands.isEmpty());
    EXPECT_TRUE(dialogs.asked().empty());
}

TEST_F(ReportTest, MailSettingsDefaultsAndOwnerOnlyFile)
{
    MailSettings s = MailSettings::load();
    EXPECT_FALSE(s.isSetUp());
    EXPECT_EQ(s.port, 587);
    EXPECT_EQ(s.handlerPassword, QStringLiteral("Qw7zTn2pLk9vB"));
    // With no handler account set, the handler sends from the general account; after the save
    // below its password comes from there too.
    EXPECT_EQ(s.smtpOptions(MailSender::Handler).user, s.account);

    s.host = QStringLiteral("mail.example.org");
    // Port 465 means TLS from the first byte, hence implicitTls below; the default 587 is the
    // usual submission port, where TLS starts after a plain greeting.
    s.port = 465;
    s.account = QStringLiteral("a@example.org");
    s.password = QStringLiteral("pw");
    s.recipient = QStringLiteral("r@example.org");
    s.save();
    const MailSettings back = MailSettings::load();
    EXPECT_TRUE(back.isSetUp());
    EXPECT_TRUE(back.smtpOptions(MailSender::Report).implicitTls);
    EXPECT_EQ(back.smtpOptions(MailSender::Handler).password, QStringLiteral("pw"));
    // The file holds the mail password, so group and others must have neither read nor write
    // access.
    const auto perms = QFile::permissions(Registry::fileName());
    EXPECT_FALSE(perms & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                          | QFileDevice::WriteOther));
}

} // namespace
