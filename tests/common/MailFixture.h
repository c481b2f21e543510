#pragma once

#include "common/report/MailSettings.h"
#include "platform/settings/Registry.h"
#include "support/SmtpTestServer.h"

#include <QApplication>
#include <QTimer>

#include <functional>

namespace kl::test {

// Mail settings of a test: none, or a local server reached with STARTTLS and
// the fixture CA.
inline void clearMailSettings()
{
    Registry reg;
    reg.deleteKey(MailSettings::kKey);
    reg.sync();
}

inline MailSettings mailSettingsFor(const SmtpTestServer& server)
{
    MailSettings s;
    s.host = QStringLiteral("127.0.0.1");
    s.port = server.port();
    s.account = QStringLiteral("robot@example.org");
    s.password = QStringLiteral("s3cret-Pass");
    s.recipient = QStringLiteral("support@example.org");
    s.caFile = SmtpTestServer::caFile();
    return s;
}

// The body of a received message: what follows the blank line after the headers.
inline QByteArray mailBody(const QByteArray& data)
{
    const qsizetype at = data.indexOf("\r\n\r\n");
    return at < 0 ? QByteArray() : data.mid(at + 4);
}

// Runs `action` on the modal dialog of type T once it is up (from inside its exec()).
template <typename T>
void whenModal(std::function<void(T*)> action)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (auto* d = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            action(d);
        }
    });
    timer->start();
}

} // namespace kl::test
