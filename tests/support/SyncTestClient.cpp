/*
 * Drives a real TCP socket from the test's own thread: the waits run the event loop through
 * pumpUntil(), so a server living in the same thread can answer meanwhile. Received bytes go
 * through pump(), which cuts whole lines into the queue that waitLine() and pendingLines() take
 * from. receiveProject() gathers eight such lines, and answerProject() turns them, without a
 * socket, into the six messages a client would send back.
 */
#include "support/SyncTestClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QSet>
#include <QTcpSocket>

namespace kl::test {

bool pumpUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    // The condition is tested before the clock, so it gets one more look after the last round of
    // events.
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents() does not carry out deleteLater(), so deferred deletions are delivered by
        // hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

SyncTestClient::SyncTestClient() : socket_(std::make_unique<QTcpSocket>()) {}

SyncTestClient::~SyncTestClient()
{
    socket_->abort();
}

bool SyncTestClient::connectTo(quint16 port, const QString& host, const QString& from)
{
    if (!from.isEmpty() && !socket_->bind(QHostAddress(from)))
        return false;
    socket_->connectToHost(host, port);
    // Ends on a refusal as well, since a failed attempt goes back to the unconnected state; the
    // check below tells the two apart.
    pumpUntil([this] { return socket_->state() == QAbstractSocket::ConnectedState
                              || socket_->state() == QAbstractSocket::UnconnectedState; }, 60000);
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
    // Rounded up, so no more than `pieces` writes come out: 10 bytes in 3 pieces give a step of 4,
    // hence writes of 4, 4 and 2.
    const qsizetype step = std::max<qsizetype>(1, (bytes.size() + pieces - 1) / pieces);
    for (qsizetype pos = 0; pos < bytes.size(); pos += step) {
        socket_->write(bytes.mid(pos, step));
        // write() only queues the bytes; they leave while events run.
        pumpUntil([this] { return socket_->bytesToWrite() == 0; }, 120000);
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
    // all_ keeps everything for received(), while buffer_ is left with just the unfinished end
    // after the last LF.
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

namespace {

// Quotes inside the text are doubled: a"b becomes "a""b".
QString quoted(const QString& s)
{
    return QLatin1Char('"') + QString(s).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QString orZero(const QString& s)
{
    return s.isEmpty() ? QStringLiteral("0") : s;
}

std::vector<QStringList> records(const QByteArray& line)
{
    std::vector<QStringList> out;
    // The desktop's values are not quoted: they split on the separators alone.
    const QStringList f = QString::fromUtf8(line).split(QLatin1Char('|'), Qt::SkipEmptyParts);
    // Fields 0 to 2 are the header: "X|1|2|a#b|c#d|" gives the records [a, b] and [c, d], the
    // empty end after the last bar being skipped.
    for (int i = 3; i < f.size(); ++i)
        out.push_back(f[i].split(QLatin1Char('#')));
    return out;
}

} // namespace

// Needs all eight lines, as they are indexed without a check, while receiveProject() returns fewer
// after a timeout. Dates and places are gathered before the persons, because a person keeps a date
// or place id only when that id was among them; otherwise the field goes out empty.
QStringList SyncTestClient::answerProject(const QList<QByteArray>& in, const QString& clientNo, int clientProjectId,
                                          int target, const QString& desktopId,
                                          const std::function<void(QStringList&)>& editPerson)
{
    // The count is taken from the list, so it always fits the records. For client 7, records a and
    // b give "CMD|7|2|a|b|", and an empty list gives "CMD|7|0|".
    auto message = [&](const char* cmd, const QStringList& recs) -> QString {
        return QString::fromLatin1(cmd) + QLatin1Char('|') + clientNo + QLatin1Char('|') + QString::number(recs.size())
             + QLatin1Char('|') + recs.join(QLatin1Char('|')) + (recs.isEmpty() ? QString() : QStringLiteral("|"));
    };
    // Counted from 0, the project's values start at field 4, one later than the records of the
    // other messages.
    const QStringList proj = QString::fromUtf8(in[0]).section(QLatin1Char('|'), 4).split(QLatin1Char('#'));
    QStringList out;
    out << message("GET_PROJ", {QStringList{QString::number(clientProjectId), QString::number(target), desktopId, quoted(proj.value(1)),
                                            quoted(proj.value(2)), proj.value(3)}
                                    .join(QLatin1Char('#'))});
    QSet<QString> dates, places;
    QStringList d, p;
    for (int k : {4, 5})
        for (const QStringList& v : records(in[k]))
            if (!dates.contains(v.value(1))) {
                dates.insert(v.value(1));
                QStringList r{v.value(1), v.value(1)};
                for (int i = 2; i <= 11; ++i)
                    r << orZero(v.value(i));
                r << quoted(v.value(12));
                d << r.join(QLatin1Char('#'));
            }
    for (int k : {6, 7})
        for (const QStringList& v : records(in[k]))
            if (!places.contains(v.value(1))) {
                places.insert(v.value(1));
                // Value 7 goes out before value 6: the client's order differs from the desktop's
                // here.
                p << QStringList{v.value(1), v.value(1), v.value(2), orZero(v.value(3)), quoted(v.value(4)), quoted(v.value(5)),
                                 v.value(7), v.value(6), quoted(v.value(8))}
                         .join(QLatin1Char('#'));
            }
    QStringList pers, fam, child;
    // For a person "True" becomes "0" and other text "1", the reverse of the family flag further
    // down.
    auto flag = [](const QString& b, bool person) { return (b == QLatin1String("True")) == person ? QStringLiteral("0") : QStringLiteral("1"); };
    for (const QStringList& v : records(in[1])) {
        QStringList r{v.value(0), v.value(0), v.value(1), quoted(v.value(3)), quoted(v.value(4)), quoted(v.value(2)),
                            quoted(v.value(5)), flag(v.value(6), true), flag(v.value(12), true), quoted(v.value(13)),
                            dates.contains(v.value(7)) ? v.value(7) : QString(), places.contains(v.value(8)) ? v.value(8) : QString(),
                            dates.contains(v.value(9)) ? v.value(9) : QString(), places.contains(v.value(10)) ? v.value(10) : QString()};
        // The callback sees separate values, already quoted where the format wants it. A list it
        // empties is left out, which also lowers the count in the header.
        if (editPerson)
            editPerson(r);
        if (!r.isEmpty())
            pers << r.join(QLatin1Char('#'));
    }
    for (const QStringList& v : records(in[2]))
        fam << QStringList{v.value(0), v.value(0), v.value(1), v.value(2), v.value(3), v.value(4) == QLatin1String("True") ? QStringLiteral("1") : QStringLiteral("0"),
                           QString(), quoted(v.value(5))}
                   .join(QLatin1Char('#'));
    for (const QStringList& v : records(in[3]))
        child << QStringList{v.value(0), v.value(0), v.value(1), v.value(2), v.value(3), v.value(4), QString()}.join(QLatin1Char('#'));
    out << message("GET_PERS", pers) << message("GET_FAM", fam) << message("GET_CHILD", child)
        << message("GET_DATES", d) << message("GET_PLACE", p);
    return out;
}


} // namespace kl::test
