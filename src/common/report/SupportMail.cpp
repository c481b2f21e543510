#include "common/report/SupportMail.h"

#include "common/strings/UIStrings.h"
#include "platform/net/SmtpClient.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/WaitCursor.h"

#include <QClipboard>
#include <QGuiApplication>

#include <iconv.h>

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
        if (!quoted && c == QLatin1Char('t'))
            continue;
        out += c;
    }
    return out.simplified();
}

// The text in windows-1251; a character it cannot hold becomes "?".
QByteArray toWindows1251(const QString& text)
{
    iconv_t cd = iconv_open("WINDOWS-1251", "UTF-32LE");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return text.toLatin1();
    QByteArray out;
    out.reserve(text.size());
    for (const char32_t cp : text.toUcs4()) {
        char in[4];
        for (int i = 0; i < 4; ++i)
            in[i] = static_cast<char>((cp >> (8 * i)) & 0xFF);
        char buf[8];
        char* inp = in;
        char* outp = buf;
        size_t inLeft = 4;
        size_t outLeft = sizeof buf;
        if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1)) {
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            out += '?';
        } else {
            out.append(buf, static_cast<qsizetype>(sizeof buf - outLeft));
        }
    }
    iconv_close(cd);
    return out;
}

} // namespace

ReportStamp ReportStamp::current()
{
    return {QDateTime::currentDateTime(), QLocale::system(), QStringLiteral(KL_VERSION_STRING)};
}

QString ReportStamp::dateText() const
{
    return locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ')
        + locale.toString(when.time(), withoutTimeZone(locale.timeFormat(QLocale::LongFormat)));
}

MailResult sendSupportMail(MailSender sender, const QString& subject, const QString& body)
{
    const MailSettings settings = MailSettings::load();
    if (!settings.isSetUp())
        return MailResult::NotSetUp;
    ui::WaitScope wait;
    net::MailMessage m;
    m.from = settings.senderAccount(sender);
    m.to = {settings.recipient};
    m.subject = subject;
    m.charset = "windows-1251";
    m.body = toWindows1251(body);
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
