// The synchronisation server's whole read path on any bytes a peer on the
// network may send: cut into lines by the framer (in pieces of the sizes the
// input's first bytes give), each line handed to the handler as the server
// hands it (an INIT or data message read away from the window, anything else
// as a line), for a client the user accepted and for one still asked about;
// an exchange is under way, so that the data messages are read too.
#include "database/DmMemTables.h"
#include "sync/SyncHandler.h"
#include "sync/SyncWire.h"

#include <cstddef>
#include <cstdint>

namespace {

class QuietOutput : public kl::sync::SyncOutput {
public:
    void send(int, const QByteArray&) override {}
    void closeConnection(int) override {}
    void showQuestions(const std::vector<kl::sync::ClientQuestion>& waiting) override { asked = waiting; }
    void log(const QString&) override {}
    void progressStep() override {}
    void progressReset() override {}
    void receiveError(const QString&) override {}
    void info(const QString&) override {}
    bool importProject(const QString&) override { return false; }
    std::vector<kl::sync::ClientQuestion> asked;
};

// One line as the server treats it.
void handle(kl::sync::SyncHandler& handler, int conn, const QByteArray& line)
{
    if (std::optional<kl::sync::DataJob> job = handler.dataJob(conn, line)) {
        kl::sync::ParsedData parsed = kl::sync::parseDataLine(line, *job);
        handler.dataParsed(conn, *job, std::move(parsed));
        return;
    }
    handler.lineReceived(conn, line);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    // The first byte: the size of the pieces the bytes arrive in.
    const std::size_t piece = 1 + data[0] % 64 * 64;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));

    kl::DmMemTables tables;
    QuietOutput out;
    kl::sync::SyncHandler handler(tables, out);
    // Connection 1 comes from a phone the user accepts; connection 2 from a
    // stranger still waiting for an answer.
    handler.connected(1, QStringLiteral("192.0.2.1"));
    handler.connected(2, QStringLiteral("192.0.2.2"));
    handle(handler, 1, QByteArrayLiteral("INIT|C1|Tel|1|5#Fam#n#RU#10#"));
    for (const kl::sync::ClientQuestion& q : out.asked)
        handler.acceptAnswer(q.id, true);
    handler.startReceive(1, 5);

    kl::sync::LineFramer framer[2];
    for (qsizetype at = 0; at < bytes.size(); at += qsizetype(piece)) {
        // Alternate pieces go to the accepted phone and to the stranger.
        const int conn = int(at / qsizetype(piece)) % 2 + 1;
        kl::sync::LineFramer& f = framer[conn - 1];
        if (!f.append(bytes.mid(at, qsizetype(piece)), conn == 1 ? kl::sync::kMaxLineBytes : kl::sync::kMaxInitLineBytes)) {
            handler.disconnected(conn);
            continue;
        }
        while (std::optional<QByteArray> line = f.takeLine())
            handle(handler, conn, *line);
    }
    handler.disconnected(1);
    handler.disconnected(2);
    return 0;
}
