#include "sync/SyncHandler.h"

#include "common/strings/UIStrings.h"
#include "database/DmMemTables.h"
#include "platform/text/Format.h"
#include "sync/SyncWire.h"

#include <QStringDecoder>

#include <optional>

#include <array>
#include <functional>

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

// Deletes the rows of `table` that `match` accepts, whatever filter is on.
void deleteRows(db::MemTable& table, const std::function<bool(int storedRow)>& match)
{
    const bool wasFiltered = table.filtered();
    table.setFiltered(false);
    for (int i = table.recordCount() - 1; i >= 0; --i) {
        if (!match(table.storedRow(i)))
            continue;
        table.moveTo(i);
        table.deleteRecord();
    }
    table.setFiltered(wasFiltered);
}

} // namespace

void checkInit(const QStringList& fields)
{
    if (fields.size() < 4)
        throw WireError(QStringLiteral("INIT lacks fields"));
    const int n = readIntField(fields[3]);
    if (n < 0 || fields.size() != qsizetype(n) + 4)
        throw WireError(QStringLiteral("INIT announces %1 projects and holds %2").arg(n).arg(fields.size() - 4));
    for (int k = 0; k < n; ++k) {
        const QStringList v = recordValues(fields[4 + k]);
        readInt(v, 1);
        readText(v, 4);
        readInt(v, 5);
    }
}

QString newProjectRowName()
{
    return QStringLiteral("[новый проект]");
}

SyncHandler::SyncHandler(DmMemTables& tables, SyncOutput& out) : t_(tables), out_(out) {}

void SyncHandler::reset()
{
    conns_.clear();
    askQueue_.clear();
    asking_ = -1;
    exchange_ = Exchange();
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
    conns_.insert(conn, c);
}

void SyncHandler::disconnected(int conn)
{
    if (!conns_.contains(conn))
        return;
    conns_.remove(conn);
    std::erase(askQueue_, conn);
    if (exchange_.active && exchange_.conn == conn) {
        endExchange();
        out_.progressReset();
    }
    forgetClient(conn);
}

bool SyncHandler::isAccepted(int conn) const
{
    auto it = conns_.constFind(conn);
    return it != conns_.constEnd() && it->state == State::Accepted;
}

void SyncHandler::lineReceived(int conn, const QByteArray& line)
{
    auto it = conns_.find(conn);
    if (it == conns_.end())
        return;
    if (std::optional<DataJob> job = dataJob(conn, line)) {
        dataParsed(conn, *job, parseDataLine(line, *job));
        return;
    }
    // Invalid UTF-8 is refused rather than read with replacement characters.
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = dec.decode(line);
    const std::optional<QStringList> fields = dec.hasError() ? std::nullopt : splitFields(text);
    if (!fields || fields->isEmpty()) {
        out_.log(QStringLiteral("Client: %1: malformed message").arg(conn));
        if (it->state != State::Accepted)
            out_.closeConnection(conn);
        else if (exchange_.active && exchange_.conn == conn)
            fail(QStringLiteral("The message is not valid text or holds an unclosed quote"));
        return;
    }
    const QString& cmd = fields->front();
    out_.log(QStringLiteral("Client: %1: %2").arg(conn).arg(cmd));
    if (it->state != State::Accepted) {
        // Before the user allowed the client, only its first INIT is heard.
        if (it->state == State::Connected && cmd == QLatin1String("INIT")) {
            try {
                checkInit(*fields);
            } catch (const WireError& e) {
                out_.log(QStringLiteral("Client: %1: %2").arg(conn).arg(e.message()));
                out_.closeConnection(conn);
                return;
            }
            it->state = State::Asking;
            it->pendingInit = *fields;
            askQueue_.push_back(conn);
            askNext();
            return;
        }
        out_.log(QStringLiteral("Client: %1: not accepted, connection closed").arg(conn));
        out_.closeConnection(conn);
        return;
    }
    if (cmd == QLatin1String("INIT"))
        handleInit(conn, *fields);
    else if (isDataCommand(cmd))
        out_.log(QStringLiteral("Client: %1: %2 without a request, ignored").arg(conn).arg(cmd));
    else if (cmd == QLatin1String("DONE_LOAD"))
        handleDoneLoad(*fields);
}

