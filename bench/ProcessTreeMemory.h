#pragma once
// The memory of this process and every process it started (the browser
// engine's), sampled from /proc on a thread of its own while work runs on the
// main thread. Each process counts its proportional share (Pss): pages the
// engine's processes share are counted once in all, as the system holds them.
#include <QDir>
#include <QFile>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <unistd.h>

namespace kl::bench {

class ProcessTreeMemory {
public:
    ~ProcessTreeMemory() { stop(); }

    // This process and its descendants, in megabytes, now.
    static qint64 currentMb()
    {
        QSet<qint64> tree{static_cast<qint64>(::getpid())};
        // Parents come before their children in no guaranteed order: look until nothing is added.
        QList<QPair<qint64, qint64>> parents;
        for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool number = false;
            const qint64 pid = name.toLongLong(&number);
            if (!number)
                continue;
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray text = stat.readAll();
            // "pid (name) state ppid ...": the name may hold spaces, so read after its last ")".
            const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 1)
                parents.append({pid, fields[1].toLongLong()});
        }
        for (bool grew = true; grew;) {
            grew = false;
            for (const auto& [pid, parent] : parents)
                if (tree.contains(parent) && !tree.contains(pid)) {
                    tree.insert(pid);
                    grew = true;
                }
        }
        qint64 kb = 0;
        for (qint64 pid : tree) {
            QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
            if (!rollup.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray& line : rollup.readAll().split('\n'))
                if (line.startsWith("Pss:"))
                    kb += line.mid(4).trimmed().split(' ').value(0).toLongLong();
        }
        return kb / 1024;
    }

    void start()
    {
        stop();
        peak_ = currentMb();
        running_ = true;
        thread_ = std::thread([this] {
            while (running_) {
                peak_ = std::max<qint64>(peak_, currentMb());
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    }
    // Stops sampling; the highest sample.
    qint64 stop()
    {
        if (thread_.joinable()) {
            running_ = false;
            thread_.join();
        }
        return peak_;
    }

private:
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<qint64> peak_{0};
};

} // namespace kl::bench
