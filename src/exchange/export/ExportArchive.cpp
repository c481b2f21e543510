#include "exchange/export/ExportArchive.h"

#include "common/utils/ValueText.h"
#include "platform/core/Error.h"

#include <QFileInfo>

namespace kl::exchange {

ArchivePlan planArchive(const ProjectFiles& files)
{
    ArchivePlan plan;
    plan.files = files;
    const QFileInfo db(files.database);
    if (!db.isFile())
        throw Error(QStringLiteral("The project database %1 was not found").arg(files.database));
    plan.databaseSize = db.size();
    plan.documents = getFolderSize(files.documents);
    return plan;
}

QString archiveMoreText(const ArchivePlan& plan)
{
    const QString text = QStringLiteral("Папок - %1\nФайлов - %2\nРазмер - %3")
                             .arg(plan.documents.folders)
                             .arg(plan.documents.files)
                             .arg(FileSizeText(plan.documents.size));
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& l : lines)
        l = l.simplified();
    return lines.join(QLatin1Char('\n'));
}

void ExportArchive(db::Connection& connection, const ArchivePlan& plan, const QString& target, const ExportProgress& progress)
{
    if (target.trimmed().isEmpty())
        throw Error(QStringLiteral("No file name was given"));
    writeProjectArchive(connection, plan.files.database, plan.files.documents, target,
                        [&progress](qint64 done, qint64 total) {
                            if (progress)
                                progress(done, total);
                            return true;
                        });
}

} // namespace kl::exchange
