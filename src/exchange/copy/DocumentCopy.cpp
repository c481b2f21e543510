/*
 * Copies the document rows, the files they point to and the tables that hang on them. DOC goes
 * first, because the child tables find their documents through DocMap, which that pass fills;
 * place, battle and album keys must be mapped before this step. For each row copyFile opens the
 * source file, asks freeName for an unused name and stores the new path. A file that can't be
 * copied is noted and its path becomes null, but the row itself is still written.
 */
#include "exchange/copy/DocumentCopy.h"

#include "common/strings/UIStrings.h"
#include "database/documents/DocumentFiles.h"
#include "platform/core/Error.h"
#include "platform/core/FolderFile.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

namespace kl::copy {

void DocumentCopy::run()
{
    documents();
}

void DocumentCopy::documents()
{
    r_.step("documents", sCopyMsg6, sProcessMerge9, false);
    auto tc = r_.prepare(QStringLiteral("DOC"), QStringLiteral("DOC_ID"),
                         {{"ALBUM_ID", Ref, AlbumMap}, {"PLACE_ID", Ref, PlaceMap}, {"DATE_ID", Date}});
    if (tc) {
        const int pathCol = tc->index("FILE_PATH");
        const int backCol = tc->index("FILE_PATH_BACK");
        // The file work happens in the adjust callback, so it is done only for rows about to be
        // inserted, after their references and date are mapped.
        r_.copyRows(*tc, DocMap, true, {}, [&](std::vector<QVariant>& row, qint64 key) {
            if (pathCol >= 0)
                row[pathCol] = copyFile(row[pathCol], key);
            if (backCol >= 0)
                row[backCol] = copyFile(row[backCol], key);
        });
    }
    r_.children(QStringLiteral("DOC_HIST"), QStringLiteral("DOC_HIST_ID"), {{"DOC_ID", Ref, DocMap}}, "DOC_ID");
    r_.children(QStringLiteral("DOC_SOUR"), QStringLiteral("DOC_SOUR_ID"), r_.citationRules("DOC_ID", DocMap), "DOC_ID");
    r_.children(QStringLiteral("DOC_TXT"), QStringLiteral("DOC_TXT_ID"), {{"DOC_ID", Ref, DocMap}}, "DOC_ID");
    r_.children(QStringLiteral("BATTLE_DOC"), QStringLiteral("BATTLE_DOC_ID"),
                {{"BATTLE_ID", Ref, bookMap(3)}, {"DOC_ID", Ref, DocMap}}, "BATTLE_ID");
    r_.children(QStringLiteral("PLACE_DOC"), QStringLiteral("PLACE_DOC_ID"), {{"PLACE_ID", Ref, PlaceNew}, {"DOC_ID", Ref, DocMap}},
                "PLACE_ID");
    r_.children(QStringLiteral("PLACE_SOUR"), QStringLiteral("PLACE_SOUR_ID"), r_.citationRules("PLACE_ID", PlaceNew), "PLACE_ID");
}

QString DocumentCopy::freeName(const QString& fileName)
{
    // The folder is listed once per run; after that takenNames_ alone tells which names are used,
    // so each name handed out must be added to it.
    if (!namesRead_) {
        namesRead_ = true;
        const QDir dir(r_.o_.docFolder);
        for (const QString& n : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            takenNames_.insert(n);
    }
    QString name = documentSafeName(fileName);
    if (takenNames_.contains(name)) {
        const QString ext = documentExtension(name);
        const QString base = documentBaseName(name);
        // The lowest free number is taken: if the name and its (Copy 1) form are both taken, the
        // result is the (Copy 2) form, with the extension kept at the end.
        for (int k = 1;; ++k) {
            name = base + QStringLiteral("(Copy %1)").arg(k) + ext;
            if (!takenNames_.contains(name))
                break;
        }
    }
    takenNames_.insert(name);
    return name;
}

QVariant DocumentCopy::copyFile(const QVariant& path, qint64 key)
{
    const QString p = path.toString();
    if (p.trimmed().isEmpty())
        return {};
    const QFileInfo fi(p);
    FileRefusal why = FileRefusal::Missing;
    // A documents folder behind a link below the source file's folder leads anywhere.
    if (!sourceWayChecked_) {
        sourceWayChecked_ = true;
        sourceBehindLink_ = !r_.o_.sourceDocFolder.isEmpty()
                            && checkFolderWay(r_.o_.sourceDocFolder, QFileInfo(r_.src_.path()).absolutePath()) == FileRefusal::Link;
    }
    std::unique_ptr<QFile> in;
    // A relative path is not opened at all: in stays null and why keeps its initial Missing, so
    // the row is noted with sCopyNoFile.
    if (sourceBehindLink_)
        why = FileRefusal::Link;
    else if (fi.isAbsolute())
        in = openInsideFolder(p, r_.o_.sourceDocFolder, &why);
    if (!in) {
        r_.note(QStringLiteral("DOC"), key,
                why == FileRefusal::Link      ? sCopyFileLink
                : why == FileRefusal::Outside ? sCopyFileOutside
                                              : sCopyNoFile);
        return {};
    }
    // Without a folder of its own the target has nowhere to keep the file: a
    // relative or empty one would put it into the program's working folder.
    if (r_.o_.docFolder.trimmed().isEmpty() || !QFileInfo(r_.o_.docFolder).isAbsolute()) {
        r_.note(QStringLiteral("DOC"), key, sCopyNoDocFolder);
        return {};
    }
    QDir().mkpath(r_.o_.docFolder);
    try {
        // freeName reserves the name before the copy is tried, so after a failed copy it stays
        // taken for the rest of the run.
        return copyDocumentFile(r_.tgt_, *in, r_.o_.docFolder, freeName(fi.fileName()));
    } catch (const Error& e) {
        // Too large, no room, a documents folder that is a link: this
        // file is listed with the reason, the rest is copied.
        r_.problems_.append({QStringLiteral("DOC"), key, messageOf(e)});
        return {};
    }
}

} // namespace kl::copy
