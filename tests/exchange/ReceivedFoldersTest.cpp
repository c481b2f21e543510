#include "ImportFixture.h"

#include "common/strings/UIStrings.h"
#include "database/documents/DeleteDoc.h"
#include "database/archive/ProjectArchive.h"
#include "database/projects/KeptFiles.h"
#include "database/projects/ProjectDelete.h"
#include "exchange/copy/CopyJob.h"
#include "exchange/export/ExportGedcom.h"
#include "editors/reference/ReferencePicture.h"
#include "exchange/import/ProjectImport.h"
#include "platform/core/Error.h"
#include "platform/core/FolderFile.h"
#include "platform/zip/ZipArchive.h"
#include "support/FileBytes.h"
#include "support/TestPictures.h"
#include "support/ProjectFixture.h"

#include <QDirIterator>
#include <QFileInfo>

#include <sys/stat.h>

namespace kl::test {

namespace {

const QByteArray kSecret("-----BEGIN OPENSSH PRIVATE KEY----- not for strangers");

class ReceivedFolders : public ImportFixture {
public:
    // A received project "<name>.kldb" in `folder` whose DOC rows name `files`
    // (plain names, as the sender's machine had them).
    QString received(const QString& folder, const QString& name, const QStringList& files)
    {
        QDir().mkpath(folder);
        const QString file = makeProject(folder, QStringLiteral("en"), name + QStringLiteral(".kldb"));
        db::Connection c;
        c.open(file);
        for (const QString& f : files)
            c.exec(QStringLiteral("INSERT INTO DOC (ALBUM_ID, DOC_NAME, FILE_NAME, FILE_EXT, FILE_PATH) VALUES (1, ?, ?, ?, ?)"),
                   {{{}, f}, {{}, f}, {{}, QFileInfo(f).suffix()}, {{}, QString(QStringLiteral("C:\\Users\\sender\\") + f)}});
        return file;
    }
    // A copy (or merge) of the project `projId` in `file` into out/<name>; the folder written.
    QString copyOut(int projId, const QString& file, const QString& name, copy::Variant variant, copy::JobResult* result = nullptr)
    {
        copy::JobOptions o;
        o.masterPath = masterPath;
        o.templateDir = binDir();
        o.targetFile = makeProject(dir->file(QStringLiteral("out/") + name), QStringLiteral("en"), name + QStringLiteral(".kldb"));
        o.docFolder = dir->file(QStringLiteral("out/%1/%1_files").arg(name));
        o.sources << copy::JobSource{projId, QStringLiteral("Family"), file, {}};
        o.variant = variant;
        const copy::JobResult r = copy::runCopyJob(o);
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        if (result)
            *result = r;
        return dir->file(QStringLiteral("out/") + name);
    }
    // The GEDCOM export with media of `file` into out/<name>; the folder written.
    QString gedcomOut(const QString& file, const QString& docs, const QString& name)
    {
        db::Connection c;
        c.open(file);
        exchange::ExportOptions o;
        o.target = dir->file(QStringLiteral("out/%1/Family.ged").arg(name));
        QDir().mkpath(dir->file(QStringLiteral("out/") + name));
        o.includeMedia = true;
        o.docFolder = docs;
        o.now = QDateTime(QDate(2024, 1, 1), QTime(0, 0));
        EXPECT_TRUE(exchange::ExportGedcom(c, o));
        return dir->file(QStringLiteral("out/") + name);
    }
    // The project archive of `file`, unpacked into out/<name>.
    QString archiveOut(const QString& file, const QString& docs, const QString& name)
    {
        db::Connection c;
        c.open(file);
        const QString zip = dir->file(QStringLiteral("out/%1.zip").arg(name));
        QDir().mkpath(dir->file(QStringLiteral("out")));
        writeProjectArchive(c, file, docs, zip);
        zip::extractAll(zip, dir->file(QStringLiteral("out/") + name));
        return dir->file(QStringLiteral("out/") + name);
    }
    int registerAsIs(const QString& file, const QString& docs)
    {
        master.exec(QStringLiteral("INSERT INTO PROJ (PROJ_NAME, FILE_NAME, DOC_PATH, LANG_ID, IS_EXAMPLE, PERS_COUNT) "
                                   "VALUES ('Family', ?, ?, 2, 0, 0)"),
                    {{{}, file}, {{}, docs}});
        return static_cast<int>(master.lastInsertId());
    }
    QStringList rowPaths(const QString& file)
    {
        db::Connection c;
        c.open(file, db::Connection::Mode::ReadOnly, db::Connection::Journal::Keep);
        QStringList out;
        db::Statement st(c, QStringLiteral("SELECT FILE_PATH FROM DOC ORDER BY DOC_ID"));
        while (st.step())
            out << st.text(0);
        return out;
    }
};

} // namespace

// Folders received from a stranger, registered in place: each row is one
// folder, made here, and says which rows keep their files, which names are
// listed as links, and which files survive deleting the project.
TEST_F(ReceivedFolders, InPlaceImportAndDeleteTable)
{
    ASSERT_TRUE(writeBytes(dir->file(QStringLiteral("home/.ssh/id_rsa")), kSecret));
    struct Row {
        const char* name;
        std::function<QPair<QString, QString>(ReceivedFolders&)> make; // project file, documents folder
        QStringList linked;     // names the import lists as links (no row keeps them)
        int keptRows;           // rows that point at a file after the import
        bool filesSurviveDelete; // every file of the folder is still there after the delete
    };
    const Row rows[] = {
        {"the user's Pictures folder named by the rows",
         [](ReceivedFolders& t) {
             QStringList names;
             for (int i = 1; i <= 200; ++i)
                 names << QStringLiteral("IMG_%1.JPG").arg(i, 4, 10, QLatin1Char('0'));
             const QString pictures = t.dir->file(QStringLiteral("home/Pictures"));
             for (const QString& n : names)
                 EXPECT_TRUE(writeBytes(QDir(pictures).filePath(n), "holiday " + n.toUtf8()));
             return qMakePair(t.received(t.dir->file(QStringLiteral("home/Downloads")), QStringLiteral("Trap"), names),
                              pictures);
         },
         {}, 200, true},
        {"an unpacked project with a link to a key",
         [](ReceivedFolders& t) {
             const QString root = t.dir->file(QStringLiteral("home/Downloads/Family"));
             const QString docs = root + QStringLiteral("/Family_files");
             EXPECT_TRUE(writeBytes(docs + QStringLiteral("/photo.jpg"), "a photo"));
             QFile::link(QStringLiteral("../../../.ssh/id_rsa"), docs + QStringLiteral("/letter.txt"));
             return qMakePair(t.received(root, QStringLiteral("Family"), {QStringLiteral("photo.jpg"), QStringLiteral("letter.txt")}),
                              docs);
         },
         {QStringLiteral("letter.txt")}, 1, true},
        {"its own folder, beside it, holding only its files",
         [](ReceivedFolders& t) {
             const QString root = t.dir->file(QStringLiteral("home/Downloads/Own"));
             EXPECT_TRUE(writeBytes(root + QStringLiteral("/Own_files/a.jpg"), "a"));
             EXPECT_TRUE(writeBytes(root + QStringLiteral("/Own_files/b.jpg"), "b"));
             return qMakePair(t.received(root, QStringLiteral("Own"), {QStringLiteral("a.jpg"), QStringLiteral("b.jpg")}),
                              QString(root + QStringLiteral("/Own_files")));
         },
         {}, 2, false},
        {"a folder beside it that also holds the user's file",
         [](ReceivedFolders& t) {
             const QString root = t.dir->file(QStringLiteral("home/Downloads/Mixed"));
             EXPECT_TRUE(writeBytes(root + QStringLiteral("/Mixed_files/a.jpg"), "a"));
             EXPECT_TRUE(writeBytes(root + QStringLiteral("/Mixed_files/mine.doc"), "the user's"));
             return qMakePair(t.received(root, QStringLiteral("Mixed"), {QStringLiteral("a.jpg")}),
                              QString(root + QStringLiteral("/Mixed_files")));
         },
         {}, 1, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const auto [file, docs] = r.make(*this);
        QStringList before = QDir(docs).entryList(QDir::Files | QDir::System | QDir::Hidden);
        before.sort();
        const gedcom::ProjectImportResult imported = gedcom::importOtherProject(master, file, docs);
        ASSERT_TRUE(imported.ok) << imported.error.toStdString();
        QStringList linked;
        for (const QString& l : imported.skippedLinks)
            linked << QFileInfo(l).fileName();
        EXPECT_EQ(linked, r.linked);
        int kept = 0;
        for (const QString& p : rowPaths(file)) {
            if (p.isEmpty())
                continue;
            ++kept;
            EXPECT_FALSE(QFileInfo(p).isSymLink()) << p.toStdString();
            EXPECT_TRUE(p.startsWith(docs + QLatin1Char('/'))) << p.toStdString();
        }
        EXPECT_EQ(kept, r.keptRows);

        // Deleting one document in the program follows the same rule.
        {
            db::Connection c;
            c.open(file);
            const qint64 first = c.scalar(QStringLiteral("SELECT MIN(DOC_ID) FROM DOC WHERE FILE_PATH <> ''")).toLongLong();
            const QString firstFile = c.scalar(QStringLiteral("SELECT FILE_PATH FROM DOC WHERE DOC_ID = ?"), {{{}, first}}).toString();
            deleteDocument(c, static_cast<int>(first), docs, keptFiles(master, imported.projectId));
            EXPECT_EQ(QFileInfo::exists(firstFile), r.filesSurviveDelete) << firstFile.toStdString();
            if (!r.filesSurviveDelete)
                before.removeOne(QFileInfo(firstFile).fileName());
        }

        ASSERT_EQ(deleteProjectFiles(master, imported.projectId, binDir()), ProjectDeleteResult::Deleted);
        EXPECT_FALSE(QFileInfo::exists(file));
        QStringList after = QDir(docs).entryList(QDir::Files | QDir::System | QDir::Hidden);
        after.sort();
        if (r.filesSurviveDelete)
            EXPECT_EQ(after, before);
        else
            EXPECT_TRUE(after.isEmpty()) << after.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(keptFiles(master, imported.projectId).isEmpty());
        EXPECT_EQ(bytesBelow(dir->file(QStringLiteral("home/.ssh"))), kSecret);
    }
}

// A project whose document rows name links, pipes and files outside its
// documents folder (as a project registered before these checks may): no
// copier reads them. Each row is one way out of the project and says what
// reached the output.
TEST_F(ReceivedFolders, NoCopierFollowsALink)
{
    const QString root = dir->file(QStringLiteral("home/Family"));
    const QString docs = root + QStringLiteral("/Family_files");
    ASSERT_TRUE(writeBytes(docs + QStringLiteral("/photo.jpg"), "the photo itself"));
    ASSERT_TRUE(writeBytes(dir->file(QStringLiteral("home/.ssh/id_rsa")), kSecret));
    ASSERT_TRUE(writeBytes(dir->file(QStringLiteral("home/notes.txt")), kSecret));
    QFile::link(QStringLiteral("../../.ssh/id_rsa"), docs + QStringLiteral("/letter.txt"));
    QDir().mkpath(docs + QStringLiteral("/sub"));
    QFile::link(dir->file(QStringLiteral("home/.ssh")), docs + QStringLiteral("/keys"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(docs + QStringLiteral("/pipe.txt")).constData(), 0600), 0);
    const QString file = makeProject(root, QStringLiteral("en"), QStringLiteral("Family.kldb"));
    {
        db::Connection c;
        c.open(file);
        for (const QString& p : QStringList{docs + QStringLiteral("/photo.jpg"), docs + QStringLiteral("/letter.txt"),
                                 docs + QStringLiteral("/keys/id_rsa"), docs + QStringLiteral("/pipe.txt"),
                                 dir->file(QStringLiteral("home/notes.txt")), docs + QStringLiteral("/../../notes.txt")})
            c.exec(QStringLiteral("INSERT INTO DOC (ALBUM_ID, DOC_NAME, FILE_NAME, FILE_PATH) VALUES (1, ?, ?, ?)"),
                   {{{}, QFileInfo(p).fileName()}, {{}, QFileInfo(p).fileName()}, {{}, p}});
    }
    const int projId = registerAsIs(file, docs);

    // The one routine every copier uses, by itself.
    const struct {
        QString path;
        FileRefusal why;
    } checks[] = {
        {docs + QStringLiteral("/photo.jpg"), FileRefusal::None},
        {docs + QStringLiteral("/letter.txt"), FileRefusal::Link},
        {docs + QStringLiteral("/keys/id_rsa"), FileRefusal::Outside},
        {docs + QStringLiteral("/pipe.txt"), FileRefusal::NotRegular},
        {docs + QStringLiteral("/sub"), FileRefusal::NotRegular},
        {docs + QStringLiteral("/none.txt"), FileRefusal::Missing},
        {dir->file(QStringLiteral("home/notes.txt")), FileRefusal::Outside},
        {docs + QStringLiteral("/../../notes.txt"), FileRefusal::Outside},
    };
    for (const auto& c : checks)
        EXPECT_EQ(checkInsideFolder(c.path, docs), c.why) << c.path.toStdString();
    EXPECT_EQ(readInsideFolder(docs + QStringLiteral("/photo.jpg"), docs, 1024), QByteArray("the photo itself"));
    FileRefusal why = FileRefusal::None;
    EXPECT_TRUE(readInsideFolder(docs + QStringLiteral("/photo.jpg"), docs, 4, &why).isEmpty());
    EXPECT_EQ(why, FileRefusal::TooLarge);

    struct Way {
        const char* name;
        std::function<QString()> run; // the folder that received the output
    };
    const Way ways[] = {
        {"copy",
         [&] {
             copy::JobResult r;
             const QString out = copyOut(projId, file, QStringLiteral("copy"), copy::Variant::Copy, &r);
             int links = 0, outside = 0;
             for (const copy::Problem& p : r.problems) {
                 links += p.reason == GetUIString(sCopyFileLink);
                 outside += p.reason == GetUIString(sCopyFileOutside);
             }
             EXPECT_EQ(links, 1);
             EXPECT_EQ(outside, 3);
             EXPECT_EQ(r.problems.size(), 5); // and the pipe, not a file
             return out;
         }},
        {"merge", [&] { return copyOut(projId, file, QStringLiteral("merge"), copy::Variant::Merge); }},
        {"GEDCOM with media", [&] { return gedcomOut(file, docs, QStringLiteral("ged")); }},
        {"project archive", [&] { return archiveOut(file, docs, QStringLiteral("zip")); }},
    };
    for (const Way& w : ways) {
        SCOPED_TRACE(w.name);
        // Read, the pipe would hold the run for ever: it ends.
        const QString out = w.run();
        const QByteArray written = bytesBelow(out);
        EXPECT_TRUE(written.contains("the photo itself"));
        EXPECT_FALSE(written.contains(kSecret));
    }
    EXPECT_EQ(bytesBelow(dir->file(QStringLiteral("home/.ssh"))), kSecret);

    // The picture box's "select from project" takes a document's picture from
    // its file only inside the folder; a link gives the stored preview.
    QImage face(40, 30, QImage::Format_RGB32);
    face.fill(Qt::red);
    const QByteArray secretPicture = encodedPicture(face, "png");
    ASSERT_TRUE(writeBytes(dir->file(QStringLiteral("home/face.png")), secretPicture));
    face.fill(Qt::green);
    const QByteArray ownPicture = encodedPicture(face, "png");
    ASSERT_TRUE(writeBytes(docs + QStringLiteral("/portrait.png"), ownPicture));
    QFile::link(QStringLiteral("../../face.png"), docs + QStringLiteral("/face.png"));
    face.fill(Qt::blue);
    const QByteArray preview = encodedPicture(face, "jpeg");
    db::Connection c;
    c.open(file);
    const std::pair<QString, QByteArray> picks[] = {{docs + QStringLiteral("/portrait.png"), ownPicture},
                                                    {docs + QStringLiteral("/face.png"), preview},
                                                    {dir->file(QStringLiteral("home/face.png")), preview}};
    for (const auto& [path, expected] : picks) {
        c.exec(QStringLiteral("INSERT INTO DOC (ALBUM_ID, DOC_NAME, FILE_NAME, FILE_EXT, FILE_PATH, IMAGE_FOTO) "
                              "VALUES (1, 'Face', 'face.png', 'PNG', ?, ?)"),
               {{{}, path}, {{}, preview}});
        EXPECT_EQ(projectPictureBytes(c, static_cast<int>(c.lastInsertId()), docs), expected) << path.toStdString();
    }
}

// A received project whose documents folder is a link, or lies behind one:
// the import lists the folder and no row keeps a file; a project whose rows
// point through it (registered before these checks) gives no copier, and no
// delete, anything of the user's.
TEST_F(ReceivedFolders, LinkedDocumentsFolderTable)
{
    ASSERT_TRUE(writeBytes(dir->file(QStringLiteral("home/.ssh/id_rsa")), kSecret));
    ASSERT_TRUE(writeBytes(dir->file(QStringLiteral("home/Pictures/IMG_0001.JPG")), kSecret));
    ASSERT_TRUE(writeBytes(dir->file(QStringLiteral("home/hold/Family_files/holiday.jpg")), kSecret));
    const struct {
        const char* name;
        const char* link;   // made at home/Downloads/<name>/<link> ...
        const char* target; // ... pointing here
        const char* docs;   // the documents folder below home/Downloads/<name>
        const char* file;   // the file the rows name, behind the link
    } rows[] = {
        {"keys", "Family_files", "../../.ssh", "Family_files", "id_rsa"},
        {"pictures", "Family_files", "../../Pictures", "Family_files", "IMG_0001.JPG"},
        {"between", "sub", "../../hold", "sub/Family_files", "holiday.jpg"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const QString root = dir->file(QStringLiteral("home/Downloads/") + QString::fromLatin1(r.name));
        QDir().mkpath(root);
        ASSERT_TRUE(QFile::link(QString::fromLatin1(r.target), root + QLatin1Char('/') + QString::fromLatin1(r.link)));
        const QString docs = root + QLatin1Char('/') + QString::fromLatin1(r.docs);
        const QString name = QString::fromLatin1(r.file);
        const QString file = received(root, QStringLiteral("Family"), {name});

        const gedcom::ProjectImportResult imported = gedcom::importOtherProject(master, file, docs);
        ASSERT_TRUE(imported.ok) << imported.error.toStdString();
        EXPECT_EQ(imported.skippedLinks, QStringList{docs});
        for (const QString& p : rowPaths(file))
            EXPECT_TRUE(p.isEmpty()) << p.toStdString();
        ASSERT_EQ(deleteProjectFiles(master, imported.projectId, binDir()), ProjectDeleteResult::Deleted);

        // The same project with its rows pointing through the link.
        const QString again = received(root, QStringLiteral("Family"), {});
        {
            db::Connection c;
            c.open(again);
            c.exec(QStringLiteral("INSERT INTO DOC (ALBUM_ID, DOC_NAME, FILE_NAME, FILE_PATH) VALUES (1, ?, ?, ?)"),
                   {{{}, name}, {{}, name}, {{}, QString(docs + QLatin1Char('/') + name)}});
        }
        const int projId = registerAsIs(again, docs);
        const QString tag = QString::fromLatin1(r.name);
        for (const QString& out : {copyOut(projId, again, tag + QStringLiteral("-copy"), copy::Variant::Copy),
                                   copyOut(projId, again, tag + QStringLiteral("-merge"), copy::Variant::Merge),
                                   gedcomOut(again, docs, tag + QStringLiteral("-ged")),
                                   archiveOut(again, docs, tag + QStringLiteral("-zip"))})
            EXPECT_FALSE(bytesBelow(out).contains(kSecret)) << out.toStdString();
        {
            db::Connection c;
            c.open(again);
            const int first = c.scalar(QStringLiteral("SELECT MIN(DOC_ID) FROM DOC")).toInt();
            db::Transaction t(c);
            deleteDocument(c, first, docs, keptFiles(master, projId));
            t.commit();
        }
        ASSERT_EQ(deleteProjectFiles(master, projId, binDir()), ProjectDeleteResult::Deleted);
    }
    EXPECT_EQ(bytesBelow(dir->file(QStringLiteral("home/.ssh"))), kSecret);
    EXPECT_EQ(bytesBelow(dir->file(QStringLiteral("home/Pictures"))), kSecret);
    EXPECT_EQ(bytesBelow(dir->file(QStringLiteral("home/hold"))), kSecret);
}

// Files present at import and named by the rows are the project's while they
// stay as they were; a file that came later, or changed, is the user's.
TEST_F(ReceivedFolders, ImportedFilesGoOnlyUnchanged)
{
    const QString root = dir->file(QStringLiteral("home/Downloads/Own"));
    const QString docs = root + QStringLiteral("/Own_files");
    ASSERT_TRUE(writeBytes(docs + QStringLiteral("/kept.jpg"), "as received"));
    ASSERT_TRUE(writeBytes(docs + QStringLiteral("/changed.jpg"), "as received"));
    const QString file = received(root, QStringLiteral("Own"),
                                  {QStringLiteral("kept.jpg"), QStringLiteral("changed.jpg"), QStringLiteral("IMG_0002.JPG")});
    const gedcom::ProjectImportResult imported = gedcom::importOtherProject(master, file, docs);
    ASSERT_TRUE(imported.ok) << imported.error.toStdString();
    ASSERT_TRUE(writeBytes(docs + QStringLiteral("/changed.jpg"), "edited by the user afterwards"));
    ASSERT_TRUE(writeBytes(docs + QStringLiteral("/IMG_0002.JPG"), "the camera's, under a row's name"));
    ASSERT_TRUE(writeBytes(docs + QStringLiteral("/letter.doc"), "saved into the folder later"));
    QStringList kept;
    ASSERT_EQ(deleteProjectFiles(master, imported.projectId, binDir(), &kept), ProjectDeleteResult::Deleted);
    EXPECT_FALSE(QFileInfo::exists(docs + QStringLiteral("/kept.jpg")));
    kept.sort();
    EXPECT_EQ(kept, (QStringList{docs + QStringLiteral("/IMG_0002.JPG"), docs + QStringLiteral("/changed.jpg"),
                                 docs + QStringLiteral("/letter.doc")}));
    for (const QString& k : std::as_const(kept))
        EXPECT_TRUE(QFileInfo::exists(k)) << k.toStdString();
}

// A sparse document: a copier keeps its holes, or refuses it over the limit
// with its name; no copier writes gigabytes of zeros.
TEST_F(ReceivedFolders, SparseDocumentThroughTheCopiers)
{
    const qint64 gib = 1024LL * 1024 * 1024;
    const QString root = dir->file(QStringLiteral("home/Family"));
    const QString docs = root + QStringLiteral("/Family_files");
    QDir().mkpath(docs);
    const struct {
        const char* name;
        qint64 size;
        bool copied;
    } rows[] = {
        {"huge.bin", 10 * gib, false},
        {"large.bin", gib, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const QString name = QString::fromLatin1(r.name);
        {
            QFile f(docs + QLatin1Char('/') + name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_TRUE(f.resize(r.size));
            ASSERT_TRUE(f.seek(r.size / 2));
            f.write("data");
        }
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(docs + QLatin1Char('/') + name).constData(), &st), 0);
        if (st.st_blocks * 512 > 1024 * 1024)
            FAIL() << "the temporary folder's file system keeps no holes: set TMPDIR to a folder on one that does (ext4, XFS, Btrfs, tmpfs)";
        const QString file = received(root, QStringLiteral("Family"), {});
        {
            db::Connection c;
            c.open(file);
            c.exec(QStringLiteral("INSERT INTO DOC (ALBUM_ID, DOC_NAME, FILE_NAME, FILE_PATH) VALUES (1, ?, ?, ?)"),
                   {{{}, name}, {{}, name}, {{}, QString(docs + QLatin1Char('/') + name)}});
        }
        const int projId = registerAsIs(file, docs);
        copy::JobResult copied;
        const QString copyFolder = copyOut(projId, file, name + QStringLiteral("-copy"), copy::Variant::Copy, &copied);
        QString gedFolder;
        QString gedError;
        try {
            gedFolder = gedcomOut(file, docs, name + QStringLiteral("-ged"));
        } catch (const Error& e) {
            gedError = messageOf(e);
        }
        if (r.copied) {
            EXPECT_TRUE(gedError.isEmpty()) << gedError.toStdString();
            for (const QString& copy : {QString(copyFolder + QStringLiteral("/") + name + QStringLiteral("-copy_files/") + name),
                                        QString(gedFolder + QStringLiteral("/Family.ged_files/") + name)}) {
                ASSERT_EQ(::stat(QFile::encodeName(copy).constData(), &st), 0) << copy.toStdString();
                EXPECT_EQ(st.st_size, r.size);
                EXPECT_LT(st.st_blocks * 512, 1024 * 1024);
            }
        } else {
            EXPECT_TRUE(gedError.contains(name)) << gedError.toStdString();
            ASSERT_EQ(copied.problems.size(), 1);
            EXPECT_TRUE(copied.problems.at(0).reason.contains(name)) << copied.problems.at(0).reason.toStdString();
            EXPECT_FALSE(QFileInfo::exists(copyFolder + QStringLiteral("/") + name + QStringLiteral("-copy_files/") + name));
        }
        QFile::remove(docs + QLatin1Char('/') + name);
        master.exec(QStringLiteral("DELETE FROM PROJ WHERE PROJ_ID = ?"), {{{}, projId}});
        QFile::remove(file);
    }
}

// A project copied or merged into itself is refused by the run itself, also
// when the target is named through a link.
TEST_F(ReceivedFolders, RunRefusesAProjectIntoItself)
{
    const QString file = makeProject(dir->file(QStringLiteral("p")), QStringLiteral("en"), QStringLiteral("Self.kldb"));
    ASSERT_TRUE(QFile::link(file, dir->file(QStringLiteral("p/alias.kldb"))));
    const qint64 size = QFileInfo(file).size();
    for (const QString& target : {file, dir->file(QStringLiteral("p/alias.kldb")), dir->file(QStringLiteral("p/../p/Self.kldb"))}) {
        for (copy::Variant v : {copy::Variant::Copy, copy::Variant::Merge}) {
            copy::JobOptions o;
            o.masterPath = masterPath;
            o.templateDir = binDir();
            o.targetFile = target;
            o.docFolder = dir->file(QStringLiteral("p/Self_files"));
            o.sources << copy::JobSource{0, QStringLiteral("Self"), file, {}};
            o.variant = v;
            const copy::JobResult r = copy::runCopyJob(o);
            EXPECT_FALSE(r.ok) << target.toStdString();
            EXPECT_TRUE(r.error.contains(QStringLiteral("Self.kldb"))) << r.error.toStdString();
        }
    }
    EXPECT_EQ(QFileInfo(file).size(), size);
}

} // namespace kl::test
