/*
 * Drives the feedback dialog from its field checks to the mail that leaves it. Message boxes are
 * answered by a script, and a test SMTP server takes the mail, so both the text sent and the order
 * of sending and confirming can be checked. Each test starts with no mail settings, no stored
 * placement and an empty clipboard; tests that need mail save settings for their own server first.
 */
#include "MailFixture.h"

#include "common/report/TfmFeedback.h"
#include "common/strings/UIStrings.h"
#include "platform/ui/Dialogs.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace kl;
using kl::test::SmtpTestServer;

namespace {

// A fixed time, locale and version make the message body repeatable. Day and month differ, so
// swapping them would show.
ReportStamp russianStamp()
{
    return {QDateTime(QDate(2026, 3, 4), QTime(17, 6, 7), QTimeZone::utc()), QLocale(QLocale::Russian, QLocale::Russia),
            QStringLiteral("1.16.0.0")};
}

class FeedbackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::clearMailSettings();
        Registry reg;
        reg.deleteKey(TfmFeedback::kRegKey);
        QGuiApplication::clipboard()->clear();
    }

    static void fill(TfmFeedback* d)
    {
        d->setFixedStamp(russianStamp());
        d->edUserName->setText(QString::fromUtf8("Иван"));
        d->edEmail->setText(QStringLiteral("ivan@example.org"));
        d->edMessage->setPlainText(QStringLiteral("line1\nline2"));
    }

    // Asks for the mark's own hidden flag rather than its visibility, which would also be false
    // whenever the dialog is not on the screen.
    static bool marked(const TfmFeedback& d, QWidget* field) { return !d.errorMarkOf(field)->isHidden(); }

    // Records the message boxes asked for, so an empty list proves that none appeared.
    ui::ScriptedDialogs dialogs;
};

TEST_F(FeedbackTest, OnlySpacesCountAsBlank)
{
    // Only the space character counts as blank; a tab or a line break alone fills a field.
    const struct {
        const char* value;
        bool filled;
    } cases[] = {{"", false}, {"   ", false}, {"\t", true}, {" a ", true}, {"\n", true}};
    for (const auto& c : cases)
        EXPECT_EQ(TfmFeedback::isFilled(QString::fromLatin1(c.value)), c.filled) << c.value;
}

