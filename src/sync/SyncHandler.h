#pragma once

#include "platform/db/Dataset.h"
#include "platform/db/RowStore.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace kl {
struct DmMemTables;
}

namespace kl::sync {

// A client waiting for the user's answer: its own number, the name it gave
// (as shownClientName makes it), the address it spoke from, and whether its
// connection is still open (an answer holds for its next one otherwise).
struct ClientQuestion {
    int id = 0;
    QString clientNo;
    QString name;
    QString address;
    bool connected = true;
};

// What the handler does to the world: the transport (send, close) and the
// user's side (questions, boxes, log, progress, the import).
class SyncOutput {
public:
    virtual ~SyncOutput() = default;
    virtual void send(int conn, const QByteArray& bytes) = 0;
    virtual void closeConnection(int conn) = 0;
    // Shows the clients waiting for the user's answer (none: nothing to
    // show); each answer comes back, later, through SyncHandler::acceptAnswer
    // or refuseAllBut with the question's id.
    virtual void showQuestions(const std::vector<ClientQuestion>& waiting) = 0;
    virtual void log(const QString& line) = 0;
    // One step of the exchange's progress; reset() sets it back to 0.
    virtual void progressStep() = 0;
    virtual void progressReset() = 0;
    // The receive error box (the interface language's "Receive error:" and the message).
    virtual void receiveError(const QString& message) = 0;
    // An information box (after the reply it could delay was sent).
    virtual void info(const QString& text) = 0;
    // Writes the project received from the client `clientNo` into its target;
    // true on success (a failure has shown its own report).
    virtual bool importProject(const QString& clientNo) = 0;
    // A client identified itself (the tab may choose it).
    virtual void clientIdentified(int clientId) { (void)clientId; }
};

// The project name of the row every client gets for "a new project on the
// desktop" (project 0), stored in the client-project table as it stands;
// windows show it translated.
QString newProjectRowName();

// A message to be read away from the window: a client's INIT (its list of
// projects), or a data message of the running exchange with what it must be
// (the expected command, the client and project); and the fields of the table
// its rows fill (the client-project table, or the receive table).
struct DataJob {
    enum class Kind { Init, Data };
    Kind kind = Kind::Data;
    int step = 0;
    QString command;
    QString clientNo;
    int projectId = 0;
    std::vector<db::FieldDef> fields;
    // INIT: rows left blank at the start for the rows the client-project
    // table held when the job was made and the client's new-project row, so
    // that the window fills them and takes the rows as they are, unless the
    // table changed meanwhile (its generation).
    int leadingRows = 0;
    int generation = -1;
    // Records read so far and in all, for the progress the window shows.
    std::shared_ptr<std::atomic<int>> done = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> total = std::make_shared<std::atomic<int>>(0);
};

// A message read: its rows as the table holds them (an INIT's project rows
// without their REC_ID and CLIENT_ID, which the window gives them), the
// client an INIT names, or what was wrong with it (`unexpected`: not the data
// message the exchange waits for).
struct ParsedData {
    db::RowStore rows;
    QString clientNo;
    QString clientName;
    bool unexpected = false;
    QString error;
};

// Reads one message line record by record straight into its rows, never
// holding the line split whole; runs on any thread (touches nothing shared).
ParsedData parseDataLine(QByteArrayView line, const DataJob& job);

// The most clients waiting for the user's answer: past it, the oldest
// whose connection has gone (else the oldest) leaves the list.
inline constexpr int kMaxQuestions = 256;
// The clients the user accepted that the settings remember (the newest).
inline constexpr int kMaxKnownClients = 64;

// A client's name as the question shows it: control characters dropped,
// cut to a readable length.
QString shownClientName(const QString& name);

// The server's protocol state: one entry per connection (connected, being
// asked, accepted), the questions to the user, the client tables, and the one
// receive exchange. It is fed events and whole lines; it never touches a
// socket or a widget.
//
// Who is asked: a client the user accepted before (its number from the same
// address, also in an earlier run when the settings keep them) is served
// without a question; after "No" that address is not asked about again, with
// that number or any other, until the server starts anew (the same number
// from elsewhere still is: a number is no proof). Every other client is
// listed for the user at once, by its number and address, one entry per
// address (an address's newest client), so that however many addresses a
// stranger asks from, a new phone's question is there beside them; the
// user may refuse all the others in one go.
class SyncHandler {
public:
    SyncHandler(DmMemTables& tables, SyncOutput& out);