void SyncHandler::askNext()
{
    while (asking_ < 0 && !askQueue_.empty()) {
        const int conn = askQueue_.front();
        askQueue_.pop_front();
        auto it = conns_.constFind(conn);
        if (it == conns_.constEnd() || it->state != State::Asking)
            continue;
        asking_ = conn;
        out_.askAccept(conn, shownClientName(it->pendingInit.value(2)), it->address);
    }
}

void SyncHandler::acceptAnswer(int conn, bool yes)
{
    if (asking_ == conn)
        asking_ = -1;
    // The connection may have gone while the question was open.
    auto it = conns_.find(conn);
    if (it != conns_.end() && it->state == State::Asking) {
        const QStringList init = it->pendingInit;
        it->pendingInit.clear();
        if (yes) {
            it->state = State::Accepted;
            identify(conn, init);
        } else {
            it->state = State::Connected;
            out_.log(QStringLiteral("Client: %1: refused, connection closed").arg(conn));
            out_.closeConnection(conn);
        }
    }
    askNext();
}

void SyncHandler::handleInit(int conn, const QStringList& fields)
{
    try {
        checkInit(fields);
    } catch (const WireError& e) {
        out_.receiveError(e.message());
        return;
    }
    identify(conn, fields);
}

void SyncHandler::identify(int conn, const QStringList& fields)
{
    db::MemTable& c = t_.dxClient;
    db::MemTable& p = t_.dxClientProj;
    const QString clientNo = fields[1];
    const QString name = fields[2];
    c.post();
    int clientId = 0;
    const bool wasFiltered = c.filtered();
    c.setFiltered(false);
    if (c.locate(QStringLiteral("CLIENT_NO"), clientNo)) {
        clientId = c.fieldByName(QStringLiteral("CLIENT_ID")).asInteger();
        c.fieldByName(QStringLiteral("SOCKET_HANDLE")).setValue(conn);
        c.fieldByName(QStringLiteral("CLIENT_NAME")).setValue(name);
    } else {
        clientId = newNumber("dxClient", "CLIENT_ID");
        c.appendRecord({clientId, conn, name, QVariant(), clientNo});
    }
    c.setFiltered(wasFiltered);
    const bool projFiltered = p.filtered();
    p.setFiltered(false);
    p.appendRecord({newNumber("dxClientProj", "REC_ID"), clientId, 0, newProjectRowName(),
                    QStringLiteral("RU"), 0, QVariant()});
    const int n = readIntField(fields[3]);
    for (int k = 0; k < n; ++k) {
        const QStringList v = recordValues(fields[4 + k]);
        p.appendRecord({newNumber("dxClientProj", "REC_ID"), clientId, readInt(v, 1), readText(v, 2), readText(v, 4),
                        readInt(v, 5), readText(v, 3)});
    }
    p.setFiltered(projFiltered);
    out_.send(conn, infoReply(clientNo));
    out_.clientIdentified(clientId);
}

int SyncHandler::newNumber(const char* table, const char* field) const
{
    const db::MemTable& t = QLatin1String(table) == QLatin1String("dxClient") ? t_.dxClient : t_.dxClientProj;
    const int col = t.fieldIndex(QLatin1String(field));
    int max = 0;
    for (int r = 0; r < t.storedRowCount(); ++r)
        max = std::max(max, t.valueAt(r, col).toInt());
    return max + 1;
}

