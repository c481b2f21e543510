#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace kl {

namespace db {
class Connection;
}

// Where added documents go and how their thumbnails are written.
struct DocumentFolder {
    QString path;         // the project's documents folder (created when missing)
    int jpegQuality = 80; // of the thumbnails
};

// Adds files to a project's documents: each file is copied into the documents
// folder under its own name, or "<base>(Copy k)<ext>" when another file holds
// that name (nothing there is ever overwritten; a file of the same name and
// size is taken as the copy), its extension is registered in FILE_EXT, and one
// DOC row with its DOC_HIST row is written (an existing DOC row of a reused
// file is returned instead); JPEG, PNG and BMP pictures get a thumbnail
// turned upright. Returns the DOC_ID of each file in list order. An album id
// below 1 means album 1.
//
// All files of the call are one unit inside the connection's current
// transaction (a savepoint of its own): a failure raises, and the rows and the
// copies of the call are undone. Copies made inside a caller's transaction are
// removed again when that transaction rolls back.
QList<int> AddDocumentFiles(db::Connection& project, const DocumentFolder& folder, const QStringList& files,
                            int albumId);
// The same on the open project, its documents folder and the JPEG quality setting.
QList<int> AddDocumentFiles(const QStringList& files, int albumId);

// The copy's name for `fileName` inside `folder`: the name itself when free,
// else "<base>(Copy k)<ext>" with the first free k. `reuse` is set when a file
// of the name exists with `size` bytes (that file is then taken as the copy).
QString documentTargetName(const QString& folder, const QString& fileName, qint64 size, bool* reuse);

// A file name without every occurrence of its extension: "x.jpg.jpg" gives "x".
QString documentBaseName(const QString& fileName);

// Copies `source` into `folder` as a new file named `fileName`, or
// "<base>(Copy k)<ext>" when that name is taken (an existing file is never
// reused nor overwritten), keeping the source's modification time. The copy is
// removed again unless the connection's transaction commits. Returns its path.
QString copyIntoDocumentFolder(db::Connection& project, const QString& folder, const QString& source,
                               const QString& fileName);

} // namespace kl
