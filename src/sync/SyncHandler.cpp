#include "sync/SyncHandler.h"

#include "common/strings/FormatText.h"
#include "common/strings/UIStrings.h"
#include "database/DmMemTables.h"
#include "platform/settings/Registry.h"
#include "platform/text/Format.h"
#include "sync/SyncWire.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>

namespace kl::sync {

namespace {

// The data messages of one exchange, in the order the client sends them.
const std::array<const char*, 6> kDataOrder = {"GET_PROJ", "GET_PERS", "GET_FAM", "GET_CHILD", "GET_DATES", "GET_PLACE"};

bool isDataCommand(const QString& cmd)
{
    for (const char* c : kDataOrder)
        if (cmd == QLatin1String(c))
            return true;
    return false;
}

QVariant opt(const std::optional<int>& v)
{
    return v ? QVariant(*v) : QVariant();
}

QVariant optNum(const std::optional<double>& v)
{
    return v ? QVariant(*v) : QVariant();
}

bool personFlag(const QStringList& v, int pos)
{
    return readText(v, pos) == QLatin1String("0");
}

bool familyFlag(const QStringList& v, int pos)
{
    return readText(v, pos) != QLatin1String("0");
}

// One receive table's row from one record, in the table's field order.
QVariantList projRow(const QStringList& v)
{
    return {readInt(v, 1), opt(readOptionalId(v, 2)), readText(v, 3), readText(v, 4), readText(v, 5), readText(v, 6)};
}

QVariantList persRow(const QStringList& v)
{
    return {readInt(v, 1),
            opt(readOptionalId(v, 2)),
            readText(v, 3),
            readText(v, 4),
            readText(v, 5),
            readText(v, 6),
            readText(v, 7),
            personFlag(v, 8),
            personFlag(v, 9),
            readText(v, 10),
            opt(readOptionalId(v, 11)),
            opt(readOptionalId(v, 12)),
            opt(readOptionalId(v, 13)),
            opt(readOptionalId(v, 14)),
            QVariant()};
}

QVariantList famRow(const QStringList& v)
{
    // Value 7 is not used.
    return {readInt(v, 1),
            opt(readOptionalId(v, 2)),
            opt(readOptionalId(v, 3)),
            opt(readOptionalId(v, 4)),
            opt(readOptionalId(v, 5)),
            familyFlag(v, 6),
            QVariant(),
            readText(v, 8),
            QVariant()};
}

QVariantList childRow(const QStringList& v)
{
    return {readInt(v, 1),
            opt(readOptionalId(v, 2)),
            opt(readOptionalId(v, 3)),
            opt(readOptionalId(v, 4)),
            opt(readOptionalId(v, 5)),
            opt(readOptionalId(v, 6)),
            readText(v, 7)};
}

QVariantList dateRow(const QStringList& v)
{
    QVariantList r{readInt(v, 1), opt(readOptionalId(v, 2))};
    for (int p = 3; p <= 12; ++p)
        r.append(readInt(v, p));
    r.append(readText(v, 13));
    return r;
}

// A project record of INIT as a client-project row (REC_ID and CLIENT_ID are
// given by the window).
QVariantList initRow(const QStringList& v)
{
    return {QVariant(), QVariant(), readInt(v, 1), readText(v, 2), readText(v, 4), readInt(v, 5), readText(v, 3)};
}

QVariantList placeRow(const QStringList& v)
{
    const QString ext = readText(v, 2);
    const QString shortName = readText(v, 5);
    const QString longName = v.value(5) == QLatin1String("null") ? shortName : readText(v, 6);
    return {readInt(v, 1),
            ext.isEmpty() && v.value(1) == QLatin1String("null") ? QVariant(-1) : QVariant(readIntField(ext)),
            opt(readOptionalId(v, 3)),
            readInt(v, 4),
            shortName,
            longName,
            optNum(readNumber(v, 7)),
            optNum(readNumber(v, 8)),
            readText(v, 9)};
}

db::MemTable& tableFor(DmMemTables& t, int step)
{
    switch (step) {
    case 0: return t.dxProjMob;
    case 1: return t.dxPersMob;
    case 2: return t.dxFamMob;
    case 3: return t.dxChildMob;
    case 4: return t.dxDatesMob;
    default: return t.dxPlaceMob;
    }
}

using RowFn = QVariantList (*)(const QStringList&);
const std::array<RowFn, 6> kRowFns = {projRow, persRow, famRow, childRow, dateRow, placeRow};

QStringList recordValues(const QString& record)
{
    const std::optional<QStringList> v = splitValues(record);
    if (!v)
        throw WireError(QStringLiteral("A quoted value of the record is not closed"));
    return *v;
}

// Writes values into a row store as a table holds them: texts as UTF-8 in
// the store's text area, numbers in their cells, the two flags shared.
class CellWriter {
public:
    explicit CellWriter(db::RowStore& rows) : rows_(rows) {}