TEST_F(FeedbackTest, SendWithBlankFieldsMarksEachAndStaysOpen)
{
    TfmFeedback d;
    d.show();
    // A lone tab is enough for the e-mail field, so of the three fields only the other two get
    // marked.
    d.edEmail->setText(QStringLiteral("\t"));
    d.edUserName->setText(QStringLiteral("   "));
    d.bnSend->click();
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(marked(d, d.edMessage));
    EXPECT_TRUE(marked(d, d.edUserName));
    EXPECT_FALSE(marked(d, d.edEmail));
    EXPECT_EQ(d.edMessage->toolTip(), GetUIString(sRequestField));

    d.edEmail->clear();
    d.bnSend->click();
    EXPECT_TRUE(marked(d, d.edEmail));
    EXPECT_TRUE(d.isVisible());

    fill(&d);
    EXPECT_FALSE(marked(d, d.edMessage)); // cleared as the field is filled
    d.bnSend->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST_F(FeedbackTest, CancelWithBlankFieldsReturnsFalse)
{
    // The click is arranged beforehand because ShowFeedback does not return until the dialog is
    // closed.
    test::whenModal<TfmFeedback>([](TfmFeedback* d) { d->bnCancel->click(); });
    EXPECT_FALSE(ShowFeedback());
    EXPECT_TRUE(dialogs.asked().empty());
}

TEST_F(FeedbackTest, FirstShowingCaptionsTheDialog)
{
    TfmFeedback d;
    d.show();
    EXPECT_EQ(d.windowTitle(), GetUIString(sFeedback));
    EXPECT_EQ(d.lblMessage->text(), GetUIString(sWarnFB));
    EXPECT_EQ(d.bnSend->text(), GetUIString(sSend));
    EXPECT_EQ(d.bnCancel->text(), GetUIString(sCancel));
    EXPECT_EQ(d.lblText->text(), GetUIString(sSendText));
}

TEST_F(FeedbackTest, SentMessageIsExactAndThenConfirmed)
{
    SmtpTestServer server;
    test::mailSettingsFor(server).save();
    // No count can be -1, so this value surviving would show that the notice was never asked for.
    int messagesWhenConfirmed = -1;
    test::whenModal<TfmFeedback>([](TfmFeedback* d) {
        fill(d);
        d->bnSend->click();
    });
    // The notice is asked for through the scripted provider; record what the
    // server held at that moment.
    struct Probe : ui::ScriptedDialogs {
        SmtpTestServer* server = nullptr;
        int* seen = nullptr;
        // Reads the server's count before passing the request on, which fixes the order: the mail
        // must have arrived by the time the user is thanked. Both pointers must be set before the
        // dialog runs.
        ui::Button message(QWidget* p, const QString& caption, const QString& text, ui::Buttons b, ui::Icon i,
                           ui::Button d) override
        {
            *seen = server->received().messages;
            return ui::ScriptedDialogs::message(p, caption, text, b, i, d);
        }
    } probe;
    probe.server = &server;
    probe.seen = &messagesWhenConfirmed;
    probe.answer(ui::Button::Ok);

    EXPECT_TRUE(ShowFeedback());
    ASSERT_EQ(probe.asked().size(), 1u);
    EXPECT_EQ(probe.asked().front().caption, GetUIString(sInfo));
    EXPECT_EQ(probe.asked().front().text, GetUIString(sWarnFB2));
    EXPECT_EQ(probe.asked().front().icon, ui::Icon::Information);
    EXPECT_EQ(messagesWhenConfirmed, 1);

    const auto got = server.received();
    EXPECT_TRUE(got.data.contains("\r\nSubject: Feedback message\r\n"));
    EXPECT_EQ(got.mailFrom, "robot@example.org");
    // The name takes one byte per letter, four in all, where UTF-8 would need eight. The single
    // line feed typed in the message becomes CR LF.
    EXPECT_EQ(test::mailBody(got.data),
              QByteArray("Date: 04.03.2026 17:06:07\r\nVersion: 1.16.0.0\r\nUser name: \xC8\xE2\xE0\xED\r\n"
                         "Email: ivan@example.org\r\nLanguage: EN\r\nMessage: line1\r\nline2\r\n"));
}

TEST_F(FeedbackTest, RejectedMessageIsNotConfirmed)
{
    SmtpTestServer::Options so;
    so.dataReply = 554;
    SmtpTestServer server(so);
    test::mailSettingsFor(server).save();
    test::whenModal<TfmFeedback>([](TfmFeedback* d) {
        fill(d);
        d->bnSend->click();
    });
    // True means that the dialog was sent off, not that the mail was accepted; a refusal shows
    // only in the missing notice.
    EXPECT_TRUE(ShowFeedback());
    EXPECT_TRUE(dialogs.asked().empty());
}

TEST_F(FeedbackTest, WithoutMailSetUpYesCopiesTheBody)
{
    TfmFeedback d;
    d.show();
    fill(&d);
    d.bnSend->click();
    // The answer is queued before finish() asks its question.
    dialogs.answer(ui::Button::Yes);
    EXPECT_EQ(d.finish(), MailResult::NotSetUp);
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked().front().text, GetUIString(sMailNotSetUp));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), d.messageBody());
}

TEST_F(FeedbackTest, PlacementIsKept)
{
    {
        // The inner block ends the first dialog's life before the registry is read. Cancelling
        // must keep the placement too.
        TfmFeedback d;
        d.show();
        d.setGeometry(40, 50, 600, 400);
        d.bnCancel->click();
    }
    Registry reg;
    ASSERT_TRUE(reg.openKey(TfmFeedback::kRegKey, false));
    EXPECT_EQ(reg.readInteger(QStringLiteral("Width")), 600);
    // The default of -1 keeps a missing value from passing as 0.
    EXPECT_EQ(reg.readInteger(QStringLiteral("WindowState"), -1), 0);
    TfmFeedback next;
    next.show();
    EXPECT_EQ(next.size(), QSize(600, 400));
}

} // namespace
