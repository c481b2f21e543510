#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace kl::net {

// Where and how to reach the mail relay. The connection is always encrypted:
// implicit TLS (SMTPS) when `implicitTls` is set, otherwise STARTTLS, which the
// server must offer. Certificates are verified; AUTH is sent only inside TLS.
struct SmtpOptions {
    QString host;
    int port = 587;
    bool implicitTls = false;
    QString user;     // empty: no AUTH
    QString password; // never logged
    QString caFile;   // PEM bundle; empty: the system trust store
    int connectTimeoutMs = 10000;
    int totalTimeoutMs = 30000;
};

// A plain-text message whose body is already in its final bytes (the caller
// converts it to the character set named in `charset`); it is sent as 8-bit
// text without base64 or quoted-printable.
struct MailMessage {
    QString from;
    QStringList to;
    QString subject;
    QByteArray charset = "utf-8";
    QByteArray body;
    QDateTime date = QDateTime::currentDateTime();
};

// The message as it travels after DATA: headers, a blank line and the body,
// every line ending in CR LF.
QByteArray composeMessage(const MailMessage& message);

// Sends mail through one relay with libcurl. Blocking: the calling thread
// waits until the server answered or the timeouts ran out.
class SmtpClient {
public:
    explicit SmtpClient(SmtpOptions options);

    // True when the server accepted the message. On failure the reason, free of
    // secrets, is in lastError() and in the "kl.net" log.
    bool send(const MailMessage& message);
    const QString& lastError() const { return lastError_; }

private:
    SmtpOptions options_;
    QString lastError_;
};

} // namespace kl::net