void SyncHandler::forgetClient(int conn)
{
    db::MemTable& c = t_.dxClient;
    if (!c.active())
        return;
    const int handleCol = c.fieldIndex(QStringLiteral("SOCKET_HANDLE"));
    const int idCol = c.fieldIndex(QStringLiteral("CLIENT_ID"));
    QList<int> ids;
    for (int r = 0; r < c.storedRowCount(); ++r)
        if (c.valueAt(r, handleCol).toInt() == conn)
            ids.append(c.valueAt(r, idCol).toInt());
    if (ids.isEmpty())
        return;
    deleteRows(c, [&](int r) { return c.valueAt(r, handleCol).toInt() == conn; });
    db::MemTable& p = t_.dxClientProj;
    const int pCol = p.fieldIndex(QStringLiteral("CLIENT_ID"));
    deleteRows(p, [&](int r) { return ids.contains(p.valueAt(r, pCol).toInt()); });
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

ParsedData parseDataLine(const QByteArray& line, const DataJob& job)
{
    ParsedData out;
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = dec.decode(line);
    const std::optional<QStringList> split = dec.hasError() ? std::nullopt : splitFields(text);
    if (!split || split->isEmpty()) {
        out.error = QStringLiteral("The message is not valid text or holds an unclosed quote");
        return out;
    }
    const QStringList& fields = *split;
    const QString& cmd = fields.front();
    try {
        if (cmd != job.command || fields.value(1) != job.clientNo) {
            out.unexpected = true;
            return out;
        }
        if (fields.size() < 3)
            throw WireError(QStringLiteral("%1 lacks its record count").arg(cmd));
        const int n = readIntField(fields[2]);
        if (n < 0 || fields.size() != qsizetype(n) + 3)
            throw WireError(QStringLiteral("%1 announces %2 records and holds %3").arg(cmd).arg(n).arg(fields.size() - 3));
        if (job.step == 0 && n != 1) {
            out.unexpected = true;
            return out;
        }
        job.total->store(n);
        const int columns = int(job.fields.size());
        out.rows.reset(columns);
        for (int k = 0; k < n; ++k) {
            const QVariantList values = kRowFns[size_t(job.step)](recordValues(fields[3 + k]));
            const int row = out.rows.appendRow();
            for (int c = 0; c < columns && c < values.size(); ++c)
                out.rows.setValue(row, c, db::MemTable::coerceValue(job.fields[size_t(c)], values[c]));
            if ((k & 1023) == 0)
                job.done->store(k);
        }
        job.done->store(n);
        if (job.step == 0 && out.rows.value(0, 0).toInt() != job.projectId)
            out.unexpected = true;
    } catch (const WireError& e) {
        out.error = e.message();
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
    auto it = conns_.constFind(conn);
    return it != conns_.constEnd() && it->state != State::Connected;
}

std::optional<DataJob> SyncHandler::dataJob(int conn, const QByteArray& line) const
{
    if (!exchange_.active || exchange_.conn != conn || !isAccepted(conn))
        return std::nullopt;
    // The command is the first field: a data command goes to the reader,
    // anything else is handled as a line.
    qsizetype at = 0;
    while (at < line.size() && (line[at] == ' ' || line[at] == '|' || line[at] == '\r' || line[at] == '\n'))
        ++at;
    qsizetype end = at;
    while (end < line.size() && end - at < 16 && line[end] != '|' && line[end] != '\r' && line[end] != '\n')
        ++end;
    if (!isDataCommand(QString::fromLatin1(line.mid(at, end - at))))
        return std::nullopt;
    DataJob job;
    job.step = exchange_.step;
    job.command = QString::fromLatin1(kDataOrder[size_t(exchange_.step)]);
    job.clientNo = exchange_.clientNo;
    job.projectId = exchange_.projectId;
    const db::MemTable& t = tableFor(t_, exchange_.step);
    for (int c = 0; c < t.fieldCount(); ++c)
        if (!t.fieldDef(c).calculated)
            job.fields.push_back(t.fieldDef(c));
    return job;
}

void SyncHandler::dataParsed(int conn, const DataJob& job, ParsedData result)
{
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
    if (!out_.importProject())
        return;
    // The connection may have closed during the import.
    if (conns_.contains(conn))
        out_.send(conn, doneReply(QStringLiteral("DONE_LOAD"), clientNo, projectId));
    out_.info(QStringLiteral("Проект успешно загружен"));
}

void SyncHandler::handleDoneLoad(const QStringList& fields)
{
    db::MemTable& c = t_.dxClient;
    c.post();
    QString name;
    const int noCol = c.fieldIndex(QStringLiteral("CLIENT_NO"));
    for (int r = 0; r < c.storedRowCount(); ++r)
        if (c.valueAt(r, noCol).toString() == fields.value(1))
            name = c.valueAt(r, c.fieldIndex(QStringLiteral("CLIENT_NAME"))).toString();
    out_.info(QStringLiteral("На клиенте %1 проект успешно загружен").arg(name));
}

} // namespace kl::sync