    // Server life: the client tables emptied, the exchange ended, the
    // questions and refusals forgotten (the clients accepted are kept).
    void reset();
    // Keeps the clients the user accepts (number and address) in the
    // settings under `registryKey`, and takes those kept there now, so that a
    // phone accepted once is known in later tab sessions and program runs.
    void keepKnownClientsIn(const QString& registryKey);

    void connected(int conn, const QString& address);
    void disconnected(int conn);
    // One whole line (its LF removed) from a connection.
    void lineReceived(int conn, const QByteArray& line);
    // The user's answer to `question`.
    void acceptAnswer(int question, bool yes);

    bool isAccepted(int conn) const;
    bool isKnown(int conn) const { return conns_.contains(conn); }
    // Whether the connection has sent its INIT (waiting for the user, or accepted).
    bool heardInit(int conn) const;
    // Whether a client the user accepted came from `address`: its
    // connections are let in even when strangers hold every place.
    bool isKnownAddress(const QString& address) const;
    // The clients the user accepted (number, address), oldest first.
    const std::vector<QPair<QString, QString>>& acceptedClients() const { return accepted_; }
    // Forgets that the user accepted `clientNo` (from any address), here and
    // in the settings: it is asked about again at its next INIT.
    void forgetAccepted(const QString& clientNo);
    // Whether the connection waits for the user's answer about its client.
    bool isAsking(int conn) const;
    // The clients waiting for the user's answer, oldest first.
    std::vector<ClientQuestion> questions() const;
    // Every client waiting but `keep` is refused, as a "no" to each.
    void refuseAllBut(int keep);
    // The questions whose rows the user has before them: each stays listed
    // as it was shown (neither dropped to make room, nor replaced by another
    // number from its address, nor renamed), so that an answer goes to the
    // client of the row the user saw. Replaces the set held before.
    void holdQuestions(const QSet<int>& questions) { held_ = questions; }

    // The job for `line` when it is to be read away from the window: an INIT
    // of an accepted connection, or a data message of the running exchange
    // from `conn`. The caller reads it (parseDataLine), on another thread if
    // it likes, and hands the result to dataParsed. Other lines: nullopt.
    std::optional<DataJob> dataJob(int conn, const QByteArray& line) const;
    // A message read: identifies the client, or fills a receive table and
    // answers, or ends the exchange with the error. A data message is dropped
    // when the exchange moved on meanwhile.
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
        ParsedData pendingInit; // the INIT waiting for the user's answer
    };
    struct Question {
        int id = 0;
        int conn = -1; // -1: its connection has gone
        QString clientNo;
        QString address;
        QString name;
    };
    struct Exchange {
        bool active = false;
        int conn = -1;
        QString clientNo;
        int projectId = 0;
        int step = 0; // index of the next expected data message
    };

    void initBeforeAcceptance(int conn, Conn& c, const QByteArray& line);
    void refuse(const Question& q);
    void publishQuestions();
    void dropQuestionsOver();
    void identify(int conn, ParsedData init, int leadingRows = 0, int generation = -1);
    void handleDoneLoad(const QString& clientNo);
    void fail(const QString& message);
    bool refused(const QString& address) const;
    bool isAcceptedClient(const QString& clientNo, const QString& address) const;
    void rememberAccepted(const QString& clientNo, const QString& address);
    void keepAccepted();
    void forgetClient(int conn);
    DataJob initJob() const;

    DmMemTables& t_;
    SyncOutput& out_;
    std::map<int, Conn> conns_;
    std::deque<Question> waiting_; // oldest first, one per address
    int lastQuestion_ = 0;
    // Client numbers with the address they were accepted from, oldest first.
    std::vector<QPair<QString, QString>> accepted_;
    QString knownKey_; // where the settings keep them (empty: this run only)
    QSet<QString> refusedAddresses_; // addresses the user said "No" to
    QSet<int> held_; // questions the user has before them (holdQuestions)
    Exchange exchange_;
    int projGeneration_ = 0; // counts the handler's changes of the client-project table
};


} // namespace kl::sync
