#include "exchange/export/GedcomWorkers.h"

#include "platform/db/Connection.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace kl::exchange::gedcomout {

int gedcomWorkerCount(int threads, int count)
{
    const int wanted = threads > 0 ? threads : std::min(8, QThread::idealThreadCount());
    return std::max(1, std::min(wanted, count));
}

void runGedcomTasks(db::Connection& calling, int threads, int count, const MakeGedcomTaskRunner& make,
                    const std::function<void()>& between)
{
    if (count <= 0)
        return;
    const int workers = gedcomWorkerCount(threads, count);
    if (workers <= 1 || threads == 1) {
        const GedcomTaskRunner run = make(calling);
        for (int t = 0; t < count; ++t) {
            run(t);
            between();
        }
        return;
    }

    std::atomic<int> next{0};
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable ended;
    int endedTasks = 0;
    int running = workers;
    std::exception_ptr failure;
    const QString path = calling.path();
    std::vector<std::thread> pool;
    pool.reserve(static_cast<size_t>(workers));
    for (int i = 0; i < workers; ++i)
        pool.emplace_back([&] {
            try {
                db::Connection connection;
                connection.open(path, db::Connection::Mode::ReadOnly, db::Connection::Journal::Keep,
                                db::Connection::Threads::OneThread);
                const GedcomTaskRunner run = make(connection);
                for (int t = next++; t < count && !stop; t = next++) {
                    run(t);
                    const std::lock_guard<std::mutex> lock(mutex);
                    ++endedTasks;
                    ended.notify_all();
                }
            } catch (...) {
                const std::lock_guard<std::mutex> lock(mutex);
                if (!failure)
                    failure = std::current_exception();
                stop = true;
            }
            const std::lock_guard<std::mutex> lock(mutex);
            --running;
            ended.notify_all();
        });
    // The calling thread takes the tasks' results as they come.
    int seen = 0;
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (running > 0) {
            ended.wait_for(lock, std::chrono::milliseconds(50), [&] { return endedTasks > seen || running == 0; });
            seen = endedTasks;
            lock.unlock();
            try {
                if (!stop)
                    between();
            } catch (...) {
                lock.lock();
                if (!failure)
                    failure = std::current_exception();
                stop = true;
                continue;
            }
            lock.lock();
        }
    }
    for (std::thread& t : pool)
        t.join();
    if (failure)
        std::rethrow_exception(failure);
    between();
}

} // namespace kl::exchange::gedcomout
