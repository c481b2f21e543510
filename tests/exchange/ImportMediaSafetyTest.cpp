// A stranger's GEDCOM saved into the user's home or downloads folder names
// the user's own files as its media: only pictures, sounds, videos, PDF and
// office documents by their content are taken, never hidden files or links,
// and what did not come with the file is listed before it is copied and
// taken only when the user agrees.
#include "ImportFixture.h"

#include "common/strings/UIStrings.h"
#include "exchange/import/MediaFiles.h"
#include "exchange/import/ProjectImport.h"
#include "platform/db/SideFiles.h"
#include "platform/zip/ZipArchive.h"
#include "support/FileBytes.h"
#include "support/OpenWatch.h"
#include "support/ProjectFixture.h"
#include "support/RawZip.h"
#include "support/TestPictures.h"
#include "support/Wait.h"

#include <QDirIterator>
#include <QTest>
#include <QImage>

#include <atomic>
#include <thread>

#include <unistd.h>

namespace kl::test {

namespace {

// The start of an OpenDocument text: its "mimetype" entry, stored.
QByteArray openDocument()
{
    QByteArray header(30, '\0');
    header.replace(0, 5, "PK\x03\x04\x14");
    header[26] = 8; // the name's length
    return header + "mimetypeapplication/vnd.oasis.opendocument.text" + QByteArray(200, 'x');
}

const QByteArray kKey("-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAA\n-----END OPENSSH PRIVATE KEY-----\n");

// The files below `folder`, relative, sorted.
QStringList filesBelow(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

} // namespace

TEST(MediaContent, ToldByTheBytesNotTheName)
{
    TempDir dir;
    const QString office = dir.file(QStringLiteral("report.docx"));
    const QString plainZip = dir.file(QStringLiteral("keys.docx"));
    ASSERT_TRUE(writeBytes(dir.file(QStringLiteral("ct.xml")), "<Types/>"));
    zip::createZip(office, {{QStringLiteral("[Content_Types].xml"), dir.file(QStringLiteral("ct.xml"))},
                            {QStringLiteral("word/document.xml"), dir.file(QStringLiteral("ct.xml"))}});
    zip::createZip(plainZip, {{QStringLiteral("id_rsa"), dir.file(QStringLiteral("ct.xml"))}});
    struct Case {
        const char* name;
        QByteArray bytes; // empty: the file is already there
        gedcom::MediaContent kind;
    };
    const Case cases[] = {
        {"a.jpg", jpegOf(Qt::red), gedcom::MediaContent::Picture},
        {"a.png", encodedPicture(QImage(4, 4, QImage::Format_RGB32), "png"), gedcom::MediaContent::Picture},
        {"a.bmp", encodedPicture(QImage(4, 4, QImage::Format_RGB32), "bmp"), gedcom::MediaContent::Picture},
        {"a.wmf", placeableWmf(100, 100, {}), gedcom::MediaContent::Picture},
        {"song.mp3", QByteArray("ID3\x04\0\0\0\0\0\0", 10) + QByteArray(100, '\0'), gedcom::MediaContent::Sound},
        {"voice.wav", QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16) + QByteArray(40, '\0'), gedcom::MediaContent::Sound},
        {"film.mp4", QByteArray("\0\0\0\x18" "ftypmp42", 12) + QByteArray(40, '\0'), gedcom::MediaContent::Video},
        {"scan.pdf", "%PDF-1.4\n%%EOF\n", gedcom::MediaContent::Pdf},
        {"letter.doc", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(100, '\0'), gedcom::MediaContent::Office},
        {"thesis.odt", openDocument(), gedcom::MediaContent::Office},
        {"report.docx", {}, gedcom::MediaContent::Office},
        {"keys.docx", {}, gedcom::MediaContent::None},
        {"notes.jpg", "just some text\n", gedcom::MediaContent::None},
        {"id_rsa", kKey, gedcom::MediaContent::None},
        {"bm.bmp", "BM is two letters of a text file", gedcom::MediaContent::None},
        {"empty.png", "", gedcom::MediaContent::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.file(QString::fromLatin1(c.name));
        if (!QFileInfo::exists(path)) {
            ASSERT_TRUE(writeBytes(path, c.bytes));
        }
        EXPECT_EQ(gedcom::mediaContentOf(path), c.kind);
    }
}

class ImportMediaSafety : public ImportFixture {};

TEST_F(ImportMediaSafety, StrangersGedcomTakesOnlyMediaAndAsksForFilesFromOutside)
{
    // A "family.ged" saved into the home folder, among the user's own files.
    const QString home = dir->file(QStringLiteral("home"));
    const QByteArray photo = jpegOf(Qt::red), secret = jpegOf(Qt::black), hidden = jpegOf(Qt::blue);
    const QByteArray pdf("%PDF-1.4\npassport\n%%EOF\n");
    ASSERT_TRUE(writeBytes(home + QStringLiteral("/photo.jpg"), photo));
    ASSERT_TRUE(writeBytes(home + QStringLiteral("/.face.jpg"), hidden));
    ASSERT_TRUE(writeBytes(home + QStringLiteral("/.ssh/id_rsa"), kKey));
    ASSERT_TRUE(writeBytes(home + QStringLiteral("/.gnupg/private-keys-v1.d/A1.key"), kKey));
    ASSERT_TRUE(writeBytes(home + QStringLiteral("/.cache/thumbs/t.jpg"), hidden));
    ASSERT_TRUE(writeBytes(home + QStringLiteral("/id_ed25519"), kKey));
    ASSERT_TRUE(writeBytes(home + QStringLiteral("/notes.jpg"), kKey));
    ASSERT_TRUE(writeBytes(home + QStringLiteral("/Documents/thesis.odt"), openDocument()));
    ASSERT_TRUE(writeBytes(home + QStringLiteral("/passport-scan.pdf"), pdf));
    ASSERT_TRUE(writeBytes(dir->file(QStringLiteral("elsewhere/secret.jpg")), secret));
    ASSERT_TRUE(QFile::link(home + QStringLiteral("/photo.jpg"), home + QStringLiteral("/link.jpg")));
    ASSERT_TRUE(QFile::link(dir->file(QStringLiteral("elsewhere")), home + QStringLiteral("/pictures")));

    struct Ref {
        const char* file;
        const char* taken; // the copy's name when taken; "" never
        int listed;        // its place in the list shown before the copy (taken only when agreed), or -1
        LocRes why;        // the report's reason when it is not taken
    };
    const Ref refs[] = {
        {"photo.jpg", "photo.jpg", 0, sImportOutsideDeclined}, // beside it, but it did not come with it
        {".face.jpg", "", -1, sImportHiddenFile},
        {".ssh/id_rsa", "", -1, sImportHiddenFile},
        {".gnupg/private-keys-v1.d/A1.key", "", -1, sImportHiddenFile},
        {"rel:.cache/thumbs/t.jpg", "", -1, sImportHiddenFile},
        {"id_ed25519", "", -1, sImportNotMediaFile}, // a key without extension
        {"notes.jpg", "", -1, sImportNotMediaFile},  // text named as a picture
        {"link.jpg", "", -1, sImportOutsideFolder},
        {"pictures/secret.jpg", "", -1, sImportOutsideFolder}, // through a linked folder
        {"../elsewhere/secret.jpg", "", -1, sImportOutsideFolder},
        {"rel:Documents/../../elsewhere/secret.jpg", "", -1, sImportOutsideFolder},
        {"Documents/thesis.odt", "thesis.odt", 1, sImportOutsideDeclined},
        {"C:\\Users\\x\\Downloads\\passport-scan.pdf", "passport-scan.pdf", 2, sImportOutsideDeclined},
    };
    QByteArray body;
    int n = 0;
    for (const Ref& r : refs) {
        const QByteArray k = QByteArray::number(++n);
        body += "0 @O" + k + "@ OBJE\n1 FILE " + r.file + "\n1 TITL T" + k + "\n";
    }
    const QString gedFile = home + QStringLiteral("/family.ged");
    ASSERT_TRUE(writeBytes(gedFile, ged(body.constData())));

    // What the user is shown before anything is copied: the full paths.
    const QStringList listed = gedcom::outsideMediaFiles(gedFile, QString(), QStringLiteral("windows-1251"));
    const QString canonicalHome = QFileInfo(home).canonicalFilePath();
    EXPECT_EQ(listed, (QStringList{canonicalHome + QStringLiteral("/photo.jpg"), canonicalHome + QStringLiteral("/Documents/thesis.odt"),
                                   canonicalHome + QStringLiteral("/passport-scan.pdf")}));

    for (const bool agreed : {false, true}) {
        SCOPED_TRACE(agreed ? "agreed" : "declined");
        const QString name = agreed ? QStringLiteral("Agreed") : QStringLiteral("Declined");
        gedcom::ImportOptions o = options(gedFile, name);
        o.outsideApproved = agreed ? listed : QStringList();
        const gedcom::ImportResult r = runGedcomImport(o);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        target.open(o.details.file);
        QStringList expected;
        n = 0;
        for (const Ref& ref : refs) {
            SCOPED_TRACE(ref.file);
            const QString title = QStringLiteral("T%1").arg(++n);
            const QString path = scalar(QStringLiteral("SELECT FILE_PATH FROM DOC WHERE DOC_NAME = ?"), {{{}, title}}).toString();
            const bool taken = *ref.taken && (ref.listed < 0 || agreed);
            // The reference as a word of its own: one reference may end another.
            const QStringList lines = r.lines.filter(QLatin1Char(' ') + QString::fromLatin1(ref.file) + QLatin1Char(' '));
            if (taken) {
                EXPECT_EQ(QFileInfo(path).fileName(), QString::fromLatin1(ref.taken));
                expected << QString::fromLatin1(ref.taken);
                // A file from outside is named again in the report, with its full path.
                if (ref.listed >= 0)
                    EXPECT_TRUE(lines.join(QLatin1Char('\n')).contains(listed.value(ref.listed)))
                        << lines.join(QLatin1Char('\n')).toStdString();
                else
                    EXPECT_TRUE(lines.isEmpty()) << lines.join(QLatin1Char('\n')).toStdString();
            } else {
                EXPECT_TRUE(path.isEmpty()) << path.toStdString();
                ASSERT_EQ(lines.size(), 1);
                EXPECT_TRUE(lines[0].contains(GetUIString(ref.why))) << lines[0].toStdString();
            }
        }
        expected.sort();
        EXPECT_EQ(filesBelow(o.details.folder), expected);
        // Nothing of the keys reached the project, its file included.
        EXPECT_FALSE(bytesBelow(o.details.folder).contains("PRIVATE KEY"));
        EXPECT_FALSE(readAll(o.details.file).contains("PRIVATE KEY"));
        if (agreed) {
            EXPECT_EQ(readAll(o.details.folder + QStringLiteral("/photo.jpg")), photo);
            EXPECT_EQ(readAll(o.details.folder + QStringLiteral("/passport-scan.pdf")), pdf);
        }
        target.close();
    }
}

// The documents folder of an older project is the folder that holds the
// user's closed project "Mine.kldb"; a stranger's file names files called as
// its side files. None of them is written there under such a name, and Mine
// opens with its own persons afterwards.
TEST_F(ImportMediaSafety, NoCopyTakesTheNameOfAProjectOrItsSideFile)
{
    const QString shared = dir->file(QStringLiteral("shared"));
    QDir().mkpath(shared);
    const QString mine = makeProject(shared, QStringLiteral("en"), QStringLiteral("Mine.kldb"));
    {
        db::Connection c;
        c.open(mine);
        c.exec(QStringLiteral("WITH RECURSIVE K(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM K WHERE I < 5) "
                              "INSERT INTO PERS (SEX, DISPLAY_NAME) SELECT 'M', 'Own ' || I FROM K"));
    }
    const QString targetFile = makeProject(shared, QStringLiteral("en"), QStringLiteral("Target.kldb"));
    master.exec(QStringLiteral("INSERT INTO PROJ (IS_EXAMPLE, PROJ_NAME, FILE_NAME, DOC_PATH, LANG_ID, GROUP_ID, PERS_COUNT) "
                               "VALUES (0, 'Target', ?, ?, 2, 0, 0)"),
                {{{}, targetFile}, {{}, shared}});
    const int targetId = static_cast<int>(master.lastInsertId());

    // The stranger's files beside its GEDCOM: pictures by their bytes, named
    // as Mine's side files, and a real log of another database.
    const QString in = dir->file(QStringLiteral("in"));
    const char* const names[] = {"Mine.kldb-wal", "Mine.kldb-journal", "Mine.KLDB-SHM", "Mine.kldb", "Other.db",
                                 "Other.sqlite", "Mine.kldb-wal. ."};
    QByteArray body;
    int n = 0;
    for (const char* name : names) {
        ASSERT_TRUE(writeBytes(in + QLatin1Char('/') + QString::fromLatin1(name), jpegOf(Qt::green)));
        body += "0 @O" + QByteArray::number(++n) + "@ OBJE\n1 FILE " + name + "\n";
    }
    {
        db::Connection log;
        log.open(in + QStringLiteral("/Stranger.kldb"), db::Connection::Mode::Create);
        log.exec(QStringLiteral("PRAGMA wal_autocheckpoint=0"));
        log.exec(QStringLiteral("CREATE TABLE T (X)"));
        log.exec(QStringLiteral("INSERT INTO T VALUES ('Stranger Only')"));
        ASSERT_TRUE(QFile::copy(in + QStringLiteral("/Stranger.kldb-wal"), in + QStringLiteral("/Real.kldb-wal")));
    }
    body += "0 @O99@ OBJE\n1 FILE Real.kldb-wal\n";
    const QString gedFile = in + QStringLiteral("/family.ged");
    ASSERT_TRUE(writeBytes(gedFile, ged(body.constData())));
    gedcom::ImportOptions o = options(gedFile);
    o.newProject = false;
    o.targetProjectId = targetId;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const gedcom::ImportResult r = runGedcomImport(o);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        for (const QString& name : QDir(shared).entryList(QDir::Files | QDir::Hidden | QDir::System))
            EXPECT_TRUE(name == QLatin1String("Mine.kldb") || name == QLatin1String("Target.kldb")
                        || !db::isDatabaseFileName(name))
                << name.toStdString();
        EXPECT_TRUE(db::sideFilesOf(mine).isEmpty());
        // The log of another database is no media at all.
        EXPECT_EQ(r.lines.filter(QStringLiteral("Real.kldb-wal")).size(), 1);
        EXPECT_TRUE(r.lines.filter(QStringLiteral("Real.kldb-wal"))[0].contains(GetUIString(sImportNotMediaFile)));
    }
    EXPECT_TRUE(QFileInfo::exists(shared + QStringLiteral("/Mine.kldb-wal.bin")));
    EXPECT_TRUE(QFileInfo::exists(shared + QStringLiteral("/Mine.kldb-wal(Copy 1).bin")));
    db::Connection c;
    c.open(mine);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM PERS WHERE DISPLAY_NAME LIKE 'Own %'")).toInt(), 5);
}

// A project archive whose documents carry a database's or a side file's
// name is not unpacked at all: such a file could stand in for a project's own.
TEST_F(ImportMediaSafety, ArchiveWithDocumentsNamedAsDatabaseFilesIsRefused)
{
    const QString src = dir->file(QStringLiteral("src"));
    QDir().mkpath(src);
    const QString file = makeProject(src, QStringLiteral("en"), QStringLiteral("Fam.kldb"));
    ASSERT_TRUE(writeBytes(src + QStringLiteral("/a.jpg"), jpegOf(Qt::red)));
    for (const char* name : {"Mine.kldb-wal", "Mine.KLDB-SHM", "Other.kldb", "x.db.", "a.jpg"}) {
        SCOPED_TRACE(name);
        const QString zip = dir->file(QStringLiteral("Fam.zip"));
        QFile::remove(zip);
        zip::createZip(zip, {{QStringLiteral("Fam.kldb"), file},
                             {QStringLiteral("Fam_files/") + QString::fromLatin1(name), src + QStringLiteral("/a.jpg")}});
        const QString restore = dir->file(QStringLiteral("restore-%1").arg(QString::fromLatin1(name).toLower()));
        const gedcom::ProjectImportResult r = gedcom::importProjectArchive(master, zip, restore);
        if (QString::fromLatin1(name) == QLatin1String("a.jpg")) {
            EXPECT_TRUE(r.ok) << r.error.toStdString();
            EXPECT_EQ(filesBelow(restore), (QStringList{QStringLiteral("Fam.kldb"), QStringLiteral("Fam_files/a.jpg")}));
        } else {
            EXPECT_FALSE(r.ok);
            EXPECT_TRUE(r.error.contains(QString::fromLatin1(name))) << r.error.toStdString();
            EXPECT_TRUE(filesBelow(restore).isEmpty());
        }
    }
}

} // namespace kl::test

