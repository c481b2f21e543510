#include "sync/SyncServer.h"

#include "database/DmMemTables.h"
#include "platform/core/Error.h"

#include <QFutureWatcher>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace kl::sync {

namespace {

// A peer's address as the log and the question show it (IPv4 without the
// mapped-IPv6 prefix).
QString addressText(const QHostAddress& a)
{
    bool ok = false;
    const quint32 v4 = a.toIPv4Address(&ok);
    return ok ? QHostAddress(v4).toString() : a.toString();
}

} // namespace

SyncServer::SyncServer(DmMemTables& tables, SyncUi& ui, QObject* parent)
    : QObject(parent), tables_(tables), ui_(ui), handler_(tables, *this), server_(new QTcpServer(this)),
      sendTimer_(new QTimer(this))
{
    sendTimer_->setSingleShot(true);
    connect(server_, &QTcpServer::newConnection, this, &SyncServer::onNewConnection);
    connect(server_, &QTcpServer::acceptError, this, &SyncServer::onAcceptError);
    connect(sendTimer_, &QTimer::timeout, this, &SyncServer::sendTick);
}

SyncServer::~SyncServer()
{
    for (auto& [conn, peer] : peers_)
        if (peer.socket) {
            peer.socket->disconnect(this);
            peer.socket->abort();
        }
}

void SyncServer::start(const QString& address, quint16 port)
{
    StopSyncServer();
    handler_.reset();
    codePage_ = ansiCodePage();
    nextConn_ = 1;
    QHostAddress host = QHostAddress::Any;
    if (!address.trimmed().isEmpty() && !host.setAddress(address.trimmed()))
        throw Error(QStringLiteral("The server address \"%1\" is not valid").arg(address));
    if (!server_->listen(host, port))
        throw Error(QStringLiteral("The synchronisation server cannot listen on %1 port %2: %3")
                        .arg(address.isEmpty() ? QStringLiteral("*") : address)
                        .arg(port)
                        .arg(server_->errorString()));
}

bool SyncServer::isListening() const
{
    return server_->isListening();
}

quint16 SyncServer::port() const
{
    return server_->serverPort();
}

QHostAddress SyncServer::address() const
{
    return server_->serverAddress();
}

QList<int> SyncServer::connections() const
{
    QList<int> out;
    for (const auto& [conn, peer] : peers_)
        if (peer.socket)
            out.append(conn);
    return out;
}

void SyncServer::StopSyncServer()
{
    if (!server_->isListening())
        return;
    finishSend();
    const QByteArray bye = disconnectAll(codePage_);
    for (auto& [conn, peer] : peers_) {
        QTcpSocket* s = peer.socket;
        if (!s)
            continue;
        s->disconnect(this);
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        s->write(bye);
        s->disconnectFromHost();
    }
    peers_.clear();
    server_->close();
    handler_.reset();
    log(QStringLiteral("Server: Сервер остановлен"));
    Q_EMIT connectionCountChanged();
}

bool SyncServer::makeRoom(const QString& address)
{
    int fromPeer = 0;
    int open = 0;
    for (const auto& [c, peer] : peers_)
        if (peer.socket) {
            ++open;
            fromPeer += peer.address == address ? 1 : 0;
        }
    const bool peerFull = fromPeer >= kMaxConnectionsPerPeer;
    if (!peerFull && open < kMaxConnections)
        return true;
    // A client the user accepted takes the place of the oldest connection not
    // accepted (from a stranger's address first). Anyone else takes the place
    // of the oldest connection that only waits for the user's answer: its
    // question stays listed, and the answer holds for its next connection,
    // so that clients asking from many addresses keep no new one out.
    const bool known = handler_.isKnownAddress(address);
    int victim = -1;
    for (int pass = 0; pass < 2 && victim < 0; ++pass)
        for (const auto& [c, peer] : peers_) {
            if (!peer.socket || peer.reading || handler_.isAccepted(c) || (!known && !handler_.isAsking(c)))
                continue;
            if (peerFull ? peer.address != address : pass == 0 && handler_.isKnownAddress(peer.address))
                continue;
            victim = c;
            break;
        }
    if (victim < 0)
        return false;
    log(QStringLiteral("Client: %1: closed to make room for a client at %2").arg(victim).arg(address));
    dropConnection(victim);
    Q_EMIT connectionCountChanged();
    return true;
}

