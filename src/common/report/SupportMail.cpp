/*
 * Stamps report texts with date and version, and mails a finished text to the support recipient.
 * Settings are loaded anew for each send, so a saved change counts from the next one. When they
 * are incomplete, sendSupportMail returns NotSetUp and the dialogs pass the same text to
 * offerClipboardCopy.
 */
#include "common/report/SupportMail.h"

#include "common/strings/UIStrings.h"
#include "common/utils/SystemInfo.h"
#include "platform/net/SmtpClient.h"
#include "platform/text/CodePage.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/WaitCursor.h"

#include <QClipboard>
#include <QGuiApplication>

namespace kl {

namespace {

// A time format without its time-zone part ("t" to "tttt" outside quotes).
QString withoutTimeZone(const QString& format)
{
    QString out;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        // A "t" inside quotes is literal text and stays; the quotes themselves are copied too, so
        // the result is still a valid format.
        if (!quoted && c == QLatin1Char('t'))
            continue;
        out += c;
    }
    // Removes the blank the zone leaves behind: "HH:mm:ss tttt" is "HH:mm:ss " after the loop and
    // "HH:mm:ss" here.
    return out.simplified();
}

} // namespace

ReportStamp ReportStamp::current()
{
    return {QDateTime::currentDateTime(), QLocale::system(), GetVersionInfoValue(QStringLiteral("FileVersion"))};
}

QString ReportStamp::dateText() const
{
    return locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ')
        + locale.toString(when.time(), withoutTimeZone(locale.timeFormat(QLocale::LongFormat)));
}

MailResult sendSupportMail(MailSender sender, const QString& subject, const QString& body)
{
    const MailSettings settings = MailSettings::load();
    // Checked before the wait cursor and the client exist, so incomplete settings cause no
    // connection attempt.
    if (!settings.isSetUp())
        return MailResult::NotSetUp;
    ui::WaitScope wait;
    net::MailMessage m;
    m.from = settings.senderAccount(sender);
    m.to = {settings.recipient};
    m.subject = subject;
    m.charset = "windows-1251";
    // The bytes must be in the code page that charset declares; change both together.
    m.body = text::encodeCodePage(body, "windows-1251", '?');
    net::SmtpClient client(settings.smtpOptions(sender));
    return client.send(m) ? MailResult::Sent : MailResult::Failed;
}

void offerClipboardCopy(const QString& text, QWidget* parent)
{
    const ui::Button answer = ui::messageBox(GetUIString(sMailNotSetUp), GetUIString(sInfo),
                                             ui::Button::Yes | ui::Button::No, ui::Icon::Question, ui::Button::Yes,
                                             parent);
    if (answer == ui::Button::Yes)
        QGuiApplication::clipboard()->setText(text);
}

} // namespace kl
