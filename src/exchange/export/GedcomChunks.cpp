// The person and family records of the GEDCOM export written in chunks of
// keys, on worker threads each with its own connection; the chunks go into
// the file in key order, so that it is the same whatever the threads.
#include "exchange/export/GedcomRun.h"

#include "exchange/export/GedcomWorkers.h"

#include <algorithm>
#include <mutex>

namespace kl::exchange::gedcomout {

GedcomRun::GedcomRun(db::Connection& c, const GedcomRun& run) : c_(c), o_(run.o_), l_(run.l_), chunks_(true)
{
    held_ = std::make_unique<GedcomHeldPlacer>(*run.held_,
                                               [this](const QString& kind, qint64 id) { return heldPointer(kind, id); });
    if (!held_->empty())
        w_.setPlacer(held_.get());
}

QString GedcomRun::heldPointer(const QString& kind, qint64 id)
{
    // A pointer names the record as this export numbers it; one to a record
    // the export leaves out goes with its line.
    char xrefKind = 0;
    if (kind == QLatin1String("INDI")) {
        const char* written = l_->written.find(id);
        if (!written)
            return {};
        xrefKind = 'I';
    } else if (kind == QLatin1String("FAM")) {
        return l_->families.find(id);
    } else if (kind == QLatin1String("SOUR")) {
        xrefKind = 'S';
    } else if (kind == QLatin1String("REPO")) {
        xrefKind = 'R';
    } else if (kind == QLatin1String("OBJE") && o_.includeMedia && l_->docs.contains(id)) {
        return l_->objects.add(id); // media: one thread
    } else if (kind == QLatin1String("VOID") && o_.gedcom7) {
        return QStringLiteral("@VOID@"); // 5.5.1 has no pointer to no one; 7.0 writes it with its phrase
    } else {
        return {};
    }
    return chunks_ ? GedcomLineWriter::slotPointer(xrefKind, id) : xrefs(xrefKind).add(id);
}

XrefMap& GedcomRun::xrefs(char kind)
{
    return kind == 'I' ? l_->persons : kind == 'S' ? l_->sources : l_->repos;
}

void GedcomRun::pointerLine(int level, const char* tag, char kind, qint64 id)
{
    if (chunks_)
        w_.slot(level, tag, kind, id, false);
    else
        w_.raw(level, {}, tag, xrefs(kind).add(id));
}

void GedcomRun::writeInChunks(const std::vector<qint64>& keys, bool persons)
{
    // Enough records that a chunk pays for its queries, few enough that
    // the threads share the work out evenly.
    constexpr size_t kChunk = 512;
    const int chunks = static_cast<int>((keys.size() + kChunk - 1) / kChunk);
    const qint64 total = static_cast<qint64>(keys.size());
    const qint64 step = std::max<qint64>(1, total / 200);
    const bool progress = persons && o_.progress;
    if (progress)
        o_.progress(0, total);

    std::mutex mutex;
    std::vector<GedcomLineWriter> lines(static_cast<size_t>(chunks));
    std::vector<char> ready(static_cast<size_t>(chunks), 0);
    const auto make = [&](db::Connection& connection) -> GedcomTaskRunner {
        std::shared_ptr<GedcomRun> writer(new GedcomRun(connection, *this));
        return [&, writer](int chunk) {
            const size_t from = static_cast<size_t>(chunk) * kChunk;
            const size_t to = std::min(keys.size(), from + kChunk);
            if (persons)
                writer->personChunk(keys[from], keys[to - 1]);
            else
                writer->familyChunk(from, to);
            writer->held_->endRecords(writer->w_);
            GedcomLineWriter written = writer->w_.takeLines();
            const std::lock_guard<std::mutex> lock(mutex);
            lines[static_cast<size_t>(chunk)] = std::move(written);
            ready[static_cast<size_t>(chunk)] = 1;
        };
    };
    // The chunks in key order, their slots numbered as they come.
    int next = 0;
    qint64 done = 0;
    const auto xref = [this](char kind, qint64 id) { return xrefs(kind).add(id); };
    const auto between = [&] {
        while (true) {
            GedcomLineWriter chunk;
            {
                const std::lock_guard<std::mutex> lock(mutex);
                if (next >= chunks || !ready[static_cast<size_t>(next)])
                    return;
                chunk = std::move(lines[static_cast<size_t>(next)]);
            }
            ++next;
            w_.append(chunk, xref);
            if (w_.buffer().size() > (1 << 20))
                flush();
            const qint64 before = done;
            done = std::min(total, static_cast<qint64>(next) * static_cast<qint64>(kChunk));
            if (progress && done < total && done / step > before / step)
                o_.progress(done, total);
        }
    };
    runGedcomTasks(c_, threads_, chunks, make, between);
    if (progress)
        o_.progress(total, total);
}

} // namespace kl::exchange::gedcomout
