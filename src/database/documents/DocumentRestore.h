#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kl {

namespace db {
class Connection;
}

// Whether a stored DOC.FILE_EXT (no dot, any case) is a picture the document
// editor shows and marks: PNG, BMP, TIF, JPG or JPEG (as IsImageExt).
bool isPictureExt(const QString& ext);

// The back-side picture of a document beside the document's copy
// `docCopyPath`: "<base>_back<ext>" (ext of `chosen`), or
// "<base>_back(Copy k)<ext>" when taken; nothing there is overwritten.
//
// `chosen` is the back-side file the user picked (empty: none), `stored` the
// FILE_PATH_BACK on record (empty for a new document). When they differ, the
// stored file is deleted after the outermost commit (only where
// isDocumentsFolderPath allows) and the chosen one is copied (removed again when the transaction
// rolls back). Returns the new FILE_PATH_BACK ("" without a back side).
QString storeBackSide(db::Connection& project, const QString& folder, const QString& docCopyPath, const QString& chosen,
                      const QString& stored);

// The outcome of restoring a picture whose file has gone.
struct RestoredPicture {
    QString path;        // the new FILE_PATH
    QByteArray jpeg;     // the bytes written there (the thumbnail's)
};

// Writes the stored thumbnail of a picture document whose file `filePath` is
// missing as "<base>.jpg" in the same folder ("<base>(Copy k).jpg" when that
// name is taken), then records it: FILE_EXT "JPG", the new FILE_PATH and
// FILE_SIZE, ROTATE 0 (the thumbnail is upright already) and every marked
// area of the document switched off (its rectangle kept). Runs in a
// transaction of its own; a failure removes the written file and raises.
// Nothing is written (none returned) when the document has no thumbnail or
// when isDocumentsFolderPath refuses `filePath` (another folder, "..", a link).
std::optional<RestoredPicture> restoreMissingPicture(db::Connection& project, int docId, const QString& filePath,
                                                     const QString& docFolder);

} // namespace kl
