/*
 * Runs the mail client against a local test server and checks what arrives, what is refused and
 * what is logged. A test sets up the server, derives the client's options from its port, sends one
 * fixed message and then reads the server's record of commands and data. The main rule is that the
 * password and the message travel only inside TLS, with a server whose certificate was verified.
 * Log text is gathered in one store shared by all captures, so tests clear it before they send.
 */
#include "platform/net/SmtpClient.h"
#include "support/SmtpTestServer.h"

#include <QMutex>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace kl;
using namespace kl::net;
using kl::test::SmtpTestServer;

namespace {

// Collects everything the program logs while it lives.
class LogCapture {
public:
    // Qt has one message handler per process. The earlier one is kept and put back by the
    // destructor, so nested captures must end in reverse order; meanwhile messages are stored and
    // not passed on.
    LogCapture() { previous_ = qInstallMessageHandler(&LogCapture::handler); }
    ~LogCapture() { qInstallMessageHandler(previous_); }
    static QString text()
    {
        QMutexLocker lock(&mutex());
        return log();
    }

private:
    // Qt runs the handler on whichever thread logs a message, so the store is touched only under
    // this lock. The handler is a plain function pointer without an object, which is why lock and
    // text are static.
    static QMutex& mutex()
    {
        static QMutex m;
        return m;
    }
    static QString& log()
    {
        static QString l;
        return l;
    }
    static void handler(QtMsgType, const QMessageLogContext&, const QString& msg)
    {
        QMutexLocker lock(&mutex());
        log() += msg + QLatin1Char('\n');
    }
    QtMessageHandler previous_ = nullptr;

public:
    // The text outlives the capture that gathered it. Without this call a test would also search
    // what earlier captures logged.
    static void clear()
    {
        QMutexLocker lock(&mutex());
        log().clear();
    }
};

// The password here is the one the tests expect the server to accept, and the CA file lets the
// client verify the server's certificate. The time limits, 5 seconds to connect and 10 in all,
// keep a stuck exchange from hanging the test run.
SmtpOptions optionsFor(const SmtpTestServer& server, bool implicitTls = false)
{
    SmtpOptions o;
    o.host = QStringLiteral("127.0.0.1");
    o.port = server.port();
    o.implicitTls = implicitTls;
    o.user = QStringLiteral("robot@example.org");
    o.password = QStringLiteral("s3cret-Pass");
    o.caFile = SmtpTestServer::caFile();
    o.connectTimeoutMs = 5000;
    o.totalTimeoutMs = 10000;
    return o;
}

MailMessage message()
{
    MailMessage m;
    m.from = QStringLiteral("robot@example.org");
    m.to = {QStringLiteral("support@example.org")};
    m.subject = QStringLiteral("Trace Error");
    m.charset = "windows-1251";
    // "Привет" in windows-1251, a line that needs dot-stuffing, and a bare LF.
    m.body = QByteArray("Date: 1\r\n\xCF\xF0\xE8\xE2\xE5\xF2\r\n.hidden\nlast");
    // A fixed UTC time makes the Date header the same on any machine, so the composed message can
    // be compared byte for byte.
    m.date = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), QTimeZone::utc());
    return m;
}

// Greeting and STARTTLS commands may be in the clear; only login, envelope and data commands
// count. An empty list gives true, so a caller must also check that a message arrived.
bool everythingInsideTls(const SmtpTestServer::Received& r)
{
    for (const auto& c : r.commands) {
        const QByteArray u = c.line.toUpper();
        if ((u.startsWith("AUTH") || u.startsWith("MAIL") || u.startsWith("RCPT") || u.startsWith("DATA"))
            && !c.inTls)
            return false;
    }
    return true;
}

TEST(SmtpTest, ComposedMessageHasHeadersAndCrlfBody)
{
    MailMessage m = message();
    // A line break in the subject would start a new header. CR and LF each become a space, hence
    // the two spaces before "Bcc:" in the expected text, which stays part of the subject.
    m.subject = QStringLiteral("Trace Error\r\nBcc: evil@example.org");
    const QByteArray text = composeMessage(m);
    // The body's bare LF becomes CRLF and a final CRLF is added, but the dot of ".hidden" is not
    // doubled: dot-stuffing belongs to the transfer, not to the composed text.
    EXPECT_EQ(text,
              QByteArray("Date: 04 Mar 2026 05:06:07 +0000\r\n"
                         "From: robot@example.org\r\n"
                         "To: support@example.org\r\n"
                         "Subject: Trace Error  Bcc: evil@example.org\r\n"
                         "MIME-Version: 1.0\r\n"
                         "Content-Type: text/plain; charset=windows-1251\r\n"
                         "Content-Transfer-Encoding: 8bit\r\n"
                         "\r\n"
                         "Date: 1\r\n\xCF\xF0\xE8\xE2\xE5\xF2\r\n.hidden\r\nlast\r\n"));

    m.subject = QStringLiteral("Отчёт");
    // A subject outside ASCII is sent as a base64 encoded word in UTF-8, even though the body's
    // charset is windows-1251.
    const QByteArray encoded = "Subject: =?utf-8?B?" + QStringLiteral("Отчёт").toUtf8().toBase64() + "?=\r\n";
    EXPECT_TRUE(composeMessage(m).contains(encoded));
}

// The two encrypted ways in: STARTTLS on the submission port, TLS from the start on SMTPS.
class SmtpDeliveryTest : public ::testing::TestWithParam<bool> {};

