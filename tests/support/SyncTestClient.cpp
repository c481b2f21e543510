#include "support/SyncTestClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>

namespace kl::test {

bool pumpUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

SyncTestClient::SyncTestClient() : socket_(std::make_unique<QTcpSocket>()) {}

SyncTestClient::~SyncTestClient()
{
    socket_->abort();
}

bool SyncTestClient::connectTo(quint16 port, const QString& host)
{
    socket_->connectToHost(host, port);
    pumpUntil([this] { return socket_->state() == QAbstractSocket::ConnectedState
                              || socket_->state() == QAbstractSocket::UnconnectedState; });
    if (socket_->state() != QAbstractSocket::ConnectedState)
        return false;
    // A refused connection may still open and close at once: give it a moment.
    pumpUntil([] { return false; }, 30);
    pump();
    return socket_->state() == QAbstractSocket::ConnectedState;
}

bool SyncTestClient::connected() const
{
    return socket_->state() == QAbstractSocket::ConnectedState;
}

void SyncTestClient::send(const QByteArray& bytes, int pieces)
{
    pieces = std::max(1, pieces);
    const qsizetype step = std::max<qsizetype>(1, (bytes.size() + pieces - 1) / pieces);
    for (qsizetype pos = 0; pos < bytes.size(); pos += step) {
        socket_->write(bytes.mid(pos, step));
        pumpUntil([this] { return socket_->bytesToWrite() == 0; }, 5000);
        // Let the server read this piece on its own.
        if (pos + step < bytes.size())
            pumpUntil([] { return false; }, 30);
    }
}

void SyncTestClient::sendLine(const QString& line, int pieces)
{
    send((line + QLatin1Char('\n')).toUtf8(), pieces);
}

void SyncTestClient::pump()
{
    const QByteArray got = socket_->readAll();
    if (got.isEmpty())
        return;
    all_ += got;
    buffer_ += got;
    for (qsizetype lf = buffer_.indexOf('\n'); lf >= 0; lf = buffer_.indexOf('\n')) {
        lines_.append(buffer_.left(lf));
        buffer_.remove(0, lf + 1);
    }
}

QByteArray SyncTestClient::waitLine(int ms)
{
    pumpUntil(
        [this] {
            pump();
            return !lines_.isEmpty();
        },
        ms);
    return lines_.isEmpty() ? QByteArray() : lines_.takeFirst();
}

bool SyncTestClient::waitClosed(int ms)
{
    return pumpUntil(
        [this] {
            pump();
            return socket_->state() == QAbstractSocket::UnconnectedState;
        },
        ms);
}

QList<QByteArray> SyncTestClient::pendingLines()
{
    pump();
    QList<QByteArray> out = lines_;
    lines_.clear();
    return out;
}

void SyncTestClient::close()
{
    socket_->disconnectFromHost();
    pumpUntil([this] { return socket_->state() == QAbstractSocket::UnconnectedState; }, 1000);
}

QList<QByteArray> SyncTestClient::receiveProject(int ms)
{
    QList<QByteArray> out;
    for (int i = 0; i < 8; ++i) {
        const QByteArray line = waitLine(ms);
        if (line.isNull())
            break;
        out.append(line);
    }
    return out;
}

} // namespace kl::test
