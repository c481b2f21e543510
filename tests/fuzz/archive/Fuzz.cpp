// The archive reader on any bytes: listed, one entry read and the whole
// unpacked under small bounds into a scratch folder, as a received project
// archive or a GEDCOM's media archive is, and as a GEDZIP package; then what
// the program reads of a received project next: each database file unpacked
// is checked as a project file from outside is before it is opened (its
// header, its size, the tables a project holds, SQLite's own check).
#include "exchange/import/GedzipPackage.h"
#include "platform/core/Error.h"
#include "platform/db/FileCheck.h"
#include "platform/zip/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir scratch;
    const QString archive = scratch.filePath(QStringLiteral("in.zip"));
    const QString folder = scratch.filePath(QStringLiteral("out"));
    {
        QFile file(archive);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    try {
        const std::vector<kl::zip::EntryInfo> entries = kl::zip::listEntries(archive);
        if (!entries.empty() && !entries.front().isDir)
            kl::zip::readEntry(archive, entries.front().name, qint64(1) << 20);
    } catch (const kl::Error&) {
    }
    kl::zip::ExtractLimits limits;
    limits.maxTotalBytes = qint64(8) << 20;
    limits.keepFreeBytes = 0;
    limits.maxEntries = 200;
    try {
        for (const QString& name : kl::zip::extractAll(archive, folder, {}, limits))
            if (name.endsWith(QLatin1String(".kldb"), Qt::CaseInsensitive))
                kl::db::checkDatabaseFile(QDir(folder).filePath(name),
                                          {QStringLiteral("CONFIG"), QStringLiteral("PERS"), QStringLiteral("DOC")}, false,
                                          2000, kl::db::Depth::Whole);
    } catch (const kl::Error&) {
    }
    QDir(folder).removeRecursively();
    try {
        kl::gedcom::unpackGedzip(archive, folder, limits);
    } catch (const kl::Error&) {
    }
    QDir(folder).removeRecursively();
    return 0;
}
