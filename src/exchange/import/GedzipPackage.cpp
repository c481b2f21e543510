#include "exchange/import/GedzipPackage.h"

#include "common/strings/UIStrings.h"
#include "exchange/import/GedcomReader.h"
#include "exchange/import/WriterOptions.h"
#include "platform/db/SideFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <limits>

namespace kl::gedcom {

bool isZipFile(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(4);
    // A local file header, or the end record of an archive with no entries.
    return head == QByteArrayLiteral("PK\x03\x04") || head == QByteArrayLiteral("PK\x05\x06");
}

zip::ExtractLimits receivedArchiveLimits(const QString& archive, zip::ExtractLimits limits)
{
    const qint64 packed = std::max<qint64>(0, QFileInfo(archive).size());
    const qint64 ratio = std::max(1, limits.maxRatio);
    // Overflow is out of reach: an archive of 2^63 / ratio bytes is none.
    const qint64 whole = packed > (std::numeric_limits<qint64>::max() - limits.ratioFromBytes) / ratio
        ? std::numeric_limits<qint64>::max()
        : packed * ratio + limits.ratioFromBytes;
    limits.maxTotalBytes = std::min(limits.maxTotalBytes, whole);
    return limits;
}

QStringList extractReceived(const QString& archive, const QString& folder, const zip::ExtractLimits& limits,
                            const std::atomic_bool* cancel)
{
    const auto cancelled = [cancel] { return cancel && cancel->load(); };
    if (cancelled())
        throw Cancelled(QStringLiteral("Cancelled"));
    try {
        return zip::extractAll(archive, folder, [&](qint64, qint64) { return !cancelled(); },
                               receivedArchiveLimits(archive, limits));
    } catch (const Error&) {
        if (cancelled())
            throw Cancelled(QStringLiteral("Cancelled"));
        throw;
    }
}

QString unpackGedzip(const QString& package, const QString& folder, zip::ExtractLimits limits,
                     const std::atomic_bool* cancel)
{
    const QString gedcomName = QString::fromLatin1(kGedzipGedcomName);
    bool hasGedcom = false;
    for (const zip::EntryInfo& e : zip::listEntries(package))
        hasGedcom = hasGedcom || (!e.isDir && e.name == gedcomName);
    if (!hasGedcom)
        throw NotGedcom(GetUIString(sImportNotGedcom));
    // Nothing is unpacked under a database's or a side file's name: SQLite
    // would take such a file for the journal of a database beside it.
    auto allowed = limits.allowEntry;
    limits.allowEntry = [allowed](const QString& name) {
        return !db::isDatabaseFileName(name.section(QLatin1Char('/'), -1)) && (!allowed || allowed(name));
    };
    extractReceived(package, folder, limits, cancel);
    const QString gedcom = QDir(folder).filePath(gedcomName);
    // The archive changed between the listing and the unpacking.
    if (!QFileInfo(gedcom).isFile())
        throw NotGedcom(GetUIString(sImportNotGedcom));
    return gedcom;
}

} // namespace kl::gedcom