void SyncServer::dropConnection(int conn)
{
    auto it = peers_.find(conn);
    if (it == peers_.end())
        return;
    if (QTcpSocket* s = it->second.socket) {
        s->disconnect(this);
        s->abort();
        s->deleteLater();
    }
    peers_.erase(it);
    log(QStringLiteral("Client disconnected - %1").arg(conn));
    handler_.disconnected(conn);
}

void SyncServer::onNewConnection()
{
    while (QTcpSocket* s = server_->nextPendingConnection()) {
        const QString addr = addressText(s->peerAddress());
        if (!makeRoom(addr)) {
            // Closed at once: idle connections must not use up the program's
            // open files (its project, its other clients).
            s->abort();
            s->deleteLater();
            log(QStringLiteral("Client connection from %1 refused: too many connections").arg(addr));
            continue;
        }
        const int conn = nextConn_++;
        s->setParent(this);
        // Qt reads ahead no more than this; our framer holds the rest.
        s->setReadBufferSize(256 * 1024);
        Peer& peer = peers_[conn];
        peer.socket = s;
        peer.address = addr;
        log(QStringLiteral("Client connection accepted %1").arg(conn));
        log(QStringLiteral("Client connected - %1 :%2 %2").arg(conn).arg(addr));
        handler_.connected(conn, addr);
        connect(s, &QTcpSocket::readyRead, this, [this, conn] { onReadyRead(conn); });
        connect(s, &QTcpSocket::disconnected, this, [this, conn] { onDisconnected(conn); });
        // A connection that never says who it is does not stay.
        QTimer::singleShot(initTimeoutMs_, s, [this, conn] {
            if (handler_.isKnown(conn) && !handler_.heardInit(conn)) {
                log(QStringLiteral("Client: %1: no INIT in time, connection closed").arg(conn));
                closeConnection(conn);
            }
        });
        Q_EMIT connectionCountChanged();
    }
    acceptErrorLogged_ = false;
}

void SyncServer::onAcceptError()
{
    // Qt stops accepting after an error (out of open files, most often);
    // the server listens again shortly, when connections may have closed.
    if (!acceptErrorLogged_)
        log(QStringLiteral("Server: a connection could not be accepted: %1").arg(server_->errorString()));
    acceptErrorLogged_ = true;
    QTimer::singleShot(200, server_, [this] {
        if (server_->isListening())
            server_->resumeAccepting();
    });
}

void SyncServer::onReadyRead(int conn)
{
    auto it = peers_.find(conn);
    if (it == peers_.end() || !it->second.socket)
        return;
    QTcpSocket* s = it->second.socket;
    // Before the user accepted the client, only a short INIT line is taken.
    const qsizetype limit = handler_.isAccepted(conn) ? kMaxLineBytes : kMaxInitLineBytes;
    if (!it->second.framer.append(s->readAll(), limit)) {
        log(QStringLiteral("Client: %1: line too long, connection closed").arg(conn));
        closeConnection(conn);
        return;
    }
    // A handler may close this connection or others (a box, the import): look
    // the connection up again after every line.
    for (;;) {
        it = peers_.find(conn);
        if (it == peers_.end() || !it->second.socket || it->second.reading)
            return;
        std::optional<QByteArray> line = it->second.framer.takeLine();
        if (!line)
            return;
        if (!handler_.isAccepted(conn) && line->size() > kMaxInitLineBytes) {
            log(QStringLiteral("Client: %1: line too long, connection closed").arg(conn));
            closeConnection(conn);
            return;
        }
        log(QString::fromUtf8(line->left(1000)));
        if (std::optional<DataJob> job = handler_.dataJob(conn, *line)) {
            readLater(conn, std::move(*line), std::move(*job));
            return;
        }
        handler_.lineReceived(conn, *line);
    }
}