    void set(int r, int c, const db::FieldDef& def, const QVariant& value)
    {
        const QVariant v = db::MemTable::coerceValue(def, value);
        switch (v.typeId()) {
        case QMetaType::UnknownType: return;
        case QMetaType::QString: rows_.setString(r, c, v.toString()); return;
        case QMetaType::LongLong:
        case QMetaType::Int: rows_.setInteger(r, c, v.toLongLong()); return;
        case QMetaType::Double: rows_.setDouble(r, c, v.toDouble()); return;
        case QMetaType::Bool: {
            int& ref = v.toBool() ? trueRef_ : falseRef_;
            if (ref < 0)
                ref = rows_.addShared(v);
            rows_.setShared(r, c, ref);
            return;
        }
        default: rows_.setValue(r, c, v); return;
        }
    }

private:
    db::RowStore& rows_;
    int trueRef_ = -1;
    int falseRef_ = -1;
};

std::vector<db::FieldDef> storedFields(const db::MemTable& t)
{
    std::vector<db::FieldDef> out;
    for (int c = 0; c < t.fieldCount(); ++c)
        if (!t.fieldDef(c).calculated)
            out.push_back(t.fieldDef(c));
    return out;
}

// Copies the stored rows of `table` that `keep` accepts, whatever filter is
// on, into `into` (same fields).
void copyRows(const db::MemTable& table, const std::vector<db::FieldDef>& fields, db::RowStore& into,
              CellWriter& w, const std::function<bool(int storedRow)>& keep)
{
    for (int r = 0; r < table.storedRowCount(); ++r) {
        if (!keep(r))
            continue;
        const int row = into.appendRow();
        for (int c = 0; c < int(fields.size()); ++c)
            w.set(row, c, fields[size_t(c)], table.valueAt(r, c));
    }
}

// The highest value of an integer column over every stored row (0 when none).
int highest(const db::MemTable& t, const char* field)
{
    const int col = t.fieldIndex(QLatin1String(field));
    int max = 0;
    for (int r = 0; r < t.storedRowCount(); ++r)
        max = std::max(max, t.valueAt(r, col).toInt());
    return max;
}

const QString& notTextMessage()
{
    static const QString m = QStringLiteral("The message is not valid text or holds an unclosed quote");
    return m;
}

// A field of a line read as text (nullopt: no more fields).
QString nextText(FieldCursor& cursor)
{
    const std::optional<QByteArrayView> f = cursor.next();
    return f ? QString::fromUtf8(*f) : QString();
}

} // namespace

QString newProjectRowName()
{
    return QStringLiteral("[новый проект]");
}

SyncHandler::SyncHandler(DmMemTables& tables, SyncOutput& out)
    : t_(tables), out_(out)
{
}

void SyncHandler::reset()
{
    conns_.clear();
    const bool asked = !waiting_.empty();
    waiting_.clear();
    held_.clear();
    refusedAddresses_.clear();
    if (asked)
        publishQuestions();
    exchange_ = Exchange();
    ++projGeneration_;
    for (db::MemTable* t : {&t_.dxClient, &t_.dxClientProj}) {
        t->setFiltered(false);
        t->close();
        t->open();
    }
}

void SyncHandler::connected(int conn, const QString& address)
{
    Conn c;
    c.address = address;
    conns_[conn] = std::move(c);
}

void SyncHandler::disconnected(int conn)
{
    if (conns_.erase(conn) == 0)
        return;
    // A question stays listed without its connection: the answer holds for
    // the client's next one.
    for (Question& q : waiting_)
        if (q.conn == conn) {
            q.conn = -1;
            publishQuestions();
        }
    if (exchange_.active && exchange_.conn == conn) {
        endExchange();
        out_.progressReset();
    }
    forgetClient(conn);
}

bool SyncHandler::isAccepted(int conn) const
{
    auto it = conns_.find(conn);
    return it != conns_.end() && it->second.state == State::Accepted;
}

bool SyncHandler::isKnownAddress(const QString& address) const
{
    return std::any_of(accepted_.begin(), accepted_.end(), [&](const auto& a) { return a.second == address; });
}

bool SyncHandler::isAcceptedClient(const QString& clientNo, const QString& address) const
{
    return std::find(accepted_.begin(), accepted_.end(), qMakePair(clientNo, address)) != accepted_.end();
}

namespace {

// The value under the settings key that lists the accepted clients, as a JSON
// array of [number, address] pairs.
const QString kKnownValue = QStringLiteral("Known");
// Longest number and address kept (a number is at most a short INIT's field).
constexpr int kMaxKeptText = 200;

} // namespace

void SyncHandler::keepKnownClientsIn(const QString& registryKey)
{
    knownKey_ = registryKey;
    Registry reg;
    if (!reg.openKey(registryKey, false))
        return;
    // The settings file is the user's, but it is read as any outside text:
    // only well-formed pairs of short texts, at most the newest many.
    const QJsonArray list = QJsonDocument::fromJson(reg.readString(kKnownValue).toUtf8()).array();
    for (const QJsonValue& v : list) {
        const QJsonArray pair = v.toArray();
        if (pair.size() != 2 || !pair[0].isString() || !pair[1].isString())
            continue;
        const QString no = pair[0].toString();
        const QString address = pair[1].toString();
        if (no.isEmpty() || address.isEmpty() || no.size() > kMaxKeptText || address.size() > kMaxKeptText
            || isAcceptedClient(no, address))
            continue;
        accepted_.emplace_back(no, address);
    }
    if (accepted_.size() > size_t(kMaxKnownClients))
        accepted_.erase(accepted_.begin(), accepted_.end() - kMaxKnownClients);
}

void SyncHandler::rememberAccepted(const QString& clientNo, const QString& address)
{
    std::erase(accepted_, qMakePair(clientNo, address));
    accepted_.emplace_back(clientNo, address);
    if (accepted_.size() > size_t(kMaxKnownClients))
        accepted_.erase(accepted_.begin());
    keepAccepted();
}

void SyncHandler::forgetAccepted(const QString& clientNo)
{
    if (std::erase_if(accepted_, [&](const auto& a) { return a.first == clientNo; }) > 0)
        keepAccepted();
}

void SyncHandler::keepAccepted()
{
    if (knownKey_.isEmpty())
        return;
    QJsonArray list;
    for (const auto& [no, addr] : accepted_)
        list.append(QJsonArray{no, addr});
    Registry reg;
    reg.openKey(knownKey_, true);
    reg.writeString(kKnownValue, QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
    if (!reg.sync())
        out_.log(QStringLiteral("Server: the accepted client could not be kept in the settings"));
}

void SyncHandler::lineReceived(int conn, const QByteArray& line)
{
    auto it = conns_.find(conn);
    if (it == conns_.end())
        return;
    Conn& c = it->second;
    if (std::optional<DataJob> job = dataJob(conn, line)) {
        dataParsed(conn, *job, parseDataLine(line, *job));
        return;
    }
    // Invalid UTF-8 is refused rather than read with replacement characters.
    // Only the command and the client number are taken of the line: a long
    // line costs no more memory than its bytes.
    if (!isUtf8(line) || countFields(line).value_or(0) == 0) {
        out_.log(QStringLiteral("Client: %1: malformed message").arg(conn));
        if (c.state != State::Accepted)
            out_.closeConnection(conn);
        else if (exchange_.active && exchange_.conn == conn)
            fail(notTextMessage());
        return;
    }
    FieldCursor cursor(line);
    // A command is short: a long first field is no command.
    const QByteArrayView first = *cursor.next();
    const QString cmd = QString::fromUtf8(first.first(std::min<qsizetype>(first.size(), 32)));
    out_.log(QStringLiteral("Client: %1: %2").arg(conn).arg(cmd));
    if (c.state != State::Accepted) {
        // Before the user allowed the client, only its first INIT is heard.
        if (c.state == State::Connected && cmd == QLatin1String("INIT")) {
            initBeforeAcceptance(conn, c, line);
            return;
        }
        out_.log(QStringLiteral("Client: %1: not accepted, connection closed").arg(conn));
        out_.closeConnection(conn);
        return;
    }
    if (isDataCommand(cmd))
        out_.log(QStringLiteral("Client: %1: %2 without a request, ignored").arg(conn).arg(cmd));
    else if (cmd == QLatin1String("DONE_LOAD"))
        handleDoneLoad(nextText(cursor));
}

bool SyncHandler::refused(const QString& address) const
{
    // A "No" holds for the address the client spoke from, whatever number it
    // gives there; its number alone proves nothing (a stranger may send the
    // user's phone's number), so elsewhere that number is asked about anew.
    return refusedAddresses_.contains(address);
}

void SyncHandler::initBeforeAcceptance(int conn, Conn& c, const QByteArray& line)
{
    ParsedData init = parseDataLine(line, initJob());
    if (!init.error.isEmpty()) {
        out_.log(QStringLiteral("Client: %1: %2").arg(conn).arg(init.error));
        out_.closeConnection(conn);
        return;
    }
    const QString clientNo = init.clientNo;
    const QString& address = c.address;
    if (isAcceptedClient(clientNo, address)) {
        out_.log(QStringLiteral("Client: %1: accepted before").arg(conn));
        c.state = State::Accepted;
        identify(conn, std::move(init));
        return;
    }
    if (refused(address)) {
        out_.log(QStringLiteral("Client: %1: refused before, connection closed").arg(conn));
        out_.closeConnection(conn);
        return;
    }
    // The same client again while it is asked about: the question goes on
    // with its newest connection. Another client from the same address takes
    // the address's place in the list, unless the user has that row before
    // them: it then stays as shown (its answer holds for that client's next
    // connection), and the newcomer is listed after it.
    for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
        if (it->address != address)
            continue;
        if (it->conn >= 0 && it->conn != conn) {
            const int oldConn = it->conn;
            auto old = conns_.find(oldConn);
            if (old != conns_.end()) {
                old->second.state = State::Connected;
                old->second.pendingInit = ParsedData();
            }
            it->conn = -1;
            out_.log(QStringLiteral("Client: %1: replaced by connection %2").arg(oldConn).arg(conn));
            out_.closeConnection(oldConn);
        }
        const bool held = held_.contains(it->id);
        if (it->clientNo == clientNo) {
            it->conn = conn;
            if (!held)
                it->name = shownClientName(init.clientName);
            c.state = State::Asking;
            c.pendingInit = std::move(init);
            publishQuestions();
            return;
        }
        if (held)
            continue;
        waiting_.erase(it);
        break;
    }
    Question q;
    q.id = ++lastQuestion_;
    q.conn = conn;
    q.clientNo = clientNo;
    q.address = address;
    q.name = shownClientName(init.clientName);
    c.state = State::Asking;
    c.pendingInit = std::move(init);
    waiting_.push_back(std::move(q));
    dropQuestionsOver();
    publishQuestions();
}

void SyncHandler::dropQuestionsOver()
{
    // A row the user has before them stays; the newcomer itself goes when
    // every other is held.
    while (waiting_.size() > size_t(kMaxQuestions)) {
        const auto free = [this](const Question& q) { return !held_.contains(q.id); };
        auto gone = std::find_if(waiting_.begin(), waiting_.end(), [&](const Question& q) { return q.conn < 0 && free(q); });
        if (gone == waiting_.end())
            gone = std::find_if(waiting_.begin(), waiting_.end(), free);
        if (gone == waiting_.end())
            gone = std::prev(waiting_.end());
        if (gone->conn >= 0) {
            auto c = conns_.find(gone->conn);
            if (c != conns_.end()) {
                c->second.state = State::Connected;
                c->second.pendingInit = ParsedData();
            }
            out_.log(QStringLiteral("Client: %1: too many clients wait for an answer, connection closed").arg(gone->conn));
            out_.closeConnection(gone->conn);
        }
        waiting_.erase(gone);
    }
}

void SyncHandler::publishQuestions()
{
    out_.showQuestions(questions());
}

std::vector<ClientQuestion> SyncHandler::questions() const
{
    std::vector<ClientQuestion> out;
    out.reserve(waiting_.size());
    for (const Question& q : waiting_)
        out.push_back({q.id, q.clientNo, q.name, q.address, q.conn >= 0});
    return out;
}

bool SyncHandler::isAsking(int conn) const
{
    auto it = conns_.find(conn);
    return it != conns_.end() && it->second.state == State::Asking;
}

void SyncHandler::refuse(const Question& q)
{
    refusedAddresses_.insert(q.address);
    auto it = conns_.find(q.conn);
    if (it != conns_.end() && it->second.state == State::Asking) {
        it->second.state = State::Connected;
        it->second.pendingInit = ParsedData();
        out_.log(QStringLiteral("Client: %1: refused, connection closed").arg(q.conn));
        out_.closeConnection(q.conn);
    }
}

void SyncHandler::acceptAnswer(int question, bool yes)
{
    auto found = std::find_if(waiting_.begin(), waiting_.end(), [question](const Question& q) { return q.id == question; });
    if (found == waiting_.end())
        return;
    const Question q = *found;
    waiting_.erase(found);
    if (yes) {
        rememberAccepted(q.clientNo, q.address);
        // The connection may have gone while the question waited; the answer
        // still holds for the client's next one.
        auto it = conns_.find(q.conn);
        if (it != conns_.end() && it->second.state == State::Asking) {
            it->second.state = State::Accepted;
            ParsedData init = std::move(it->second.pendingInit);
            it->second.pendingInit = ParsedData();
            identify(q.conn, std::move(init));
        }
    } else {
        refuse(q);
    }
    publishQuestions();
}

void SyncHandler::refuseAllBut(int keep)
{
    std::deque<Question> kept;
    for (const Question& q : waiting_) {
        if (q.id == keep)
            kept.push_back(q);
        else
            refuse(q);
    }
    waiting_ = std::move(kept);
    publishQuestions();
}

DataJob SyncHandler::initJob() const
{
    DataJob job;
    job.kind = DataJob::Kind::Init;
    job.command = QStringLiteral("INIT");
    job.fields = storedFields(t_.dxClientProj);
    return job;
}

void SyncHandler::identify(int conn, ParsedData init, int leadingRows, int generation)
{
    db::MemTable& c = t_.dxClient;
    db::MemTable& p = t_.dxClientProj;
    const QString clientNo = init.clientNo;
    c.post();
    int clientId = 0;
    const bool wasFiltered = c.filtered();
    c.setFiltered(false);
    if (c.locate(QStringLiteral("CLIENT_NO"), clientNo)) {
        clientId = c.fieldByName(QStringLiteral("CLIENT_ID")).asInteger();
        c.fieldByName(QStringLiteral("SOCKET_HANDLE")).setValue(conn);
        c.fieldByName(QStringLiteral("CLIENT_NAME")).setValue(init.clientName);
    } else {
        clientId = highest(c, "CLIENT_ID") + 1;
        c.appendRecord({clientId, conn, init.clientName, QVariant(), clientNo});
    }
    c.setFiltered(wasFiltered);

    // The client-project rows: those held, this client's new-project row,
    // then its projects numbered on from the highest REC_ID; the table is
    // filled once, however many projects the client lists.
    if (!p.active())
        p.open();
    const std::vector<db::FieldDef> fields = storedFields(p);
    const int recCol = p.fieldIndex(QStringLiteral("REC_ID"));
    const int clientCol = p.fieldIndex(QStringLiteral("CLIENT_ID"));
    const int held = p.storedRowCount();
    int next = highest(p, "REC_ID") + 1;
    const QVariantList newRow{next++, clientId, 0, newProjectRowName(), QStringLiteral("RU"), 0, QVariant()};
    auto fillNewRow = [&](db::RowStore& rows, CellWriter& w, int row) {
        for (int col = 0; col < int(fields.size()) && col < newRow.size(); ++col)
            w.set(row, col, fields[size_t(col)], newRow[col]);
    };
    if (generation == projGeneration_ && leadingRows == held + 1 && init.rows.rowCount() >= leadingRows) {
        // The reader left the places of the rows held and of the new-project
        // row: the projects are taken as they were read, not copied.
        db::RowStore& rows = init.rows;
        CellWriter w(rows);
        for (int r = 0; r < held; ++r)
            for (int col = 0; col < int(fields.size()); ++col)
                w.set(r, col, fields[size_t(col)], p.valueAt(r, col));
        fillNewRow(rows, w, held);
        for (int r = leadingRows; r < rows.rowCount(); ++r) {
            rows.setInteger(r, recCol, next++);
            rows.setInteger(r, clientCol, clientId);
        }
        p.replaceRows(std::move(rows));
    } else {
        db::RowStore rows;
        rows.reset(int(fields.size()));
        CellWriter w(rows);
        copyRows(p, fields, rows, w, [](int) { return true; });
        fillNewRow(rows, w, rows.appendRow());
        const db::RowStore& sent = init.rows;
        for (int r = leadingRows; r < sent.rowCount(); ++r) {
            const int row = rows.appendRow();
            for (int col = 0; col < int(fields.size()) && col < sent.columnCount(); ++col)
                w.set(row, col, fields[size_t(col)], sent.value(r, col));
            rows.setInteger(row, recCol, next++);
            rows.setInteger(row, clientCol, clientId);
        }
        init.rows = db::RowStore();
        p.replaceRows(std::move(rows));
    }
    ++projGeneration_;
    out_.send(conn, infoReply(clientNo));
    out_.clientIdentified(clientId);
}

void SyncHandler::forgetClient(int conn)
{
    db::MemTable& c = t_.dxClient;
    if (!c.active())
        return;
    const int handleCol = c.fieldIndex(QStringLiteral("SOCKET_HANDLE"));
    const int idCol = c.fieldIndex(QStringLiteral("CLIENT_ID"));
    QSet<int> ids;
    for (int r = 0; r < c.storedRowCount(); ++r)
        if (c.valueAt(r, handleCol).toInt() == conn)
            ids.insert(c.valueAt(r, idCol).toInt());
    if (ids.isEmpty())
        return;
    const bool wasFiltered = c.filtered();
    c.setFiltered(false);
    for (int i = c.recordCount() - 1; i >= 0; --i) {
        if (c.valueAt(c.storedRow(i), handleCol).toInt() != conn)
            continue;
        c.moveTo(i);
        c.deleteRecord();
    }
    c.setFiltered(wasFiltered);
    // The client's projects go in one pass, however many it listed.
    db::MemTable& p = t_.dxClientProj;
    const int pCol = p.fieldIndex(QStringLiteral("CLIENT_ID"));
    const std::vector<db::FieldDef> fields = storedFields(p);
    db::RowStore rows;
    rows.reset(int(fields.size()));
    CellWriter w(rows);
    copyRows(p, fields, rows, w, [&](int r) { return !ids.contains(p.valueAt(r, pCol).toInt()); });
    p.replaceRows(std::move(rows));
    ++projGeneration_;
}

int SyncHandler::startReceive(int clientId, int projectId)
{
    endExchange();
    db::MemTable& c = t_.dxClient;
    const int idCol = c.fieldIndex(QStringLiteral("CLIENT_ID"));
    for (int r = 0; r < c.storedRowCount(); ++r) {
        if (c.valueAt(r, idCol).toInt() != clientId)
            continue;
        const int conn = c.valueAt(r, c.fieldIndex(QStringLiteral("SOCKET_HANDLE"))).toInt();
        if (!isAccepted(conn))
            return -1;
        exchange_.active = true;
        exchange_.conn = conn;
        exchange_.clientNo = c.valueAt(r, c.fieldIndex(QStringLiteral("CLIENT_NO"))).toString();
        exchange_.projectId = projectId;
        exchange_.step = 0;
        return conn;
    }
    return -1;
}

void SyncHandler::endExchange()
{
    exchange_ = Exchange();
}

void SyncHandler::fail(const QString& message)
{
    endExchange();
    out_.progressReset();
    out_.receiveError(message);
}

ParsedData parseDataLine(QByteArrayView line, const DataJob& job)
{
    ParsedData out;
    // The whole line is checked before a record is read: text, quotes
    // closed, the count announced equal to the records held.
    const std::optional<qsizetype> count = isUtf8(line) ? countFields(line) : std::nullopt;
    if (!count || *count == 0) {
        out.error = notTextMessage();
        return out;
    }
    const bool init = job.kind == DataJob::Kind::Init;
    FieldCursor cursor(line);
    const QString cmd = nextText(cursor);
    try {
        qsizetype head = 3;
        if (init) {
            if (*count < 4)
                throw WireError(QStringLiteral("INIT lacks fields"));
            out.clientNo = nextText(cursor);
            out.clientName = nextText(cursor);
            head = 4;
        } else {
            const QString clientNo = nextText(cursor);
            if (cmd != job.command || clientNo != job.clientNo) {
                out.unexpected = true;
                return out;
            }
            if (*count < 3)
                throw WireError(QStringLiteral("%1 lacks its record count").arg(cmd));
        }
        const int n = readIntField(nextText(cursor));
        if (n < 0 || *count != qsizetype(n) + head)
            throw WireError(init ? QStringLiteral("INIT announces %1 projects and holds %2").arg(n).arg(*count - head)
                                 : QStringLiteral("%1 announces %2 records and holds %3")
                                       .arg(cmd)
                                       .arg(n)
                                       .arg(*count - head));
        if (!init && job.step == 0 && n != 1) {
            out.unexpected = true;
            return out;
        }
        job.total->store(n);
        const RowFn rowFn = init ? initRow : kRowFns[size_t(job.step)];
        const int columns = int(job.fields.size());
        out.rows.reset(columns);
        for (int k = 0; init && k < job.leadingRows; ++k)
            out.rows.appendRow();
        CellWriter w(out.rows);
        // Each record goes into its row as it is read.
        for (int k = 0; k < n; ++k) {
            const QVariantList values = rowFn(recordValues(nextText(cursor)));
            const int row = out.rows.appendRow();
            for (int c = 0; c < columns && c < values.size(); ++c)
                w.set(row, c, job.fields[size_t(c)], values[c]);
            if ((k & 1023) == 0)
                job.done->store(k);
        }
        job.done->store(n);
        if (!init && job.step == 0 && out.rows.value(0, 0).toInt() != job.projectId)
            out.unexpected = true;
    } catch (const WireError& e) {
        out.error = e.message();
        out.rows = db::RowStore();
    }
    return out;
}

QString shownClientName(const QString& name)
{
    // Enough for any real device name; a longer one is cut, never wrapped
    // into a box taller than the screen.
    constexpr int kShown = 60;
    QString s;
    for (QChar c : name.left(kShown * 4))
        if (c.isPrint())
            s += c;
    s = s.simplified();
    return s.size() > kShown ? s.left(kShown - 1) + QChar(0x2026) : s;
}

bool SyncHandler::heardInit(int conn) const
{
    auto it = conns_.find(conn);
    return it != conns_.end() && it->second.state != State::Connected;
}

std::optional<DataJob> SyncHandler::dataJob(int conn, const QByteArray& line) const
{
    if (!isAccepted(conn))
        return std::nullopt;
    // The command is the first field: INIT and the data commands go to the
    // reader, anything else is handled as a line.
    qsizetype at = 0;
    while (at < line.size() && (line[at] == ' ' || line[at] == '|' || line[at] == '\r' || line[at] == '\n'))
        ++at;
    qsizetype end = at;
    while (end < line.size() && end - at < 16 && line[end] != '|' && line[end] != '\r' && line[end] != '\n')
        ++end;
    const QString cmd = QString::fromLatin1(line.mid(at, end - at));
    if (cmd == QLatin1String("INIT")) {
        DataJob job = initJob();
        job.leadingRows = t_.dxClientProj.storedRowCount() + 1;
        job.generation = projGeneration_;
        return job;
    }
    if (!exchange_.active || exchange_.conn != conn || !isDataCommand(cmd))
        return std::nullopt;
    DataJob job;
    job.step = exchange_.step;
    job.command = QString::fromLatin1(kDataOrder[size_t(exchange_.step)]);
    job.clientNo = exchange_.clientNo;
    job.projectId = exchange_.projectId;
    job.fields = storedFields(tableFor(t_, exchange_.step));
    return job;
}

void SyncHandler::dataParsed(int conn, const DataJob& job, ParsedData result)
{
    if (job.kind == DataJob::Kind::Init) {
        // A client that was accepted says again who it is.
        if (!isAccepted(conn))
            return;
        out_.log(QStringLiteral("Client: %1: INIT").arg(conn));
        if (!result.error.isEmpty())
            out_.receiveError(result.error);
        else
            identify(conn, std::move(result), job.leadingRows, job.generation);
        return;
    }
    // The exchange may have ended, or another begun, while the message was read.
    if (!exchange_.active || exchange_.conn != conn || exchange_.step != job.step
        || exchange_.clientNo != job.clientNo || exchange_.projectId != job.projectId) {
        out_.log(QStringLiteral("Client: %1: %2 after the exchange ended, ignored").arg(conn).arg(job.command));
        return;
    }
    out_.log(QStringLiteral("Client: %1: %2").arg(conn).arg(job.command));
    if (result.unexpected) {
        fail(text::Format(GetUIString(sSyncUnexpected), {job.command}));
        return;
    }
    if (!result.error.isEmpty()) {
        fail(result.error);
        return;
    }
    // Only a whole valid message replaces its table.
    const int step = job.step;
    tableFor(t_, step).replaceRows(std::move(result.rows));
    const QString clientNo = exchange_.clientNo;
    const int projectId = exchange_.projectId;
    if (step + 1 < int(kDataOrder.size())) {
        out_.send(conn, doneReply(job.command + QStringLiteral("_DONE"), clientNo, projectId));
        out_.progressStep();
        ++exchange_.step;
        return;
    }
    endExchange();
    out_.progressStep();
    if (!out_.importProject(clientNo))
        return;
    // The connection may have closed during the import.
    if (conns_.contains(conn))
        out_.send(conn, doneReply(QStringLiteral("DONE_LOAD"), clientNo, projectId));
    out_.info(GetUIString(LocRes::sProjLoaded));
}

void SyncHandler::handleDoneLoad(const QString& clientNo)
{
    db::MemTable& c = t_.dxClient;
    c.post();
    QString name;
    const int noCol = c.fieldIndex(QStringLiteral("CLIENT_NO"));
    for (int r = 0; r < c.storedRowCount(); ++r)
        if (c.valueAt(r, noCol).toString() == clientNo)
            name = c.valueAt(r, c.fieldIndex(QStringLiteral("CLIENT_NAME"))).toString();
    out_.info(formatText(GetUIString(LocRes::sProjLoadedOnClient), {name}));
}

} // namespace kl::sync
