/*
 * Splits a stage's sorted record keys into chunks, has a writer produce the pages of each chunk,
 * and joins the returned list rows in key order. With a single thread the work runs on the build's
 * own connection. Otherwise workers draw chunk numbers from a shared counter and read through
 * connections of their own, while the calling thread polls them for progress. Finished pages are
 * counted in the shared `done`, and a halt spreads through `stop`, which pageDone() turns into a
 * Cancelled exception inside a worker.
 */
#include "site/core/PageWorkers.h"

#include "platform/db/Connection.h"
#include "site/core/SiteBuild.h"
#include "site/core/SiteFiles.h"

#include <QThread>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace kl::site {

PageThread::PageThread(SiteBuild& b, db::Connection& connection, bool callingThread, std::atomic<int>& done,
                       const std::atomic<bool>& stop)
    : build(b), project(connection), lookups(connection), callingThread_(callingThread), done_(done), stop_(stop)
{
}

PageThread::~PageThread() = default;

void PageThread::status(const QString& text) const
{
    if (callingThread_)
        build.status(text);
}

void PageThread::pageDone()
{
    if (callingThread_) {
        build.step();
        return;
    }
    ++done_;
    if (stop_)
        throw Cancelled();
}

bool PageThread::dictName(int dictId, const QString& sql, int id, QString& name)
{
    // The reference points into the hash, so the statement prepared on first use stays there.
    // Later calls with the same `dictId` reuse it and ignore their `sql`.
    std::shared_ptr<Rows>& q = dictNames_[dictId];
    if (!q)
        q = std::make_shared<Rows>(project, sql);
    q->reset().bind(1, id);
    if (!q->next())
        return false;
    name = q->str("NAME");
    return true;
}

std::vector<int> stageKeys(db::Connection& project, const QString& sql)
{
    std::vector<int> keys;
    Rows r(project, sql);
    while (r.next())
        keys.push_back(r.num("REC_KEY"));
    return keys;
}

namespace {

// Consecutive keys a worker takes at a time: small enough to share the
// work out evenly, large enough that a range query pays for itself.
constexpr int kChunk = 64;

QString joined(const std::vector<QString>& parts)
{
    qsizetype size = 0;
    for (const QString& s : parts)
        size += s.size();
    QString out;
    out.reserve(size);
    for (const QString& s : parts)
        out += s;
    return out;
}

// The failure to pass on: a worker's own before the stops it caused.
void rethrowFirst(const std::vector<std::exception_ptr>& failures)
{
    // A Cancelled is only remembered here, so a real error in a later slot still wins over it.
    std::exception_ptr cancelled;
    for (const std::exception_ptr& f : failures) {
        if (!f)
            continue;
        try {
            std::rethrow_exception(f);
        } catch (const Cancelled&) {
            cancelled = f;
        } catch (...) {
            throw;
        }
    }
    if (cancelled)
        std::rethrow_exception(cancelled);
}

} // namespace

QString writeInChunks(SiteBuild& build, const std::vector<int>& keys, int threads,
                      const std::function<std::unique_ptr<ChunkWriter>(PageThread&)>& makeWriter, int& pages)
{
    // Rounds up: 130 keys give (130 + 63) / 64 = 3 chunks, the last with 2 keys; no keys give
    // none.
    const int chunks = static_cast<int>((keys.size() + kChunk - 1) / kChunk);
    std::vector<QString> rows(static_cast<size_t>(chunks));
    // Turns a chunk number into its first and last key, both included. With 130 keys, chunk 2
    // starts at index 128 and ends at min(130, 192) - 1 = 129.
    auto range = [&keys](int chunk, int& first, int& last) {
        const size_t from = static_cast<size_t>(chunk) * kChunk;
        first = keys[from];
        last = keys[std::min(keys.size(), from + kChunk) - 1];
    };
    const int wanted = threads > 0 ? threads : std::min(8, QThread::idealThreadCount());
    const int count = std::min(wanted, chunks);
    std::atomic<int> done{0};
    std::atomic<bool> stop{false};
    pages = 0;
    if (count <= 1) {
        PageThread own(build, build.project, true, done, stop);
        const std::unique_ptr<ChunkWriter> writer = makeWriter(own);
        for (int c = 0; c < chunks; ++c) {
            int first = 0, last = 0;
            range(c, first, last);
            rows[static_cast<size_t>(c)] = writer->write(first, last);
        }
        pages = writer->pages;
        return joined(rows);
    }

    std::atomic<int> next{0};
    // Each worker writes only to its own slots of these vectors and of `rows`, all sized
    // beforehand, so they need no lock.
    std::vector<std::exception_ptr> failures(static_cast<size_t>(count));
    std::vector<int> written(static_cast<size_t>(count), 0);
    std::mutex mutex;
    std::condition_variable finishedOne;
    int finished = 0;
    std::vector<std::thread> workers;
    const QString path = build.project.path();
    for (int i = 0; i < count; ++i)
        workers.emplace_back([&, i] {
            try {
                db::Connection connection;
                connection.open(path, db::Connection::Mode::ReadOnly, db::Connection::Journal::Keep,
                                db::Connection::Threads::OneThread);
                PageThread own(build, connection, false, done, stop);
                const std::unique_ptr<ChunkWriter> writer = makeWriter(own);
                // The atomic increment gives each chunk number to one worker only.
                for (int c = next++; c < chunks && !stop; c = next++) {
                    int first = 0, last = 0;
                    range(c, first, last);
                    rows[static_cast<size_t>(c)] = writer->write(first, last);
                }
                written[static_cast<size_t>(i)] = writer->pages;
            } catch (...) {
                failures[static_cast<size_t>(i)] = std::current_exception();
                stop = true;
            }
            // Reached after a failure too; otherwise the wait below would never see all workers
            // finished.
            const std::lock_guard<std::mutex> lock(mutex);
            ++finished;
            finishedOne.notify_all();
        });
    // The calling thread reports the pages as they are written and passes a
    // cancel on; it throws nothing while the workers run.
    int reported = 0;
    auto report = [&] {
        const int now = done.load();
        if (now > reported)
            build.stepped(now - reported);
        reported = now;
    };
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (finished < count) {
            // The 50 ms limit keeps progress and cancelling alive while no worker ends. The lock
            // is dropped around the build calls so that finishing workers are not held up.
            finishedOne.wait_for(lock, std::chrono::milliseconds(50));
            lock.unlock();
            report();
            if (build.cancelRequested())
                stop = true;
            lock.lock();
        }
    }
    for (std::thread& w : workers)
        w.join();
    // Catches the pages written since the last poll.
    report();
    // Throwing is possible only after the joins, since destroying a joinable std::thread ends the
    // program.
    rethrowFirst(failures);
    // A worker that saw `stop` between two chunks left its loop without an exception, so the
    // cancel is raised here.
    if (stop)
        throw Cancelled();
    for (int w : written)
        pages += w;
    return joined(rows);
}

} // namespace kl::site
