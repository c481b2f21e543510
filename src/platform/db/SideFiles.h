#pragma once

#include "platform/core/Error.h"

#include <QString>
#include <QStringList>

namespace kl::db {

// SQLite treats the files it finds beside a database as instructions: a hot
// rollback journal is played back into the file (and the "super-journal" it
// names is deleted), a write-ahead log is replayed. These helpers tell which
// of them lie beside a file and whether this program can have left them.

// The suffixes of those side files: "-journal", "-wal", "-shm".
const QStringList& sideFileSuffixes();

// Whether `fileName` (a name or a path) ends in one of the suffixes, without
// regard to case: such a name is another database's side file.
bool isSideFileName(const QString& fileName);

// Whether a file of this name (or path) would be taken for a database or for
// a database's side file wherever it is written: it ends, without regard to
// case and to trailing dots and blanks (which Windows drops), in a side
// file's suffix or in a database extension (".kldb", ".db", ".sqlite"...).
// Nothing the program copies under a name of others' choosing may so end.
bool isDatabaseFileName(const QString& fileName);

// The side files that lie beside `path` now (links and folders included).
QStringList sideFilesOf(const QString& path);

// The first side file beside `path` this program never writes, or "" when
// there is none. The program keeps its projects in write-ahead-log mode and
// writes a rollback journal only for a file in rollback mode, never for two
// files in one transaction. So a journal naming a super-journal, a journal
// beside a file in log mode, a log or its index ("-shm") beside a file in
// rollback mode, and any side file that is a link, a hard link or no regular
// file came from elsewhere; SQLite would act on them (or write into them) at
// the next open. A log beside a
// file in log mode, or a plain journal beside one in rollback mode, is what a
// crash of the program leaves, and is played back as usual.
QString foreignSideFile(const QString& path);

// Raised by an open that finds a foreign side file beside its file; the
// message names that side file, which is left as it is.
class ForeignSideFile : public Error {
public:
    using Error::Error;
};

} // namespace kl::db