namespace kl::test {

// A stranger's ZIP of many empty entries, named by many FILE lines, is
// examined once per import, its entries read only so far; a cancel ends the
// look at the files before it reaches the last of them.
TEST_F(ImportMediaSafety, AFileNamedManyTimesIsExaminedOnceAndACancelEndsTheLook)
{
    const QString home = dir->file(QStringLiteral("home"));
    QDir().mkpath(home);
    std::vector<RawEntry> entries;
    entries.reserve(200000);
    for (int i = 0; i < 200000; ++i)
        entries.push_back({QStringLiteral("e/%1").arg(i), AE_IFREG, {}, false});
    // The document part comes far too late to be looked for.
    entries.push_back({QStringLiteral("[Content_Types].xml"), AE_IFREG, "<Types/>", false});
    entries.push_back({QStringLiteral("word/document.xml"), AE_IFREG, "<w/>", false});
    const QString zip = home + QStringLiteral("/big.docx");
    writeRaw(zip, entries);
    QByteArray body;
    for (int i = 0; i < 30; ++i)
        body += "0 @O" + QByteArray::number(i) + "@ OBJE\n1 FILE " + (i % 2 ? "./big.docx" : "big.docx") + "\n";
    const QString gedFile = home + QStringLiteral("/family.ged");
    ASSERT_TRUE(writeBytes(gedFile, ged(body.constData())));

    OpenWatch watch(zip);
    ASSERT_TRUE(watch.valid());
    EXPECT_EQ(gedcom::outsideMediaFiles(gedFile, QString(), QStringLiteral("UTF-8")), QStringList());
    // One examination: the file, and its entries read through the same descriptor.
    EXPECT_LE(watch.opens(), 2);
    EXPECT_GT(watch.opens(), 0);

    // Many such files (links to it); a cancel once the first is opened ends the look.
    body.clear();
    for (int i = 0; i < 40; ++i) {
        const QString copy = home + QStringLiteral("/big%1.docx").arg(i);
        ASSERT_EQ(::link(QFile::encodeName(zip).constData(), QFile::encodeName(copy).constData()), 0);
        body += "0 @O" + QByteArray::number(i) + "@ OBJE\n1 FILE big" + QByteArray::number(i) + ".docx\n";
    }
    ASSERT_TRUE(writeBytes(gedFile, ged(body.constData())));
    OpenWatch linksWatch(zip);
    std::atomic_bool cancel{false};
    std::atomic_bool ended{false};
    QStringList listed{QStringLiteral("not yet")};
    std::thread look([&] {
        listed = gedcom::outsideMediaFiles(gedFile, QString(), QStringLiteral("UTF-8"), &cancel);
        ended = true;
    });
    // The sign that the look has begun: the first of them was opened.
    const bool begun = QTest::qWaitFor([&] { return linksWatch.opens() >= 1; }, kWaitMs);
    cancel = true;
    const bool endedInTime = QTest::qWaitFor([&] { return ended.load(); }, kWaitMs);
    look.join();
    ASSERT_TRUE(begun);
    EXPECT_TRUE(endedInTime);
    EXPECT_EQ(listed, QStringList());
    // Not every file was examined: the cancel ended the look.
    EXPECT_LT(linksWatch.opens(), 2 * 40);
}

} // namespace kl::test

