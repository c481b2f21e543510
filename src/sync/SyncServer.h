#pragma once

#include "sync/SyncHandler.h"
#include "sync/SyncWire.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>

class QTcpServer;
class QTcpSocket;
class QTimer;

namespace kl::sync {

// The user's side of the server: questions, boxes, log and progress, and the
// import. The tab implements it; tests script it.
class SyncUi {
public:
    virtual ~SyncUi() = default;
    // Shows the clients waiting for the user's answer (none: nothing to
    // show); answer later through SyncServer::acceptAnswer or refuseAllBut
    // with a question's id (never by a nested event loop).
    virtual void showQuestions(const std::vector<ClientQuestion>& waiting) = 0;
    virtual void log(const QString& line) = 0;
    virtual void progressStep() = 0;
    virtual void progressReset() = 0;
    virtual void receiveError(const QString& message) = 0;
    virtual void info(const QString& text) = 0;
    virtual bool importProject(const QString& clientNo) = 0;
    virtual void clientIdentified(int clientId) { (void)clientId; }
    // A large data message is being read away from the window: `done` of
    // `total` records (total 0 while it is still counted); done == total ends it.
    virtual void readingProgress(int done, int total)
    {
        (void)done;
        (void)total;
    }
};

// Limits on the peers of the server: connections open at once from one
// address and in all (more are closed as they come, unless they come from a
// client the user accepted: the oldest connection not accepted then makes
// room), and the time a connection has to send its INIT.
inline constexpr int kMaxConnectionsPerPeer = 8;
inline constexpr int kMaxConnections = 64;
inline constexpr int kInitTimeoutMs = 15000;

// The messages of one desktop-to-client send: the project record of
// "INIT_PROJ" and the seven data messages, built in memory.
struct ProjectMessages {
    QString projectRecord;
    std::vector<QByteArray> data;
};

// The TCP transport of the synchronisation server on the main thread. Each
// connection has its own line buffer and a number (from 1, not reused while
// the server runs) that serves as its handle in the client table and the log.
class SyncServer : public QObject, private SyncOutput {
    Q_OBJECT
public:
    SyncServer(DmMemTables& tables, SyncUi& ui, QObject* parent = nullptr);
    ~SyncServer() override;

    // Empties the client tables and listens on `address` (empty: every
    // interface) and `port` (0: any free port). Throws kl::Error when the
    // address does not read or the port cannot be bound.
    void start(const QString& address, quint16 port);
    // Sends "DISCONNECT|ALL" to every connection, closes them and the
    // listener, empties the client tables and logs the stop. Nothing when
    // not listening.
    void StopSyncServer();
    bool isListening() const;
    quint16 port() const;
    QHostAddress address() const;

    SyncHandler& handler() { return handler_; }
    void acceptAnswer(int question, bool yes) { handler_.acceptAnswer(question, yes); }
    void refuseAllBut(int question) { handler_.refuseAllBut(question); }

    // Starts receiving a client's project: sends "GET_DATA"; false when the
    // client is gone.
    bool requestProject(int clientId, int projectId);

    // Sends a project to the accepted, identified clients with a target
    // (`targets`: connection -> INIT_PROJ line): each gets its "INIT_PROJ",
    // then every data message goes `pauseMs` after the previous one left
    // whole. `step` runs before each data message and once at the end;
    // `finished` runs at the end (also when the server stopped meanwhile).
    void sendProject(std::map<int, QByteArray> targets, std::vector<QByteArray> data, int pauseMs,
                     std::function<void()> step, std::function<void()> finished);
    bool sending() const { return bool(send_); }

    // The open connections in their order.
    QList<int> connections() const;
    // Tests: a shorter wait for INIT.
    void setInitTimeout(int ms) { initTimeoutMs_ = ms; }
    // How a large message is read on the worker (parseDataLine unless a test
    // wraps it to see where and while what it runs).
    using DataReader = std::function<ParsedData(QByteArrayView line, const DataJob& job)>;
    void setDataReader(DataReader reader) { reader_ = std::move(reader); }

Q_SIGNALS:
    void connectionCountChanged();

private:
    struct Peer {
        QPointer<QTcpSocket> socket;
        QString address;
        LineFramer framer;
        bool reading = false; // a data message is being read away from the window
    };
    struct SendRun {
        std::vector<int> targets;
        std::vector<QByteArray> data;
        size_t next = 0;
        int pauseMs = 500;
        std::function<void()> step;
        std::function<void()> finished;
    };

    void onNewConnection();
    // Whether a connection from `address` may come in, closing the oldest
    // connection not accepted when a known client needs the place.
    bool makeRoom(const QString& address);
    void dropConnection(int conn);
    void onAcceptError();
    void onReadyRead(int conn);
    void readLater(int conn, QByteArray line, DataJob job);
    void onDisconnected(int conn);
    void sendTick();
    void finishSend();

    // SyncOutput
    void send(int conn, const QByteArray& bytes) override;
    void closeConnection(int conn) override;
    void showQuestions(const std::vector<ClientQuestion>& waiting) override;
    void log(const QString& line) override;
    void progressStep() override { ui_.progressStep(); }
    void progressReset() override { ui_.progressReset(); }
    void receiveError(const QString& message) override { ui_.receiveError(message); }
    void info(const QString& text) override { ui_.info(text); }
    bool importProject(const QString& clientNo) override { return ui_.importProject(clientNo); }
    void clientIdentified(int clientId) override { ui_.clientIdentified(clientId); }

    DmMemTables& tables_;
    SyncUi& ui_;
    SyncHandler handler_;
    QTcpServer* server_;
    std::map<int, Peer> peers_;
    int nextConn_ = 1;
    QByteArray codePage_;
    std::unique_ptr<SendRun> send_;
    QTimer* sendTimer_;
    int initTimeoutMs_ = kInitTimeoutMs;
    bool acceptErrorLogged_ = false;
    DataReader reader_ = [](QByteArrayView line, const DataJob& job) { return parseDataLine(line, job); };
};

} // namespace kl::sync
