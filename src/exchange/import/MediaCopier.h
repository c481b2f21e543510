#pragma once

#include "exchange/import/ImportPart.h"
#include "exchange/import/MediaFiles.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <utility>

namespace kl::gedcom {

class RecordKeys;

// The documents of the import: files found, copied or fetched within the
// run's budget, their document rows and pictures, and a person's portrait.
class MediaCopier : public ImportPart {
public:
    MediaCopier(ImportRunState& run, const RecordKeys& keys) : ImportPart(run), keys_(keys) {}

    using Copy = CopiedFile;
    // The file a reference names, or empty. A reference that leads outside
    // the allowed folders (absolute, "..", a link, another scheme) is listed
    // and sets `refused`.
    QString resolveFile(const QString& reference, int line, bool* refused = nullptr);
    // One copy per source file and run, within the run's byte budget.
    Copy copyToDocuments(const QString& source);
    // A DOC row for a copy; without one, `reference` (a refused reference)
    // stands as its file name, or else the file name that `missing` (a file
    // not found) ends in, with its extension (or `form`).
    qint64 insertDoc(const Copy& copy, const QString& title, const QString& notes, const QString& reference = {},
                     const QString& missing = {}, const QString& form = {}, const QString& changed = {});
    qint64 mediaLink(const TMultimediaLink& link, bool reuse, bool defaultTitle, int line, QString* file);
    void setThumbnail(const QString& file, qint64 docId, int line);
    // A document that got no file keeps its lines as the file wrote them.
    void keepWithoutFile(int held, qint64 docId) { keepDocumentWithoutFile(held, docId); }
    // The person's documents and portrait.
    void writePersonMedia(const TIndi& indi, qint64 persId);

private:
    void setPortrait(const QString& file, qint64 persId, const QString& area, int line);

    const RecordKeys& keys_;
    QHash<QString, std::pair<qint64, QString>> docBySource_; // person media copied once
    QHash<QString, Copy> copyBySource_;     // by the source's canonical path
    MediaContentCache mediaContent_;        // what each named file holds, examined once
    QHash<QString, QString> localByFinal_;  // a copy's scratch path by its documents path
    QSet<QString> reservedNames_;           // lower-cased names this run gave
    qint64 copiedBytes_ = 0;
    bool copyCapReached_ = false;
};

} // namespace kl::gedcom
