#include "exchange/export/ExportGedzip.h"

#include "exchange/export/ExportGedcom.h"
#include "platform/core/Error.h"
#include "platform/zip/ZipArchive.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace kl::exchange {

bool isGedzipTarget(const QString& target)
{
    return QFileInfo(target.trimmed()).suffix().compare(QLatin1String("gdz"), Qt::CaseInsensitive) == 0;
}

void ExportGedzip(db::Connection& connection, const ExportOptions& options)
{
    // The package's files are written into a scratch folder beside the
    // target (the same disk, which the package must fit on anyway).
    const QFileInfo target(options.target.trimmed());
    QTemporaryDir work(target.absoluteDir().filePath(QStringLiteral(".gdz-XXXXXX")));
    if (!work.isValid())
        throw Error(QStringLiteral("The file %1 cannot be written: %2").arg(options.target, work.errorString()));
    ExportOptions inner = options;
    inner.target = work.filePath(QStringLiteral("gedcom.ged"));
    inner.clearMediaFolder = true; // the scratch folder's own
    // A package's gedcom.ged is a 7.0 file, whichever version was chosen
    // for a file of its own.
    inner.gedcom7 = true;
    // The GEDCOM file is most of the work, the packing the rest.
    const ExportProgress progress = options.progress;
    if (progress)
        inner.progress = [progress](qint64 done, qint64 total) { progress(done, total * 2); };
    ExportGedcom(connection, inner);
    std::vector<zip::Entry> entries{{QStringLiteral("gedcom.ged"), inner.target}};
    const QString media = gedcomMediaFolder(inner.target);
    if (QFileInfo(media).isDir())
        for (zip::Entry& e : zip::folderEntries(media, QFileInfo(media).fileName() + QLatin1Char('/')))
            entries.push_back(std::move(e));
    zip::createZip(target.absoluteFilePath(), entries, [progress](qint64 done, qint64 total) {
        if (progress && total > 0)
            progress(total + done, total * 2);
        return true;
    });
}

} // namespace kl::exchange
