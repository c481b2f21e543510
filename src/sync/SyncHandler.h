#pragma once

#include "platform/db/Dataset.h"
#include "platform/db/RowStore.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <deque>
#include <memory>
#include <vector>

namespace kl {
struct DmMemTables;
}

namespace kl::sync {

// What the handler does to the world: the transport (send, close) and the
// user's side (questions, boxes, log, progress, the import).
class SyncOutput {
public:
    virtual ~SyncOutput() = default;
    virtual void send(int conn, const QByteArray& bytes) = 0;
    virtual void closeConnection(int conn) = 0;
    // Asks whether the client may exchange projects; the answer comes back
    // through SyncHandler::acceptAnswer, at once or later.
    virtual void askAccept(int conn, const QString& clientName, const QString& address) = 0;
    virtual void log(const QString& line) = 0;
    // One step of the exchange's progress; reset() sets it back to 0.
    virtual void progressStep() = 0;
    virtual void progressReset() = 0;
    // The receive error box ("Ошибка Получения:" and the message).
    virtual void receiveError(const QString& message) = 0;
    // An information box (after the reply it could delay was sent).
    virtual void info(const QString& text) = 0;
    // Writes the received project into its target; true on success (a failure
    // has shown its own report).
    virtual bool importProject() = 0;
    // A client identified itself (the tab may choose it).
    virtual void clientIdentified(int clientId) { (void)clientId; }
};

// The project name of the row every client gets for "a new project on the
// desktop" (project 0), stored in the client-project table as it stands;
// windows show it translated.
QString newProjectRowName();

// A data message of the running exchange, to be read away from the window:
// what it must be (the expected command, the client and project) and the
// receive table's fields its rows fill.
struct DataJob {
    int step = 0;
    QString command;
    QString clientNo;
    int projectId = 0;
    std::vector<db::FieldDef> fields;
    // Records read so far and in all, for the progress the window shows.
    std::shared_ptr<std::atomic<int>> done = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> total = std::make_shared<std::atomic<int>>(0);
};

// A data message read: its rows as the receive table holds them, or what was
// wrong with it (`unexpected`: not the message the exchange waits for).
struct ParsedData {
    db::RowStore rows;
    bool unexpected = false;
    QString error;
};

// Reads one data message line; runs on any thread (touches nothing shared).
ParsedData parseDataLine(const QByteArray& line, const DataJob& job);

// A client's name as the question shows it: control characters dropped,
// cut to a readable length.
QString shownClientName(const QString& name);

// The server's protocol state: one entry per connection (connected, being
// asked, accepted), the client tables, and the one receive exchange. It is
// fed events and whole lines; it never touches a socket or a widget.
class SyncHandler {
public:
    SyncHandler(DmMemTables& tables, SyncOutput& out);

    // Server life: the client tables emptied, the exchange ended.
    void reset();

    void connected(int conn, const QString& address);
    void disconnected(int conn);
    // One whole line (its LF removed) from a connection.
    void lineReceived(int conn, const QByteArray& line);
    void acceptAnswer(int conn, bool yes);

    bool isAccepted(int conn) const;
    bool isKnown(int conn) const { return conns_.contains(conn); }
    // Whether the connection has sent its INIT (waiting for the user, or accepted).
    bool heardInit(int conn) const;

    // The job for `line` when it is a data message of the running exchange
    // from `conn`; the caller reads it (parseDataLine), on another thread if it
    // likes, and hands the result to dataParsed. Other lines: nullopt.
    std::optional<DataJob> dataJob(int conn, const QByteArray& line) const;
    // A data message read: fills its table and answers, or ends the exchange
    // with the error. Dropped when the exchange moved on meanwhile.
    void dataParsed(int conn, const DataJob& job, ParsedData result);

    // Starts receiving the client's project `projectId` from the client row
    // `clientId`: returns the connection to which "GET_DATA" goes, -1 when the
    // client is gone. A running exchange ends first.
    int startReceive(int clientId, int projectId);
    void endExchange();
    bool exchangeRunning() const { return exchange_.active; }

private:
    enum class State { Connected, Asking, Accepted };
    struct Conn {
        State state = State::Connected;
        QString address;
        QStringList pendingInit; // the INIT waiting for the user's answer
    };
    struct Exchange {
        bool active = false;
        int conn = -1;
        QString clientNo;
        int projectId = 0;
        int step = 0; // index of the next expected data message
    };

    void handleInit(int conn, const QStringList& fields);
    void identify(int conn, const QStringList& fields);
    void handleDoneLoad(const QStringList& fields);
    void fail(const QString& message);
    void askNext();
    void forgetClient(int conn);
    int newNumber(const char* table, const char* field) const;

    DmMemTables& t_;
    SyncOutput& out_;
    QHash<int, Conn> conns_;
    std::deque<int> askQueue_;
    int asking_ = -1;
    Exchange exchange_;
};

// The INIT fields, checked: "INIT", no, name, n, then n project records of
// five values each. Throws WireError.
void checkInit(const QStringList& fields);

} // namespace kl::sync
