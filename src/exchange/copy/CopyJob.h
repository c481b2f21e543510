#pragma once

#include "exchange/copy/CopyEngine.h"

#include <QList>
#include <QString>

#include <atomic>
#include <functional>

namespace kl::copy {

// One project whose rows go into the target.
struct JobSource {
    int projId = 0;
    QString name;
    QString file;
    // Its documents folder; "" takes the master's DOC_PATH of projId.
    QString docFolder;
};

// A copy or merge run, read before it starts: it runs on a worker thread with
// connections of its own, opened there.
struct JobOptions {
    QString masterPath;  // the master database (LANG rows for the upgrades)
    QString templateDir; // the language templates
    QString targetFile;
    QString docFolder;
    bool newTarget = false; // the target was just made: its indexes are built once at the end
    QList<JobSource> sources;
    Variant variant = Variant::Copy;
    Mode mode = Mode::AllPersons;
    QSet<qint64> lines;
    QSet<qint64> persons;
    const std::atomic<bool>* cancel = nullptr;
    Progress::Report progress; // on the worker's thread, throttled
    // Test hook; "saved" right after the target's commit, "committed" once that is noted.
    std::function<void(const QString& step)> atStep;
    std::function<void(qint64 keys)> began; // on the worker's thread, the target's workKeys once its transaction began
    std::function<void()> committed; // on the worker's thread, right after the target's commit
    // An existing target's work mark (writeWorkMark): written in the
    // target's transaction, removed once `committed` has noted the commit.
    QString workMark;
};

struct JobResult {
    bool ok = false;
    bool cancelled = false;
    QString error;      // the failure's message
    QString stackTrace; // and where it was raised, for the error report
    QList<Problem> problems;
    int persons = 0; // persons in the target after success
};

// Upgrades the target and each source, counts, and copies every source into
// the target in one transaction of the target: it commits whole or leaves the
// target as it was (copied document files removed again). A source that is
// the target file itself (after resolving links) is refused before anything
// is opened.
JobResult runCopyJob(const JobOptions& options);

// Why a project file cannot take part ("" when it can): the open command's
// messages naming the file.
QString refuseProjectFile(const QString& file);

// Whether two paths name the same file (the same file system entry after
// resolving links; a missing file is compared by its absolute path).
bool sameProjectFile(const QString& a, const QString& b);

// The problems as lines for the report: table, source key, reason.
QString problemText(const QList<Problem>& problems);

} // namespace kl::copy