void SyncServer::readLater(int conn, QByteArray line, DataJob job)
{
    // A data message may hold a whole project, an INIT a long list: it is
    // read on a worker while the window goes on; this connection's later
    // lines wait for it.
    peers_[conn].reading = true;
    using Result = std::shared_ptr<ParsedData>;
    auto* watcher = new QFutureWatcher<Result>(this);
    auto* progress = new QTimer(watcher);
    connect(progress, &QTimer::timeout, this, [this, job] { ui_.readingProgress(*job.done, *job.total); });
    progress->start(200);
    connect(watcher, &QFutureWatcher<Result>::finished, this, [this, watcher, conn, job] {
        watcher->deleteLater();
        const Result result = watcher->result();
        ui_.readingProgress(*job.total, *job.total);
        auto it = peers_.find(conn);
        if (it == peers_.end() || !it->second.socket)
            return;
        it->second.reading = false;
        handler_.dataParsed(conn, job, std::move(*result));
        // Lines that came meanwhile.
        QTimer::singleShot(0, this, [this, conn] { onReadyRead(conn); });
    });
    watcher->setFuture(
        QtConcurrent::run([line = std::move(line), job, reader = reader_] { return std::make_shared<ParsedData>(reader(line, job)); }));
}

void SyncServer::onDisconnected(int conn)
{
    if (!peers_.contains(conn))
        return;
    dropConnection(conn);
    Q_EMIT connectionCountChanged();
}

void SyncServer::send(int conn, const QByteArray& bytes)
{
    auto it = peers_.find(conn);
    if (it != peers_.end() && it->second.socket)
        it->second.socket->write(bytes);
}

void SyncServer::closeConnection(int conn)
{
    auto it = peers_.find(conn);
    if (it == peers_.end())
        return;
    it->second.framer.clear();
    if (QTcpSocket* s = it->second.socket) {
        // Later: the caller may still be inside this socket's read handler.
        QTimer::singleShot(0, s, [s] { s->abort(); });
    }
}

void SyncServer::showQuestions(const std::vector<ClientQuestion>& waiting)
{
    ui_.showQuestions(waiting);
}

void SyncServer::log(const QString& line)
{
    ui_.log(line.left(1000));
}

bool SyncServer::requestProject(int clientId, int projectId)
{
    QString clientNo;
    const int conn = handler_.startReceive(clientId, projectId);
    if (conn < 0)
        return false;
    const db::MemTable& c = tables_.dxClient;
    for (int r = 0; r < c.storedRowCount(); ++r)
        if (c.valueAt(r, c.fieldIndex(QStringLiteral("CLIENT_ID"))).toInt() == clientId)
            clientNo = c.valueAt(r, c.fieldIndex(QStringLiteral("CLIENT_NO"))).toString();
    send(conn, getDataRequest(clientNo, projectId, codePage_));
    return true;
}

void SyncServer::sendProject(std::map<int, QByteArray> targets, std::vector<QByteArray> data, int pauseMs,
                             std::function<void()> step, std::function<void()> finished)
{
    finishSend();
    auto run = std::make_unique<SendRun>();
    run->data = std::move(data);
    run->pauseMs = pauseMs;
    run->step = std::move(step);
    run->finished = std::move(finished);
    for (const auto& [conn, initLine] : targets) {
        if (!handler_.isAccepted(conn))
            continue;
        run->targets.push_back(conn);
        send(conn, initLine);
    }
    send_ = std::move(run);
    sendTimer_->start(10);
}

void SyncServer::sendTick()
{
    if (!send_)
        return;
    // The next message leaves only once every target took the previous one whole.
    for (int conn : send_->targets) {
        auto it = peers_.find(conn);
        if (it != peers_.end() && it->second.socket && it->second.socket->bytesToWrite() > 0) {
            sendTimer_->start(10);
            return;
        }
    }
    if (send_->next >= send_->data.size()) {
        if (send_->step)
            send_->step();
        finishSend();
        return;
    }
    if (send_->step)
        send_->step();
    // The pause, then the message.
    const size_t index = send_->next++;
    QTimer::singleShot(send_->pauseMs, this, [this, index, run = send_.get()] {
        if (send_.get() != run)
            return;
        for (int conn : send_->targets)
            send(conn, send_->data[index]);
        sendTimer_->start(10);
    });
}

void SyncServer::finishSend()
{
    sendTimer_->stop();
    if (!send_)
        return;
    std::unique_ptr<SendRun> run = std::move(send_);
    if (run->finished)
        run->finished();
}

} // namespace kl::sync
