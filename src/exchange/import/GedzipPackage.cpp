#include "exchange/import/GedzipPackage.h"

#include "common/strings/UIStrings.h"
#include "exchange/import/GedcomReader.h"
#include "platform/db/SideFiles.h"

#include <QDir>
#include <QFile>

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

QString unpackGedzip(const QString& package, const QString& folder, zip::ExtractLimits limits)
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
    zip::extractAll(package, folder, {}, limits);
    const QString gedcom = QDir(folder).filePath(gedcomName);
    // The archive changed between the listing and the unpacking.
    if (!QFileInfo(gedcom).isFile())
        throw NotGedcom(GetUIString(sImportNotGedcom));
    return gedcom;
}

} // namespace kl::gedcom
