#pragma once

#include "database/datasets/CalcLookups.h"

#include <QHash>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace kl::db {
class Connection;
}

namespace kl::site {

class Rows;
class SiteBuild;

// What the writer of one stage's record pages reads through on its thread:
// a connection to the project of its own (the build's own on the calling
// thread), the lookups made on it, and the build's progress.
class PageThread {
public:
    PageThread(SiteBuild& build, db::Connection& project, bool callingThread, std::atomic<int>& done,
               const std::atomic<bool>& stop);
    ~PageThread();

    SiteBuild& build;
    db::Connection& project;
    datasets::CalcLookups lookups;

    // The record's name in the build's status (on the calling thread only:
    // a worker's pages are counted by the calling thread).
    void status(const QString& text) const;
    // One page written; throws Cancelled when the build stops.
    void pageDone();
    // The name of a reference record; false when there is no such record.
    bool dictName(int dictId, const QString& sql, int id, QString& name);

private:
    bool callingThread_;
    std::atomic<int>& done_;
    const std::atomic<bool>& stop_;
    QHash<int, std::shared_ptr<Rows>> dictNames_;
};

// The pages of one stage's records, written in chunks of consecutive keys.
class ChunkWriter {
public:
    virtual ~ChunkWriter() = default;
    // Writes the pages of the records whose keys lie from `first` to `last`
    // (in key order) and returns their rows of the stage's list page.
    virtual QString write(int first, int last) = 0;
    // The pages it wrote.
    int pages = 0;
};

// Pages that do not depend on each other are written on worker threads,
// each with its own connection to the project; the list rows come back in
// key order, so the site is the same file for file as a one-thread build.
// `threads`: 0 one per processor (at most 8), 1 the calling thread alone.
// Returns the list rows of every record; rethrows a worker's failure, and
// Cancelled when the build was cancelled.
QString writeInChunks(SiteBuild& build, const std::vector<int>& keys, int threads,
                      const std::function<std::unique_ptr<ChunkWriter>(PageThread&)>& makeWriter, int& pages);

// The keys of a stage's records in key order: the column REC_KEY of `sql`.
std::vector<int> stageKeys(db::Connection& project, const QString& sql);

} // namespace kl::site
