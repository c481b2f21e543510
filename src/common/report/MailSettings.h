#pragma once

#include "platform/net/SmtpClient.h"

#include <QString>

namespace kl {

// Which mailbox sends a report: the one of the error report and feedback
// dialogs, or the second one of the application-wide exception handler.
enum class MailSender { Report, Handler };

// The support mail settings, kept under "SOFTWARE\KL\Mail" of the Registry
// (owner-only file). Nothing is built in but the handler's password default.
class MailSettings {
public:
    static inline const QString kKey = QStringLiteral("SOFTWARE\\KL\\Mail");
    static inline const QString kDefaultHandlerPassword = QStringLiteral("Qw7zTn2pLk9vB");
    static constexpr int kDefaultPort = 587;

    QString host;
    int port = kDefaultPort;
    QString account;
    QString password;
    QString recipient;
    QString handlerAccount;
    QString handlerPassword = kDefaultHandlerPassword;
    QString caFile;

    static MailSettings load();
    void save() const;

    // Host, account and recipient are all given.
    bool isSetUp() const;
    // The sending mailbox: the handler's own when it has one, else the report's.
    QString senderAccount(MailSender sender) const;
    net::SmtpOptions smtpOptions(MailSender sender) const;
};

} // namespace kl
