#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace kl {

// Adds files to the open project's documents in one transaction with the
// caller's link rows: a progress dialog shows past a second, Cancel stops
// before the next file and keeps those done; an error rolls everything back
// (the copies of this call included) and is reported once. Returns the new
// DOC_IDs in file order (empty after an error).
QList<int> addDocumentFilesWithLinks(QWidget* parent, const QStringList& files, int albumId,
                                     const std::function<void(int docId)>& link);

} // namespace kl
