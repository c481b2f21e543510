#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace kl {

class TfmMain;

// Adds files to the open project's documents (the main window's
// AddDocumentFiles, with its progress dialog) in one transaction with the
// caller's link rows: Cancel stops before the next file and keeps those done;
// an error rolls everything back (the copies of this call included) and is
// reported once. Returns the new DOC_IDs in file order (empty after an error).
QList<int> addDocumentFilesWithLinks(TfmMain& main, const QStringList& files, int albumId,
                                     const std::function<void(int docId)>& link);

} // namespace kl
