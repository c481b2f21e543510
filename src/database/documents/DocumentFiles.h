#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QFile;

namespace kl {

namespace db {
class Connection;
}

// The name start of an import run's scratch folder inside a documents folder
// (see RunFolder): its copies wait there until the run commits.
inline constexpr char kImportScratchPrefix[] = ".import-";
// Removes the scratch folders of import runs that died in `docPath`.
void removeDeadImportScratch(const QString& docPath);

// Where added documents go and how their thumbnails are written.
struct DocumentFolder {
    QString path;         // the project's documents folder (created when missing)
    int jpegQuality = 80; // of the thumbnails
};

// Told before each file (done = files finished so far) and once after the
// last (done = total); false stops before the next file.
using DocumentProgress = std::function<bool(int done, int total)>;

// Adds files to a project's documents: each file is copied into the documents
// folder under its own name, or "<base>(Copy k)<ext>" when another file holds
// that name (nothing there is ever overwritten; a file of the same name, size
// and content is taken as the copy), keeping the source's modification time;
// its extension is registered in FILE_EXT (lower case, type 1) when no row
// matches it in any case; one DOC row with its DOC_HIST row is written (an
// existing DOC row of a reused file is returned instead). PNG, BMP, JPG, JPEG,
// TIF and TIFF pictures get a thumbnail turned upright (IMAGE_FOTO, ROTATE)
// and, from an EXIF date, a DATES row as DATE_ID. Returns the DOC_ID of each
// file added, in list order. An album id below 1 means album 1.
//
// `progress` may stop the call between files: the files already added stay
// (their ids come back). All files of the call are one unit inside the
// connection's current transaction (a savepoint of its own): a failure - a
// file that cannot be read, a picture that does not decode, a database
// error - raises, and the rows and the copies of the call are undone. Copies
// made inside a caller's transaction are removed again when that transaction
// rolls back. No events are processed here.
QList<int> AddDocumentFiles(db::Connection& project, const DocumentFolder& folder, const QStringList& files,
                            int albumId, const DocumentProgress& progress = {});
// The same on the open project, its documents folder and the JPEG quality setting.
QList<int> AddDocumentFiles(const QStringList& files, int albumId, const DocumentProgress& progress = {});

// The name a document copied from `fileName` gets: the name itself, or,
// when a database or its side file would have it (db::isDatabaseFileName:
// "Mine.kldb-wal", "x.DB."), a name the program makes of it ("Mine.kldb-wal.bin"),
// so that no copy stands in for a project's file wherever the folder is.
QString documentSafeName(const QString& fileName);

// The copy's name for `fileName` (made safe by documentSafeName) inside `folder`: the name itself when no
// directory entry (a link included) holds it, else "<base>(Copy k)<ext>" with
// the first free k. With `reuse` and `sourcePath` given, a regular file of
// the name with `size` bytes and the same SHA-256 as `sourcePath` is taken as
// the copy: its name comes back and `reuse` is set. Without them a taken name
// is never reused (the editor's copies, the back side "<base>_back<ext>").
QString documentTargetName(const QString& folder, const QString& fileName, qint64 size, bool* reuse,
                           const QString& sourcePath = QString());

// Copies `source` into `folder` under `name`, a plain file name that must be
// free (an existing entry, a link included, is never replaced), keeping the
// source's modification time; holes of a sparse file stay holes. The copy is
// removed again when the connection's current transaction, or one enclosing
// it, rolls back (with no transaction open it stays). Returns the copy's path;
// raises "Cannot open file ..." or "Cannot create file ...".
QString copyDocumentFile(db::Connection& project, const QString& source, const QString& folder, const QString& name);
// The same from a file the caller opened (see openInsideFolder), so that what
// was checked is what is copied.
QString copyDocumentFile(db::Connection& project, QFile& source, const QString& folder, const QString& name);

// Document types (DOC_TYPE_ID) the program itself gives an extension.
inline constexpr int kAutomaticDocType = 1; // not classified yet
inline constexpr int kPhotoDocType = 2;
// The type a newly seen extension gets: photos for the picture kinds the
// program shows (PNG, BMP, JPG, JPEG, GIF, TIF, TIFF, ICO, EMF, WMF), else
// "Automatic".
int documentTypeOfExt(const QString& ext);
// Adds a FILE_EXT row of documentTypeOfExt's type for `ext` (without the dot,
// as given - new documents give it in lower case) unless a row matches it in
// any case (its type, maybe chosen by the user, stays); an empty extension
// registers nothing.
void registerFileExt(db::Connection& project, const QString& ext);

// The extension as typed, dot included ("" when the name has no dot).
QString documentExtension(const QString& fileName);
// The file name without every occurrence of its extension (exact case):
// "x.jpg.jpg" gives "x", "README" stays.
QString documentBaseName(const QString& fileName);

// 1 when the file name's extension is PNG, BMP, TIF, JPG or JPEG in any case
// (a picture the document editor shows), else 2 (TIFF included).
int IsImageExt(const QString& fileName);
// Whether an upper-cased extension gets a thumbnail when added: PNG, BMP,
// JPG, JPEG, TIF, TIFF.
bool isThumbnailExt(const QString& ext);

// A date in the pattern of the project's DATE_FORMAT (0 "dd.mm.yyyy" ...
// 8 "mm/dd/yyyy"; other values as 0), as a new document offers its EXIF date.
QString exifDateText(const QDate& date, int dateFormat);

} // namespace kl
