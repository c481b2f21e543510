#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

namespace kl::charts {

// Writes the bytes to a temporary file beside the path and renames it over the
// path, so that a failed write keeps the file that was there. The chart folder
// is scratch space rebuilt at every build: no flush to the disk is awaited.
bool writeFileAtomically(const QString& path, const QByteArray& bytes);

// The chart page: each line followed by CR LF, UTF-8 with a byte order mark,
// written as above. Raises kl::Error naming the file when it cannot be written.
void writePageFile(const QString& path, const QStringList& lines);

// The page script "draggingNodesV2.min.js" in the folder, written only when
// missing or different. Raises kl::Error naming the file on failure.
void writePageScript(const QString& folder);

// The persons whose photo "images/pers_<id>.jpg" lies in the tab folder: one
// listing of the folder instead of a look-up per card.
QSet<int> personPhotoIds(const QString& tabFolder);

} // namespace kl::charts
