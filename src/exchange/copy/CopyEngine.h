#pragma once

#include "exchange/copy/CopyProgress.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace kl::db {
class Connection;
}

namespace kl::copy {

// A copy takes one project into a new one; a merge adds several into one.
enum class Variant { Copy, Merge };
// Which persons a copy takes: all, those of the ticked family lines, the ticked ones.
enum class Mode { AllPersons = 1, Lines = 2, Persons = 3 };

// A source row that could not be copied as it stood: where it was and why.
struct Problem {
    QString table;
    qint64 sourceKey = 0;
    QString reason;
};

// The run was stopped by the user.
class Cancelled : public std::exception {
public:
    const char* what() const noexcept override { return "cancelled"; }
};

struct EngineOptions {
    db::Connection* source = nullptr; // open, upgraded, inside a read transaction
    db::Connection* target = nullptr; // open, inside the run's transaction
    QString docFolder;                // receives the document files
    QString sourceDocFolder;          // the source's documents folder: files are read only from inside it
    Variant variant = Variant::Copy;
    Mode mode = Mode::AllPersons;
    QSet<qint64> lines;   // ticked family lines (Mode::Lines)
    QSet<qint64> persons; // ticked persons (Mode::Persons)
    Progress* progress = nullptr;
    const std::atomic<bool>* cancel = nullptr; // checked per row
    // Test hook, called at the start of each step with its name ("persons"...).
    std::function<void(const QString& step)> atStep;
};

// Adds the rows of one source project to the target, table by table, with
// maps from old to new keys: reference data matched where the target has
// them, persons, families and events always new. Raises on any failure (the
// caller rolls the target back); returns what could not be copied.
QList<Problem> copyProjectRows(const EngineOptions& options);

// The progress steps one source takes: its places, event types, documents,
// persons, families, children rows and events, and one per step without rows.
int progressSteps(db::Connection& source);

// The tables a source and an existing target must have to be read or written.
const QStringList& requiredTables();

} // namespace kl::copy
