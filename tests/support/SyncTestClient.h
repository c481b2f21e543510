#pragma once

#include "support/Wait.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QTcpSocket;

namespace kl::test {

// A mobile client for the synchronisation server's tests, written from the
// wire format alone: a real TCP connection on the loopback address that
// sends raw bytes (in pieces when asked) and collects whole lines.
class SyncTestClient {
public:
    SyncTestClient();
    ~SyncTestClient();

    // Connects to 127.0.0.1 (or `host`) on `port`, from `from` when given (any
    // 127.x.y.z address is this machine: one client per address); false when
    // refused.
    bool connectTo(quint16 port, const QString& host = QStringLiteral("127.0.0.1"), const QString& from = {});
    bool connected() const;
    // Sends bytes as they are, in `pieces` writes with event processing between.
    void send(const QByteArray& bytes, int pieces = 1);
    // A line in UTF-8 with its LF added.
    void sendLine(const QString& line, int pieces = 1);
    // Runs events until a whole line arrived (or the time is up); the line
    // without its LF, or a null array. The cap is long: a loaded machine is slow.
    QByteArray waitLine(int ms = kWaitMs);
    // Runs events until the server closed the connection.
    bool waitClosed(int ms = kWaitMs);
    // Lines received and not yet taken by waitLine().
    QList<QByteArray> pendingLines();
    // Every byte received so far.
    QByteArray received() const { return all_; }
    void close();

    // The desktop-to-client exchange as a client plays it: reads "INIT_PROJ"
    // and the seven data messages (lines in order, LF removed).
    QList<QByteArray> receiveProject(int ms = kWaitMs);

    // The client's side of a receive exchange: from the desktop's eight
    // messages (as receiveProject() gives them), the six messages "GET_PROJ"
    // ... "GET_PLACE" that send the same project back, with the desktop's ids
    // as the client's own and as external ids. `editPerson` may change a
    // person's values (client order) or empty them to drop the person.
    static QStringList answerProject(const QList<QByteArray>& desktopLines, const QString& clientNo, int clientProjectId,
                                     int target, const QString& desktopId,
                                     const std::function<void(QStringList&)>& editPerson = {});

    // Record text for "#"-joined values (no quoting).
    static QString record(const QStringList& values) { return values.join(QLatin1Char('#')); }

private:
    void pump();
    std::unique_ptr<QTcpSocket> socket_;
    QByteArray buffer_;
    QByteArray all_;
    QList<QByteArray> lines_;
};

} // namespace kl::test
