/*
 * Loads and stores the mail account settings and derives the SMTP options from them. There are two
 * possible senders, the normal account and a handler account; the handler falls back to the normal
 * account when it has none of its own.
 */
#include "common/report/MailSettings.h"

#include "platform/settings/Registry.h"

namespace kl {

MailSettings MailSettings::load()
{
    MailSettings s;
    Registry reg;
    // Without the registry key the caller gets a MailSettings with its initial values.
    if (!reg.openKey(kKey, false))
        return s;
    s.host = reg.readString(QStringLiteral("Host")).trimmed();
    bool ok = false;
    const int port = reg.readString(QStringLiteral("Port")).trimmed().toInt(&ok);
    // Text that is no number, "0" or "70000" all give the default port.
    s.port = ok && port > 0 && port <= 65535 ? port : kDefaultPort;
    s.account = reg.readString(QStringLiteral("Account")).trimmed();
    // Not trimmed, unlike the other fields: blanks can be part of a password.
    s.password = reg.readString(QStringLiteral("Password"));
    s.recipient = reg.readString(QStringLiteral("Recipient")).trimmed();
    s.handlerAccount = reg.readString(QStringLiteral("HandlerAccount")).trimmed();
    s.handlerPassword = reg.readString(QStringLiteral("HandlerPassword"), kDefaultHandlerPassword);
    s.caFile = reg.readString(QStringLiteral("CaFile")).trimmed();
    return s;
}

void MailSettings::save() const
{
    Registry reg;
    reg.openKey(kKey, true);
    reg.writeString(QStringLiteral("Host"), host);
    // The default port is written as empty text, which load turns back into kDefaultPort.
    reg.writeString(QStringLiteral("Port"), port == kDefaultPort ? QString() : QString::number(port));
    reg.writeString(QStringLiteral("Account"), account);
    reg.writeString(QStringLiteral("Password"), password);
    reg.writeString(QStringLiteral("Recipient"), recipient);
    reg.writeString(QStringLiteral("HandlerAccount"), handlerAccount);
    reg.writeString(QStringLiteral("HandlerPassword"), handlerPassword);
    reg.writeString(QStringLiteral("CaFile"), caFile);
    reg.sync();
}

bool MailSettings::isSetUp() const
{
    return !host.isEmpty() && !account.isEmpty() && !recipient.isEmpty();
}

QString MailSettings::senderAccount(MailSender sender) const
{
    return sender == MailSender::Handler && !handlerAccount.isEmpty() ? handlerAccount : account;
}

net::SmtpOptions MailSettings::smtpOptions(MailSender sender) const
{
    net::SmtpOptions o;
    o.host = host;
    o.port = port;
    // Port 465 is the one where TLS starts with the connection itself.
    o.implicitTls = port == 465;
    // The same condition as in senderAccount, so the login matches the sender; account and
    // password switch together.
    const bool handlerBox = sender == MailSender::Handler && !handlerAccount.isEmpty();
    o.user = handlerBox ? handlerAccount : account;
    o.password = handlerBox ? handlerPassword : password;
    o.caFile = caFile;
    return o;
}

} // namespace kl
