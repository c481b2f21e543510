// GEDZIP packages: a ZIP holding "gedcom.ged" and the media it names by
// paths relative to it. A received package is unpacked as every received
// archive is (nothing outside the run's folder, no links, bounded); its media
// are its own. A project goes out as a package with its documents inside.
#include "HeldLinesCheck.h"
#include "ImportFixture.h"

#include "common/strings/UIStrings.h"
#include "exchange/import/GedzipPackage.h"
#include "exchange/import/MediaFiles.h"
#include "platform/zip/ZipArchive.h"
#include "support/FileBytes.h"
#include "support/Gedcom7Check.h"
#include "support/RawZip.h"
#include "support/TestPictures.h"

#include <QDirIterator>
#include <QImage>
#include <QRegularExpression>

namespace kl::test {

namespace {

// Every file and folder below `folder` (hidden ones too), relative, sorted.
QStringList entriesBelow(const QString& folder)
{
    QStringList out;
    // Leaving out FollowSymlinks means a link shows up as an entry but is not walked into. The
    // Hidden and System flags matter because the tests use this list to prove that nothing was
    // left behind, so a dot file or a dangling link must count too.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    // Sorting lets two listings be compared with ==, since QDirIterator promises no order. The
    // filter is narrow: "Imported.kldb-wal" is dropped, while "Imported.kldb-journal" stays in the
    // list.
    out.sort();
    // A database's own side files come and go with its use.
    return out.filter(QRegularExpression(QStringLiteral("^(?!.*\\.kldb-(shm|wal)$)")));
}

// Names are sorted, so tests do not depend on the order in which entries were written. Folder
// entries count as well and end in a slash, as in "gedcom.ged_files/".
QStringList entryNames(const QString& archive)
{
    QStringList out;
    for (const zip::EntryInfo& e : zip::listEntries(archive))
        out << e.name;
    out.sort();
    return out;
}

// The three media records differ on purpose: @O1@ lies in a subfolder, @O2@ at the root, and both
// are linked from @I1@. @O3@ is linked from no person and names beside.jpg, which neither the
// package nor the source folder of the tests supplies.
const QByteArray kFamily = ged("0 @I1@ INDI\n1 NAME Anna /Berg/\n1 OBJE @O1@\n1 OBJE @O2@\n"
                               "0 @O1@ OBJE\n1 FILE media/anna.jpg\n2 FORM jpg\n1 TITL Anna\n"
                               "0 @O2@ OBJE\n1 FILE letter.pdf\n2 FORM pdf\n1 TITL Letter\n"
                               "0 @O3@ OBJE\n1 FILE beside.jpg\n2 FORM jpg\n1 TITL Beside\n");
const QByteArray kPdf("%PDF-1.4\nletter\n%%EOF\n");

} // namespace

class Gedzip : public ImportFixture {};

// The package's media come with it, as its own (nothing to ask about); a
// file beside the package is no part of it and is not taken.
TEST_F(Gedzip, PackageBringsItsMediaAndNothingBesideIt)
{
    const QByteArray anna = jpegOf(Qt::red);
    const QString package = dir->file(QStringLiteral("Family.gdz"));
    writeRaw(package, {{QStringLiteral("gedcom.ged"), AE_IFREG, kFamily},
                       {QStringLiteral("media/anna.jpg"), AE_IFREG, anna},
                       {QStringLiteral("letter.pdf"), AE_IFREG, kPdf}});
    // The picture lies exactly where "beside.jpg" would lead if paths were resolved against the
    // package's own folder instead of its contents.
    ASSERT_TRUE(writeBytes(dir->file(QStringLiteral("beside.jpg")), jpegOf(Qt::blue)));
    EXPECT_EQ(gedcom::outsideMediaFiles(package, QString(), QString()), QStringList());
    // Taken after both the package and beside.jpg are written but before the import, so whatever
    // differs later was made by the import.
    QStringList expected = entriesBelow(dir->path());

    gedcom::ImportOptions o = options(package);
    const gedcom::ImportResult r = runGedcomImport(o);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    target.open(o.details.file);
    EXPECT_EQ(rows(QStringLiteral("SELECT GIVN, SURN FROM PERS")), QStringList{QStringLiteral("Anna|Berg")});
    // Looks up a document's stored path by its title. A null or invalid value becomes an empty
    // string through toString(), which is what the "Beside" check relies on.
    const auto fileOf = [&](const char* title) {
        return scalar(QStringLiteral("SELECT FILE_PATH FROM DOC WHERE DOC_NAME = ?"), {{{}, QString::fromLatin1(title)}})
            .toString();
    };
    EXPECT_EQ(readAll(fileOf("Anna")), anna);
    EXPECT_EQ(readAll(fileOf("Letter")), kPdf);
    EXPECT_TRUE(fileOf("Beside").isEmpty());
    // The package's folders are not kept: media/anna.jpg arrives as anna.jpg, directly in the
    // project's document folder.
    EXPECT_EQ(entriesBelow(o.details.folder), (QStringList{QStringLiteral("anna.jpg"), QStringLiteral("letter.pdf")}));
    // Nothing was unpacked beside the package.
    expected << QStringLiteral("Imported.kldb") << QStringLiteral("Imported_files") << QStringLiteral("Imported_files/anna.jpg")
             << QStringLiteral("Imported_files/letter.pdf");
    // The new names were appended at the end, so the list must be sorted again to match what
    // entriesBelow returns.
    expected.sort();
    EXPECT_EQ(entriesBelow(dir->path()), expected);
}

// A hostile or broken package is refused whole: no project, nothing written
// anywhere outside the run's own folder.
TEST_F(Gedzip, HostilePackagesAreRefusedWhole)
{
    // The folder really exists, so an entry such as "../outside/evil.jpg" would have somewhere to
    // land and would show in the listing of the whole test folder, rather than failing merely
    // because the folder is absent.
    const QString outside = dir->file(QStringLiteral("outside"));
    QDir().mkpath(outside);
    const QByteArray gedcom = ged("0 @I1@ INDI\n1 NAME Anna /Berg/\n");
    struct Case {
        const char* name;
        std::vector<RawEntry> entries;
        // A default QString asks for less: contains() is true for an empty string, so the case
        // then only requires some non-empty error.
        QString says; // in the error line
    };
    const QString notPackage = GetUIString(sImportNotGedcom);
    // The first four cases fail on gedcom.ged itself and expect the general "not GEDCOM" message.
    // The others carry a good gedcom.ged plus one bad entry, so the refusal can only come from
    // that entry. The last one unpacks to 64 << 20 = 67,108,864 zero bytes.
    const std::vector<Case> cases = {
        {"no gedcom.ged", {{QStringLiteral("other.ged"), AE_IFREG, gedcom}}, notPackage},
        {"gedcom.ged below the root", {{QStringLiteral("x/gedcom.ged"), AE_IFREG, gedcom}}, notPackage},
        {"gedcom.ged a folder", {{QStringLiteral("gedcom.ged/"), AE_IFDIR, {}}}, notPackage},
        {"no GEDCOM inside", {{QStringLiteral("gedcom.ged"), AE_IFREG, QByteArray("PK not a family tree")}},
         GetUIString(sImportNotGedcom)},
        {"a name with ..",
         {{QStringLiteral("gedcom.ged"), AE_IFREG, gedcom}, {QStringLiteral("../outside/evil.jpg"), AE_IFREG, jpegOf(Qt::red)}},
         QStringLiteral("evil.jpg")},
        {"an absolute name",
         {{QStringLiteral("gedcom.ged"), AE_IFREG, gedcom}, {outside + QStringLiteral("/evil.jpg"), AE_IFREG, jpegOf(Qt::red)}},
         QStringLiteral("evil.jpg")},
        {"a symbolic link",
         {{QStringLiteral("gedcom.ged"), AE_IFREG, gedcom}, {QStringLiteral("media/passwd"), AE_IFLNK, QByteArray("/etc/passwd")}},
         QStringLiteral("passwd")},
        {"a database side file",
         {{QStringLiteral("gedcom.ged"), AE_IFREG, gedcom}, {QStringLiteral("media/Imported.kldb-journal"), AE_IFREG, QByteArray(512, 'j')}},
         QStringLiteral("Imported.kldb-journal")},
        {"a bomb",
         {{QStringLiteral("gedcom.ged"), AE_IFREG, gedcom}, {QStringLiteral("media/zeros.jpg"), AE_IFREG, QByteArray(64 << 20, '\0')}},
         QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString package = dir->file(QStringLiteral("Hostile.gdz"));
        // All cases reuse one file name, so the previous package is removed to keep its entries
        // out of the next case.
        QFile::remove(package);
        writeRaw(package, c.entries);
        // Listed after the package is written, so the package itself is in both listings and only
        // leftovers of the import can make them differ.
        const QStringList before = entriesBelow(dir->path());
        // Even a package that will be refused yields no outside files to ask about; the refusal is
        // left to the import.
        EXPECT_EQ(gedcom::outsideMediaFiles(package, QString(), QString()), QStringList());
        const gedcom::ImportResult r = runGedcomImport(options(package));
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.error.isEmpty());
        EXPECT_TRUE(r.error.contains(c.says)) << r.error.toStdString();
        EXPECT_EQ(projCount(), 0);
        EXPECT_EQ(entriesBelow(dir->path()), before);
    }
}

// Out as a package and in again: the persons and the documents' bytes come
// back; nothing is left beside the package, and a second export replaces it.
TEST_F(Gedzip, ProjectGoesOutAsAPackageWithItsDocuments)
{
    const QByteArray anna = jpegOf(Qt::red);
    const QString src = dir->file(QStringLiteral("src"));
    ASSERT_TRUE(writeBytes(src + QStringLiteral("/media/anna.jpg"), anna));
    ASSERT_TRUE(writeBytes(src + QStringLiteral("/letter.pdf"), kPdf));
    const QString gedFile = src + QStringLiteral("/family.ged");
    ASSERT_TRUE(writeBytes(gedFile, kFamily));
    // The two imports use different project names, "First" and "Again", so the second does not
    // meet the files of the first.
    gedcom::ImportOptions first = options(gedFile, QStringLiteral("First"));
    ASSERT_TRUE(runGedcomImport(first).ok);
    target.open(first.details.file);
    const QStringList persons = rows(QStringLiteral("SELECT GIVN, SURN FROM PERS ORDER BY 1"));

    const QString out = dir->file(QStringLiteral("out"));
    QDir().mkpath(out);
    exchange::ExportOptions o;
    // The upper-case suffix checks that a package is recognised whatever the case of its
    // extension.
    o.target = out + QStringLiteral("/Family.GDZ");
    o.version = QStringLiteral("1.16.0.0");
    // A fixed time and version keep the exported text independent of the clock and the build.
    o.now = QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3));
    o.includeMedia = true;
    // The documents to pack lie in the folder the first import filled.
    o.docFolder = first.details.folder;
    // The second round exports over an existing Family.GDZ. The same single file and the same four
    // entries must result, so nothing is appended and no working file remains.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(exchange::ExportGedcom(target, o));
        EXPECT_EQ(entriesBelow(out), QStringList{QStringLiteral("Family.GDZ")});
        EXPECT_EQ(entryNames(o.target),
                  (QStringList{QStringLiteral("gedcom.ged"), QStringLiteral("gedcom.ged_files/"),
                               QStringLiteral("gedcom.ged_files/anna.jpg"), QStringLiteral("gedcom.ged_files/letter.pdf")}));
    }
    const QByteArray text = zip::readEntry(o.target, QStringLiteral("gedcom.ged"));
    // The path in the text must equal the name of the archive entry, since a reader resolves it
    // from the package root. The entry of that name is read further down.
    EXPECT_TRUE(text.contains("1 FILE gedcom.ged_files/anna.jpg\r\n")) << text.constData();
    // A package holds a 7.0 file.
    EXPECT_TRUE(text.contains("\r\n2 VERS 7.0\r\n")) << text.constData();
    // Two separate checkers look at the same text; each returns its findings, so an empty list
    // means a pass.
    EXPECT_EQ(gedcom7Check(text), QStringList()) << text.constData();
    EXPECT_EQ(ged7CheckFindings(text), QStringList()) << text.constData();
    EXPECT_EQ(zip::readEntry(o.target, QStringLiteral("gedcom.ged_files/anna.jpg")), anna);
    // The first project is closed before the same connection object is opened on the re-imported
    // one.
    target.close();

    gedcom::ImportOptions again = options(o.target, QStringLiteral("Again"));
    const gedcom::ImportResult r = runGedcomImport(again);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    target.open(again.details.file);
    EXPECT_EQ(rows(QStringLiteral("SELECT GIVN, SURN FROM PERS ORDER BY 1")), persons);
    // The bytes are read through the path stored in the new project, which proves both that the
    // record points to a file and that its content survived the round trip.
    EXPECT_EQ(readAll(scalar(QStringLiteral("SELECT FILE_PATH FROM DOC WHERE DOC_NAME = 'Anna'")).toString()), anna);
    EXPECT_EQ(readAll(scalar(QStringLiteral("SELECT FILE_PATH FROM DOC WHERE DOC_NAME = 'Letter'")).toString()), kPdf);
}

} // namespace kl::test