TEST_P(SmtpDeliveryTest, DeliversInsideTlsWithAuth)
{
    const bool implicitTls = GetParam();
    SmtpTestServer::Options so;
    so.implicitTls = implicitTls;
    // Exactly one way into TLS is open per run, so a client that took the wrong one could not
    // deliver.
    so.offerStartTls = !implicitTls;
    SmtpTestServer server(so);
    LogCapture log;
    LogCapture::clear();

    SmtpClient client(optionsFor(server, implicitTls));
    ASSERT_TRUE(client.send(message())) << client.lastError().toStdString();

    const auto r = server.received();
    EXPECT_EQ(r.messages, 1);
    EXPECT_EQ(r.mailFrom, "robot@example.org");
    EXPECT_EQ(r.rcpt, QList<QByteArray>{"support@example.org"});
    EXPECT_TRUE(r.authAccepted);
    EXPECT_TRUE(r.authInTls);
    EXPECT_EQ(r.authPassword, "s3cret-Pass");
    EXPECT_TRUE(everythingInsideTls(r));
    // The server's copy equals the composed text, so the leading dot in the body must survive the
    // transfer unchanged.
    EXPECT_EQ(r.data, composeMessage(message()));
    EXPECT_FALSE(LogCapture::text().contains(QStringLiteral("s3cret-Pass")));
}

INSTANTIATE_TEST_SUITE_P(Modes, SmtpDeliveryTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Smtps" : "StartTls"; });

TEST(SmtpTest, RefusesToTalkWithoutTls)
{
    SmtpTestServer::Options so;
    // Implicit TLS is off as well, which leaves plain text as the only way to go on. The client
    // must give up before it sends the login or the envelope.
    so.offerStartTls = false;
    SmtpTestServer server(so);
    SmtpClient client(optionsFor(server));
    EXPECT_FALSE(client.send(message()));
    EXPECT_FALSE(server.saw("AUTH"));
    EXPECT_FALSE(server.saw("MAIL"));
    EXPECT_FALSE(server.saw("DATA"));
    EXPECT_FALSE(client.lastError().isEmpty());
}

TEST(SmtpTest, RefusesAServerItCannotVerify)
{
    SmtpTestServer server;
    SmtpOptions o = optionsFor(server);
    o.caFile.clear(); // the system store does not know the test CA
    SmtpClient client(o);
    EXPECT_FALSE(client.send(message()));
    // The certificate is judged before the login, so the password is not offered to an unverified
    // server.
    EXPECT_FALSE(server.saw("AUTH"));
    EXPECT_FALSE(server.saw("DATA"));
}

TEST(SmtpTest, FailuresAreReportedWithoutThePassword)
{
    struct Case {
        const char* name;
        int dataReply;
        QString password;
    };
    // The cases fail at different stages. The wrong password stops at the login, so its 250 is
    // never used; the right one gets as far as the data, which the server answers with 554, a
    // permanent refusal.
    const Case cases[] = {
        {"wrong password", 250, QStringLiteral("Wrong-Pass-123")},
        {"message rejected", 554, QStringLiteral("s3cret-Pass")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmtpTestServer::Options so;
        so.dataReply = c.dataReply;
        SmtpTestServer server(so);
        LogCapture log;
        LogCapture::clear();
        SmtpOptions o = optionsFor(server);
        o.password = c.password;
        SmtpClient client(o);
        EXPECT_FALSE(client.send(message()));
        EXPECT_EQ(server.received().messages, 0);
        EXPECT_FALSE(client.lastError().isEmpty());
        EXPECT_FALSE(client.lastError().contains(c.password));
        EXPECT_TRUE(LogCapture::text().contains(QStringLiteral("not sent")));
        EXPECT_FALSE(LogCapture::text().contains(c.password));
    }
}

TEST(SmtpTest, BadSettingsFailWithoutConnecting)
{
    SmtpTestServer server;
    struct Case {
        const char* name;
        QString host;
        QString from;
        QStringList to;
    };
    // Each case spoils one setting. The line break in the sender would otherwise smuggle in a
    // second RCPT command, and the brackets would be doubled by those SMTP puts round an address.
    const Case cases[] = {
        {"no host", QString(), QStringLiteral("a@b.c"), {QStringLiteral("d@e.f")}},
        {"no recipient", QStringLiteral("127.0.0.1"), QStringLiteral("a@b.c"), {}},
        {"address with a line break", QStringLiteral("127.0.0.1"), QStringLiteral("a@b.c\r\nRCPT TO:<x@y.z>"),
         {QStringLiteral("d@e.f")}},
        {"recipient in brackets", QStringLiteral("127.0.0.1"), QStringLiteral("a@b.c"), {QStringLiteral("<d@e.f>")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmtpOptions o = optionsFor(server);
        o.host = c.host;
        MailMessage m = message();
        m.from = c.from;
        m.to = c.to;
        SmtpClient client(o);
        EXPECT_FALSE(client.send(m));
    }
    // One server serves all the cases, and its port stays in the options even where the host is
    // empty, so a single command from any of them would show here.
    EXPECT_TRUE(server.received().commands.isEmpty());
}

TEST(SmtpTest, ClosedPortFailsQuickly)
{
    int port = 0;
    {
        // The server lives just long enough to name a port that was free; once it is destroyed,
        // nothing of this test listens there.
        SmtpTestServer gone;
        port = gone.port();
    }
    SmtpOptions o;
    o.host = QStringLiteral("127.0.0.1");
    o.port = port;
    SmtpClient client(o);
    EXPECT_FALSE(client.send(message()));
}

} // namespace