namespace kl::test {

namespace {

// What an import does with a file a GEDCOM names.
enum class Fate {
    Own,   // came with the file: taken without a question
    Asked, // listed with its full path first; taken only on Yes, and named in the report
    Never, // never taken
};

struct LayoutRef {
    const char* file; // the FILE line
    const char* lies; // where the file lies, below the home folder; "" none
    Fate fate;
};

// A GEDCOM saved somewhere in a home folder, with the user's files around it.
struct Layout {
    const char* name;
    const char* ged;    // the GEDCOM file, below the home folder (".zip": a GEDZIP package)
    const char* chosen; // the media folder the user chose, below the home folder, or ""
    std::vector<std::pair<const char*, const char*>> links; // a link and what it leads to, below the home folder
    std::vector<LayoutRef> refs;
    std::vector<const char*> packed; // a package's files besides its "gedcom.ged"
};

} // namespace

// Files a stranger's GEDCOM names, laid out as a user's home folder holds
// them: only a file that came with it (from its package, or the media folder
// the user chose, at its path or by its name) is its own. A file beside it,
// below a folder named like it, reached by ".." or through a linked folder is
// listed with its full path before anything is copied; "No" keeps each out,
// "Yes" takes it and the finish list names it.
TEST_F(ImportMediaSafety, OnlyFilesThatCameWithTheFileAreItsOwn)
{
    const std::vector<Layout> layouts = {
        {"a downloads folder with the user's PDFs beside", "Downloads/family.ged", "", {},
         {{"passport-scan.pdf", "Downloads/passport-scan.pdf", Fate::Asked},
          {"./bank-2025.pdf", "Downloads/bank-2025.pdf", Fate::Asked},
          {"rel:payslip.pdf", "Downloads/payslip.pdf", Fate::Asked},
          {"C:\\Users\\x\\Downloads\\invoice.pdf", "Downloads/invoice.pdf", Fate::Asked},
          {"scans/../x.pdf", "Downloads/x.pdf", Fate::Asked},
          {"../tax-return.pdf", "tax-return.pdf", Fate::Never}},
         {}},
        {"a GEDCOM named like the documents folder", "Documents.ged", "", {},
         {{"Documents/taxes-2025.pdf", "Documents/taxes-2025.pdf", Fate::Asked},
          {"stg:letter.pdf", "Documents/letter.pdf", Fate::Asked},
          {"Documents.ged_files/scan.pdf", "Documents.ged_files/scan.pdf", Fate::Asked},
          {"Documents/../Desktop/notes.pdf", "Desktop/notes.pdf", Fate::Asked}},
         {}},
        {"links", "dl/family.ged", "", {{"dl", "Downloads"}, {"Downloads/Docs", "Private"}, {"Downloads/l.pdf", "Private/z.pdf"}},
         {{"y.pdf", "Downloads/y.pdf", Fate::Asked}, // the GEDCOM's folder reached through a link
          {"Docs/z.pdf", "Private/z.pdf", Fate::Never},
          {"l.pdf", "", Fate::Never}},
         {}},
        {"the media folder the user chose", "Downloads/family.ged", "Pictures/Album", {},
         {{"C:\\Old\\wedding.pdf", "Pictures/Album/wedding.pdf", Fate::Own},
          {"../Pictures/Album/census.pdf", "Pictures/Album/census.pdf", Fate::Own},
          {"beside.pdf", "Downloads/beside.pdf", Fate::Asked}},
         {}},
        {"the media folder chosen through a link", "Downloads/family.ged", "album", {{"album", "Pictures/Album2"}},
         {{"D:\\x\\baptism.pdf", "Pictures/Album2/baptism.pdf", Fate::Own}},
         {}},
        {"a GEDZIP package", "Downloads/family.zip", "", {},
         {{"photos/a.pdf", "", Fate::Own}, {"b.pdf", "Downloads/b.pdf", Fate::Never}},
         {"photos/a.pdf"}},
    };
    const QByteArray pdf("%PDF-1.4\n%%EOF\n");
    int run = 0;
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        const QString home = dir->file(QStringLiteral("home%1").arg(++run));
        const auto at = [&home](const char* below) -> QString { return home + QLatin1Char('/') + QString::fromLatin1(below); };
        for (const LayoutRef& r : layout.refs) {
            if (*r.lies) {
                ASSERT_TRUE(writeBytes(at(r.lies), pdf)) << r.lies;
            }
        }
        for (const auto& [link, to] : layout.links) {
            QDir().mkpath(QFileInfo(at(link)).absolutePath());
            QDir().mkpath(QFileInfo(at(to)).absolutePath());
            if (!QFileInfo::exists(at(to)))
                QDir().mkpath(at(to));
            ASSERT_TRUE(QFile::link(at(to), at(link))) << link;
        }
        if (*layout.chosen)
            QDir().mkpath(at(layout.chosen));
        QByteArray body;
        int n = 0;
        for (const LayoutRef& r : layout.refs) {
            const QByteArray k = QByteArray::number(++n);
            body += "0 @O" + k + "@ OBJE\n1 FILE " + r.file + "\n1 TITL T" + k + "\n";
        }
        QString gedFile = at(layout.ged);
        if (gedFile.endsWith(QLatin1String(".zip"))) {
            const QString packed = dir->file(QStringLiteral("packed%1").arg(run));
            std::vector<zip::Entry> entries{{QStringLiteral("gedcom.ged"), packed + QStringLiteral("/gedcom.ged")}};
            ASSERT_TRUE(writeBytes(entries[0].sourcePath, ged(body.constData())));
            for (const char* f : layout.packed) {
                entries.push_back({QString::fromLatin1(f), packed + QLatin1Char('/') + QString::fromLatin1(f)});
                ASSERT_TRUE(writeBytes(entries.back().sourcePath, pdf));
            }
            QDir().mkpath(QFileInfo(gedFile).absolutePath());
            zip::createZip(gedFile, entries);
        } else {
            ASSERT_TRUE(writeBytes(gedFile, ged(body.constData())));
        }
        const QString chosen = *layout.chosen ? at(layout.chosen) : QString();

        // The question's list: every file asked about, by its full path, in file order.
        QStringList asked;
        for (const LayoutRef& r : layout.refs)
            if (r.fate == Fate::Asked)
                asked << QFileInfo(at(r.lies)).canonicalFilePath();
        const QStringList listed = gedcom::outsideMediaFiles(gedFile, chosen, QStringLiteral("UTF-8"));
        EXPECT_EQ(listed, asked);

        for (const bool yes : {false, true}) {
            SCOPED_TRACE(yes ? "Yes" : "No");
            const QString name = QStringLiteral("P%1%2").arg(run).arg(yes ? QStringLiteral("Yes") : QStringLiteral("No"));
            gedcom::ImportOptions o = options(gedFile, name);
            o.outsideFolder = chosen;
            o.outsideApproved = yes ? listed : QStringList();
            const gedcom::ImportResult r = runGedcomImport(o);
            ASSERT_TRUE(r.ok) << r.error.toStdString();
            target.open(o.details.file);
            n = 0;
            for (const LayoutRef& ref : layout.refs) {
                SCOPED_TRACE(ref.file);
                const QString path =
                    scalar(QStringLiteral("SELECT FILE_PATH FROM DOC WHERE DOC_NAME = ?"), {{{}, QStringLiteral("T%1").arg(++n)}}).toString();
                const bool taken = ref.fate == Fate::Own || (ref.fate == Fate::Asked && yes);
                EXPECT_EQ(!path.isEmpty(), taken) << path.toStdString();
                if (taken) {
                    EXPECT_EQ(readAll(path), pdf);
                }
                const QString report = r.lines.filter(QStringLiteral(" %1 ").arg(QString::fromLatin1(ref.file))).join(QLatin1Char('\n'));
                if (ref.fate == Fate::Asked) {
                    EXPECT_TRUE(report.contains(yes ? QDir::toNativeSeparators(QFileInfo(at(ref.lies)).canonicalFilePath())
                                                    : GetUIString(sImportOutsideDeclined)))
                        << report.toStdString();
                }
            }
            target.close();
        }
    }
}

} // namespace kl::test
