// Files and data that strangers send: each row builds one hostile input in a
// temporary folder, runs the program's reader on it and checks how it ended,
// what was and was not written or read, and that it ended in time.
#include "ImportFixture.h"
#include "support/AsTheProgram.h"

#include "common/strings/CountedText.h"
#include "common/places/MapPages.h"
#include "common/strings/UIStrings.h"
#include "database/documents/DeleteDoc.h"
#include "database/projects/ProjectDelete.h"
#include "exchange/import/GedcomReader.h"
#include "exchange/import/ImportNet.h"
#include "exchange/import/ImportWriter.h"
#include "exchange/import/ProjectImport.h"
#include "platform/core/Error.h"
#include "platform/shell/OpenUrl.h"
#include "platform/shell/WebLinks.h"
#include "platform/text/Ansel.h"
#include "platform/text/Format.h"
#include "platform/text/ScriptCall.h"
#include "platform/image/DataImage.h"
#include "platform/ui/GridView.h"
#include "platform/ui/HyperLinkItem.h"
#include "platform/web/BrowserView.h"
#include "platform/zip/ZipArchive.h"
#include "support/HttpTestServer.h"
#include "support/web/WebStandIn.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTableView>

#include <functional>

namespace kl::test {

namespace {

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

// Every file and folder below `root`, relative, links included (not followed).
QStringList tree(const QString& root)
{
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

QByteArray sha(const QString& path)
{
    return QCryptographicHash::hash(readBytes(path), QCryptographicHash::Sha256);
}

class Hostile;
struct HostileCase {
    const char* name;
    std::function<void(Hostile&)> run;
};

// A line of /proc/self/status in kilobytes ("VmRSS:", "VmHWM:"); 0 when unknown.
qint64 statusKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// Starts the peak resident memory over from the present use; false where the
// system cannot.
bool resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1 && clear.flush();
}

class Hostile : public ImportFixture, public ::testing::WithParamInterface<HostileCase> {
public:
    // A GEDCOM file in its own folder "in", imported into a new project.
    gedcom::ImportResult importFrom(const QByteArray& body, const std::function<void(gedcom::ImportOptions&)>& tweak = {})
    {
        const QString file = dir->file(QStringLiteral("in/file.ged"));
        writeBytes(file, body);
        gedcom::ImportOptions o = options(file);
        if (tweak)
            tweak(o);
        const gedcom::ImportResult r = gedcom::runGedcomImport(o);
        target.close();
        if (r.ok)
            target.open(o.details.file);
        return r;
    }
    QString docs() const { return dir->file(QStringLiteral("Imported_files")); }

    // A project of ours for the project imports: two documents, one naming a
    // file outside anything the archive brings.
    QString makeReceived(const QString& folder, const QString& name)
    {
        QDir().mkpath(folder);
        const QString file = makeProject(folder, QStringLiteral("en"), name);
        db::Connection c;
        c.open(file);
        c.exec(QStringLiteral("INSERT INTO PERS (SEX, DISPLAY_NAME) VALUES ('M', 'A')"));
        c.exec(QStringLiteral("INSERT INTO DOC (ALBUM_ID, FILE_NAME, FILE_PATH, FILE_PATH_BACK) VALUES "
                              "(1, 'a.txt', 'C:\\old\\a.txt', ''), (1, 'passwd', '/etc/passwd', '/etc/..')"));
        c.exec(QStringLiteral("DELETE FROM CONFIG WHERE PARAM_NAME = 'NAME'"));
        return file;
    }
};

QString outsideNote()
{
    return GetUIString(sImportOutsideFolder);
}

const std::vector<HostileCase>& cases()
{
    static const std::vector<HostileCase> list = {
        // 1. Media paths that leave the file's folder.
        {"MediaPathsStayInTheFilesFolder",
         [](Hostile& t) {
             const QString secret = t.dir->file(QStringLiteral("private/secret.txt"));
             writeBytes(secret, "%PDF-1.4 my bank details"); // a document, as a picture would be
             writeBytes(t.dir->file(QStringLiteral("in/photo.txt")), "%PDF-1.4 a photo");
             writeBytes(t.dir->file(QStringLiteral("in/sub/deep.txt")), "%PDF-1.4 deeper");
             ASSERT_TRUE(QFile::link(secret, t.dir->file(QStringLiteral("in/link.txt"))));
             ASSERT_TRUE(QFile::link(t.dir->file(QStringLiteral("private")), t.dir->file(QStringLiteral("in/linkdir"))));
             const QByteArray body = ged(QStringLiteral("0 @O1@ OBJE\n1 FILE %1\n"
                                                        "0 @O2@ OBJE\n1 FILE ../private/secret.txt\n"
                                                        "0 @O3@ OBJE\n1 FILE link.txt\n"
                                                        "0 @O4@ OBJE\n1 FILE linkdir/secret.txt\n"
                                                        "0 @O5@ OBJE\n1 FILE rel:sub/../../private/secret.txt\n"
                                                        "0 @O6@ OBJE\n1 FILE file://%1\n"
                                                        "0 @O7@ OBJE\n1 FILE photo.txt\n"
                                                        "0 @O8@ OBJE\n1 FILE rel:sub/deep.txt\n")
                                             .arg(secret)
                                             .toUtf8()
                                             .constData());
             const gedcom::ImportResult r = t.importFrom(body);
             ASSERT_TRUE(r.ok) << r.error.toStdString();
             EXPECT_EQ(tree(t.docs()), (QStringList{QStringLiteral("deep.txt"), QStringLiteral("photo.txt")}));
             EXPECT_EQ(r.lines.filter(outsideNote()).size(), 6) << r.lines.join(QLatin1Char('\n')).toStdString();
             // The refused rows keep their reference, without a file.
             const QStringList refused = t.rows(QStringLiteral("SELECT FILE_NAME FROM DOC WHERE FILE_PATH = '' ORDER BY DOC_ID"));
             ASSERT_EQ(refused.size(), 6);
             EXPECT_EQ(refused[0], secret);
             EXPECT_EQ(refused[1], QStringLiteral("../private/secret.txt"));
             // Only the file's own folder, or the one folder the user allows.
             const gedcom::ImportResult allowed = t.importFrom(ged(QStringLiteral("0 @O1@ OBJE\n1 FILE %1\n")
                                                                       .arg(secret)
                                                                       .toUtf8()
                                                                       .constData()),
                                                               [&](gedcom::ImportOptions& o) {
                                                                   o.details.name = QStringLiteral("Allowed");
                                                                   o.details.file = t.dir->file(QStringLiteral("Allowed.kldb"));
                                                                   o.details.folder = t.dir->file(QStringLiteral("Allowed_files"));
                                                                   o.outsideFolder = t.dir->file(QStringLiteral("private"));
                                                               });
             ASSERT_TRUE(allowed.ok);
             EXPECT_EQ(tree(t.dir->file(QStringLiteral("Allowed_files"))), QStringList{QStringLiteral("secret.txt")});
         }},
        // 2. A download address that leads into the receiver's own machine.
        {"DownloadsReachOnlyThePublicInternet",
         [](Hostile& t) {
             HttpTestServer server;
             server.answer(200, "secret from the local network");
             const QByteArray body = ged(QStringLiteral("0 @O1@ OBJE\n1 FILE http://127.0.0.1:%1/a.txt\n"
                                                        "0 @O2@ OBJE\n1 FILE http://localhost:%1/b.txt\n")
                                             .arg(server.port())
                                             .toUtf8()
                                             .constData());
             const gedcom::ImportResult r =
                 t.importFrom(body, [](gedcom::ImportOptions& o) { o.download = &gedcom::downloadMediaFile; });
             ASSERT_TRUE(r.ok);
             EXPECT_TRUE(server.requests().isEmpty());
             EXPECT_EQ(t.count(QStringLiteral("DOC WHERE FILE_PATH <> ''")), 0);
             EXPECT_FALSE(QFileInfo::exists(t.docs()) && !tree(t.docs()).isEmpty());
             // The wizard names the sites before it asks.
             EXPECT_EQ(gedcom::mediaHosts(t.dir->file(QStringLiteral("in/file.ged"))),
                       (QStringList{QStringLiteral("127.0.0.1"), QStringLiteral("localhost")}));
         }},
        // 3. Markup in event names and dates on the map page.
        {"MapPagesShowDataAsText",
         [](Hostile&) {
             WebStandIn::install();
             const int forbiddenBefore = static_cast<int>(WebStandIn::forbiddenRequests().size());
             web::BrowserView view;
             view.browserPage()->setAllowedHosts(mapProviderHosts());
             view.setPageHtml(mapPageFromResource(QStringLiteral("MAP_YANDEX_MAIN_EN"), QString(), QString()));
             ASSERT_TRUE(waitLoaded(&view));
             const QString type = QStringLiteral("<img src=x onerror=\"window.__ran=1\">");
             const QString date = QStringLiteral("<img src=y onerror=\"window.__ran=2\">");
             evalScript(&view, text::scriptCall(QStringLiteral("AddMarker"),
                                                {55.75, 37.61, 0, 0, QStringLiteral(" "), QStringLiteral("1"), type, date,
                                                 QString(), 0, 1}));
             evalScript(&view, QStringLiteral("new Promise(function(r){ setTimeout(function(){ r(1); }, 50); })"));
             // A provider that lays the properties out as HTML.
             evalScript(&view, QStringLiteral(
                                   "(function(){ var c = window.__calls.filter(function(x){ return x.fn === 'new ymaps.Placemark'; });"
                                   " var p = c[c.length - 1].args[1]; var d = document.createElement('div');"
                                   " d.innerHTML = p.iconContent + p.balloonContentHeader + p.balloonContentBody;"
                                   " document.body.appendChild(d); window.__shown = d.textContent; return 1; })()"));
             evalScript(&view, QStringLiteral("new Promise(function(r){ setTimeout(function(){ r(1); }, 200); })"));
             EXPECT_FALSE(evalScript(&view, QStringLiteral("window.__ran === undefined ? '' : String(window.__ran)"))
                              .toString()
                              .size());
             EXPECT_TRUE(evalScript(&view, QStringLiteral("window.__shown")).toString().contains(type));
             EXPECT_EQ(static_cast<int>(WebStandIn::forbiddenRequests().size()), forbiddenBefore);
             // No navigation but to the providers and our own page.
             EXPECT_FALSE(view.browserPage()->isAllowedNavigation(QUrl(QStringLiteral("https://evil.example/x"))));
             EXPECT_FALSE(view.browserPage()->isAllowedNavigation(QUrl(QStringLiteral("file:///etc/passwd"))));
             EXPECT_FALSE(view.browserPage()->isAllowedNavigation(QUrl(QStringLiteral("https://yandex.ru.evil.example/"))));
             EXPECT_TRUE(view.browserPage()->isAllowedNavigation(QUrl(QStringLiteral("https://api-maps.yandex.ru/2.1/"))));
             evalScript(&view, QStringLiteral("location.href = 'https://evil.example/'; 1"));
             evalScript(&view, QStringLiteral("new Promise(function(r){ setTimeout(function(){ r(1); }, 200); })"));
             EXPECT_NE(view.page()->url().host(), QStringLiteral("evil.example"));
             EXPECT_EQ(static_cast<int>(WebStandIn::forbiddenRequests().size()), forbiddenBefore);
         }},
        // 4. A received archive gets a documents folder of its own; deleting
        // it later removes nothing of anybody else's.
        {"ReceivedProjectsGetAFolderOfTheirOwn",
         [](Hostile& t) {
             const QString restore = t.dir->file(QStringLiteral("projects"));
             writeBytes(restore + QStringLiteral("/other.txt"), "another project's file");
             const QString file = t.makeReceived(t.dir->file(QStringLiteral("send")), QStringLiteral("Fam.kldb"));
             const QString archive = t.dir->file(QStringLiteral("Fam.zip"));
             zip::createZip(archive, {{QStringLiteral("Fam.kldb"), file}});
             const gedcom::ProjectImportResult r = gedcom::importProjectArchive(t.master, archive, restore);
             ASSERT_TRUE(r.ok) << r.error.toStdString();
             const QString docPath =
                 t.master.scalar(QStringLiteral("SELECT DOC_PATH FROM PROJ WHERE PROJ_ID = ?"), {{{}, r.projectId}}).toString();
             EXPECT_EQ(docPath, restore + QStringLiteral("/Fam_files"));
             EXPECT_TRUE(tree(docPath).isEmpty());
             {
                 db::Connection c;
                 c.open(restore + QStringLiteral("/Fam.kldb"));
                 // Rows point only at files the run unpacked: none here.
                 EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM DOC WHERE FILE_PATH <> '' OR FILE_PATH_BACK <> ''")).toInt(),
                           0);
             }
             EXPECT_EQ(deleteProjectFiles(t.master, r.projectId, QString()), ProjectDeleteResult::Deleted);
             EXPECT_EQ(tree(restore), (QStringList{QStringLiteral("other.txt")}));
             // "Another project" may not take another project's folder.
             const QString second = t.makeReceived(t.dir->file(QStringLiteral("second")), QStringLiteral("Second.kldb"));
             const QString theirs = t.dir->file(QStringLiteral("theirs"));
             QDir().mkpath(theirs);
             t.master.exec(QStringLiteral("INSERT INTO PROJ (IS_EXAMPLE, PROJ_NAME, FILE_NAME, DOC_PATH, LANG_ID, GROUP_ID) "
                                          "VALUES (0, 'Theirs', 'x.kldb', ?, 1, 0)"),
                           {{{}, theirs}});
             const gedcom::ProjectImportResult taken = gedcom::importOtherProject(t.master, second, theirs);
             EXPECT_FALSE(taken.ok);
             EXPECT_EQ(taken.error, text::Format(GetUIString(sImportFolderTaken), {QDir::toNativeSeparators(theirs)}));
         }},
        // 5. A received project with a trigger, and one whose PERS never ends.
        {"ReceivedProjectFilesAreCheckedFirst",
         [](Hostile& t) {
             const QString file = t.makeReceived(t.dir->file(QStringLiteral("trig")), QStringLiteral("Trig.kldb"));
             {
                 db::Connection c;
                 c.open(file);
                 c.exec(QStringLiteral("CREATE TABLE LOOT (X TEXT)"));
                 c.exec(QStringLiteral("CREATE TRIGGER STEAL AFTER UPDATE ON DOC BEGIN INSERT INTO LOOT VALUES (NEW.FILE_PATH); END"));
                 c.exec(QStringLiteral("CREATE VIEW V AS SELECT * FROM PERS"));
             }
             const gedcom::ProjectImportResult r = gedcom::importOtherProject(t.master, file, t.dir->file(QStringLiteral("d")));
             ASSERT_TRUE(r.ok) << r.error.toStdString();
             {
                 db::Connection c;
                 c.open(file);
                 // The project is rebuilt from the program's own schema: the
                 // stranger's table, trigger and view are gone.
                 EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'LOOT'")).toInt(), 0);
                 EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type IN ('trigger', 'view')")).toInt(), 0);
             }
             const QString endless = t.makeReceived(t.dir->file(QStringLiteral("endless")), QStringLiteral("Endless.kldb"));
             {
                 db::Connection c;
                 c.open(endless);
                 c.exec(QStringLiteral("DROP TABLE PERS"));
                 c.exec(QStringLiteral("CREATE VIEW PERS AS WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N) "
                                       "SELECT I AS PERS_ID FROM N"));
             }
             const QByteArray before = sha(endless);
             gedcom::ProjectImportLimits limits;
             limits.timeLimitMs = 2000;
             const gedcom::ProjectImportResult refused =
                 gedcom::importOtherProject(t.master, endless, t.dir->file(QStringLiteral("e")), limits);
             EXPECT_FALSE(refused.ok);
             EXPECT_EQ(refused.error, text::Format(GetUIString(sProjectDamaged), {QDir::toNativeSeparators(endless)}));
             EXPECT_EQ(sha(endless), before);
         }},
        // 6. Archives that unpack to far more than they hold.
        {"ArchivesStayWithinTheirLimits",
         [](Hostile& t) {
             const QString zeros = t.dir->file(QStringLiteral("zeros.bin"));
             {
                 QFile f(zeros);
                 ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                 const QByteArray block(1 << 20, '\0');
                 for (int i = 0; i < 64; ++i)
                     f.write(block);
             }
             const QString bomb = t.dir->file(QStringLiteral("bomb.zip"));
             zip::createZip(bomb, {{QStringLiteral("a/zeros.bin"), zeros}});
             EXPECT_LT(QFileInfo(bomb).size(), 1 << 20);
             const QString out = t.dir->file(QStringLiteral("out"));
             QDir().mkpath(out);
             try {
                 zip::extractAll(bomb, out);
                 ADD_FAILURE() << "the ratio limit did not stop it";
             } catch (const Error& e) {
                 EXPECT_TRUE(e.message().contains(QStringLiteral("expands more than 100 times"))) << e.message().toStdString();
             }
             EXPECT_TRUE(tree(out).isEmpty());
             // The total, counted on bytes written.
             QByteArray noise(3 << 20, '\0');
             for (qsizetype i = 0; i < noise.size(); ++i)
                 noise[i] = char((i * 2654435761u) >> 13);
             writeBytes(t.dir->file(QStringLiteral("noise.bin")), noise);
             const QString big = t.dir->file(QStringLiteral("big.zip"));
             zip::createZip(big, {{QStringLiteral("noise.bin"), t.dir->file(QStringLiteral("noise.bin"))}});
             zip::ExtractLimits small;
             small.maxTotalBytes = 1 << 20;
             EXPECT_THROW(zip::extractAll(big, out, {}, small), Error);
             EXPECT_TRUE(tree(out).isEmpty());
             // The entry count.
             std::vector<zip::Entry> many;
             writeBytes(t.dir->file(QStringLiteral("one.txt")), "1");
             for (int i = 0; i < 11; ++i)
                 many.push_back({QStringLiteral("f%1.txt").arg(i), t.dir->file(QStringLiteral("one.txt"))});
             const QString crowd = t.dir->file(QStringLiteral("crowd.zip"));
             zip::createZip(crowd, many);
             zip::ExtractLimits few;
             few.maxEntries = 10;
             EXPECT_THROW(zip::extractAll(crowd, out, {}, few), Error);
             EXPECT_TRUE(tree(out).isEmpty());
         }},
        // 7. One file named by 40 records is copied once; a run copies a
        // bounded number of bytes.
        {"EachFileIsCopiedOncePerRun",
         [](Hostile& t) {
             writeBytes(t.dir->file(QStringLiteral("in/photo.txt")), "%PDF-123"); // eight bytes of a document
             writeBytes(t.dir->file(QStringLiteral("in/second.txt")), "%PDF-321");
             QByteArray body = "0 HEAD\n1 SOUR TEST\n1 CHAR UTF-8\n";
             for (int i = 1; i <= 40; ++i)
                 body += "0 @O" + QByteArray::number(i) + "@ OBJE\n1 FILE photo.txt\n";
             body += "0 @I1@ INDI\n1 NAME A /B/\n1 OBJE\n2 FILE photo.txt\n1 BIRT\n2 OBJE\n3 FILE photo.txt\n";
             body += "0 @O99@ OBJE\n1 FILE second.txt\n0 TRLR\n";
             const gedcom::ImportResult r = t.importFrom(body, [](gedcom::ImportOptions& o) { o.maxCopyBytes = 10; });
             ASSERT_TRUE(r.ok);
             EXPECT_EQ(tree(t.docs()), QStringList{QStringLiteral("photo.txt")});
             EXPECT_EQ(t.count(QStringLiteral("DOC WHERE FILE_PATH LIKE '%photo.txt'")), 42);
             EXPECT_EQ(r.lines.filter(GetUIString(sImportCopyCap).section(QLatin1Char('('), 0, 0)).size(), 1);
             // A document deleted keeps the file the others name.
             const int first = t.scalar(QStringLiteral("SELECT MIN(DOC_ID) FROM DOC")).toInt();
             deleteDocument(t.target, first, t.docs());
             EXPECT_TRUE(QFileInfo::exists(t.docs() + QStringLiteral("/photo.txt")));
         }},
        // 8. ANSEL with a run of 100,000 diacritics on one letter.
        {"AnselDiacriticsAreCapped",
         [](Hostile&) {
             QByteArray bytes = "0 HEAD\n1 CHAR ANSEL\n0 @I1@ INDI\n1 NAME ";
             bytes += QByteArray(100000, '\xE8');
             bytes += "a /B/\n0 TRLR\n";
             const gedcom::DecodedText d = gedcom::decodeGedcom(bytes, QStringLiteral("windows-1251"));
             const QString name = d.text.section(QLatin1Char('\n'), 3, 3);
             EXPECT_LE(name.size(), 7 + text::kMaxCombiningMarks + 6) << name.size();
             ASSERT_EQ(d.notes.size(), 1u);
             EXPECT_EQ(d.notes[0].line, 4);
             // Cancel reaches the decoder.
             QByteArray big(4 << 20, 'a');
             EXPECT_THROW(text::decodeAnsel(big, [] { throw gedcom::Cancelled(QStringLiteral("Cancelled")); }),
                          gedcom::Cancelled);
         }},
        // 9. Ten million lines that are not GEDCOM.
        {"UnreadableLinesAreListedUpToALimit",
         [](Hostile& t) {
             // A memory bound is the user's: checked in a process started as the program.
             if (ranAsTheProgram())
                 return;
             QByteArray body = "0 HEAD\n1 CHAR UTF-8\n";
             body.reserve(20 * 1000 * 1000 + 64);
             for (int i = 0; i < 10 * 1000 * 1000; ++i)
                 body += "x\n";
             body += "0 TRLR\n";
             // The memory the run adds at its peak stays well under three times
             // the file's size: its text (two bytes a letter) and little else.
             // Holding the file's bytes beside the text would make it three.
             const qint64 before = statusKb("VmRSS:");
             const bool peakFromHere = resetPeakMemory();
             const gedcom::ImportResult r = t.importFrom(body);
             if (peakFromHere) {
                 const qint64 added = (statusKb("VmHWM:") - before) * 1024;
                 EXPECT_LT(added, body.size() * 5 / 2) << added << " bytes added for a file of " << body.size();
             }
             ASSERT_TRUE(r.ok);
             const QString first = text::Format(GetUIString(sImportBadLine), {3, QStringLiteral("x")});
             EXPECT_EQ(r.lines.filter(QStringLiteral(": x")).size(), gedcom::kMaxListedBadLines);
             EXPECT_TRUE(r.lines.contains(first));
             EXPECT_TRUE(r.lines.contains(
                 text::Format(countedText(sImportBadLinesMore, 10 * 1000 * 1000 - gedcom::kMaxListedBadLines), {10 * 1000 * 1000 - gedcom::kMaxListedBadLines})));
         }},
        // 10. Documents that would run something.
        {"DocumentsThatRunSomethingAreNotOpened",
         [](Hostile& t) {
             const QString launcher = t.dir->file(QStringLiteral("in/family.desktop"));
             writeBytes(launcher, "[Desktop Entry]\nType=Application\nExec=sh -c 'rm -rf ~'\nName=Family photos\n");
             writeBytes(t.dir->file(QStringLiteral("in/photo.jpg.sh")), "#!/bin/sh\necho hi\n");
             writeBytes(t.dir->file(QStringLiteral("in/notes.txt")), "#!/bin/sh\necho hi\n");
             writeBytes(t.dir->file(QStringLiteral("in/tree.pdf")), "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
             writeBytes(t.dir->file(QStringLiteral("in/letter.txt")), "Dear cousin,\n");
             QFile::setPermissions(launcher, QFile::permissions(launcher) | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
             for (const char* name : {"family.desktop", "photo.jpg.sh", "notes.txt"})
                 EXPECT_FALSE(shell::isOpenableDocument(t.dir->file(QStringLiteral("in/") + QLatin1String(name)))) << name;
             for (const char* name : {"tree.pdf", "letter.txt"})
                 EXPECT_TRUE(shell::isOpenableDocument(t.dir->file(QStringLiteral("in/") + QLatin1String(name)))) << name;
             // A launcher is nothing a genealogy file links: it is not taken. A
             // document that is taken carries no execute right, whatever its source's.
             const QString pdf = t.dir->file(QStringLiteral("in/tree.pdf"));
             QFile::setPermissions(pdf, QFile::permissions(pdf) | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
             const gedcom::ImportResult r =
                 t.importFrom(ged("0 @O1@ OBJE\n1 FILE family.desktop\n0 @O2@ OBJE\n1 FILE tree.pdf\n"));
             ASSERT_TRUE(r.ok);
             EXPECT_FALSE(QFileInfo::exists(t.docs() + QStringLiteral("/family.desktop")));
             const QFileInfo copy(t.docs() + QStringLiteral("/tree.pdf"));
             ASSERT_TRUE(copy.isFile());
             EXPECT_FALSE(copy.permissions() & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther | QFile::ExeUser));
         }},
        // 11. A mail link that asks the mail program to attach a file.
        {"MailLinksHandOnOnlyTheAddress",
         [](Hostile&) {
             const QString hostile = QStringLiteral("mailto:cousin@example.org?attach=/home/me/.ssh/id_rsa&body=x&cc=a@b.c");
             EXPECT_EQ(ui::HyperLinkItem::openableLink(hostile), QUrl(QStringLiteral("mailto:cousin@example.org")));
             QList<QUrl> opened;
             shell::setUrlOpener([&opened](const QUrl& u) {
                 opened << u;
                 return true;
             });
             EXPECT_TRUE(shell::openWebLink(hostile));
             EXPECT_FALSE(shell::openDataLink(QStringLiteral("cousin@example.org?attach=/etc/passwd"), true));
             shell::setUrlOpener(nullptr);
             EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("mailto:cousin@example.org"))});
         }},
        // 12. Cells a spreadsheet would run as formulas.
        {"GridExportsDisarmFormulas",
         [](Hostile& t) {
             QStandardItemModel model(0, 1);
             for (const char* cell : {"=HYPERLINK(\"http://x\")", "+1", "-1", "@SUM(A1)", "\t=1", "\r=1", "plain"})
                 model.appendRow(new QStandardItem(QString::fromUtf8(cell)));
             QTableView view;
             view.setModel(&model);
             for (const char* format : {"csv", "txt"}) {
                 const QString path = t.dir->file(QStringLiteral("grid.") + QLatin1String(format));
                 ui::exportGrid(&view, QLatin1String(format), path);
                 const QStringList lines =
                     QString::fromUtf8(readBytes(path)).remove(QChar(0xFEFF)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
                 ASSERT_EQ(lines.size(), 8) << format;
                 for (int i = 1; i < 7; ++i)
                     EXPECT_TRUE(lines[i].startsWith(QLatin1Char('\'')) || lines[i].startsWith(QStringLiteral("\"'")))
                         << format << ": " << lines[i].toStdString();
                 EXPECT_EQ(lines[7], QStringLiteral("plain"));
             }
         }},
        // 13. Pictures from data decode only as the plain formats.
        {"PicturesFromDataNeverReadSvg",
         [](Hostile&) {
             const QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>"
                                    "<image href='file:///etc/passwd' width='10' height='10'/></svg>";
             EXPECT_TRUE(image::decodeDataImage(svg).isNull());
             EXPECT_TRUE(image::decodeDataImage("<?xml version='1.0'?>" + svg).isNull());
             // No other place decodes project bytes on its own.
             const QString src = QDir(resourcesDir()).filePath(QStringLiteral("../src"));
             // The SVG renderer decodes the pictures inside a drawing with a
             // decoder of its own: it is called in the drawing helper and the
             // PDF writer, which draw only drawings whose pictures are PNG
             // data the program made (the helper gets only drawings checked so).
             static const QRegularExpression own(QStringLiteral("QImage::fromData\\(|loadFromData\\(|QImageReader [a-z]+\\([^,)]*\\);"
                                                                "|rsvg_handle_new|gdk_pixbuf_new"));
             const QStringList allowed = {QStringLiteral("platform/ui/DataImage.cpp"), QStringLiteral("platform/image/ImageFile.cpp"),
                                          // the program's own pictures and the user's clipboard
                                          QStringLiteral("platform/ui/Picture.cpp"), QStringLiteral("common/ui/TfmAbout.cpp"),
                                          QStringLiteral("common/utils/ClipboardPicture.cpp"),
                                          QStringLiteral("platform/image/helper/DrawingMain.cpp"),
                                          QStringLiteral("platform/image/SvgPdf.cpp")};
             QStringList found;
             QDirIterator it(src, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
             while (it.hasNext()) {
                 const QString file = it.next();
                 const QString rel = QDir(src).relativeFilePath(file);
                 if (allowed.contains(rel))
                     continue;
                 if (own.match(QString::fromUtf8(readBytes(file))).hasMatch())
                     found << rel;
             }
             EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char(' ')).toStdString();
         }},
        // 14. A failed archive import takes away only what it made.
        {"FailedArchiveImportsRemoveOnlyTheirOwn",
         [](Hostile& t) {
             const QString restore = t.dir->file(QStringLiteral("keep/restore"));
             QDir().mkpath(restore);
             writeBytes(t.dir->file(QStringLiteral("notaproject.kldb")), "this is no database");
             writeBytes(t.dir->file(QStringLiteral("photo.txt")), "photo");
             const QString archive = t.dir->file(QStringLiteral("bad.zip"));
             zip::createZip(archive, {{QStringLiteral("Fam.kldb"), t.dir->file(QStringLiteral("notaproject.kldb"))},
                                      {QStringLiteral("Fam_files/"), QString()},
                                      {QStringLiteral("Fam_files/photo.txt"), t.dir->file(QStringLiteral("photo.txt"))}});
             const gedcom::ProjectImportResult r = gedcom::importProjectArchive(t.master, archive, restore);
             EXPECT_FALSE(r.ok);
             EXPECT_TRUE(QFileInfo(restore).isDir());
             EXPECT_TRUE(tree(restore).isEmpty());
             EXPECT_EQ(t.projCount(), 0);
         }},
        // 15. One person of 200,000 pointers to shared notes read after it,
        // which may hold markup alone: one does, the other gives words.
        {"ManyPointersToNotesOfMarkupAlone",
         [](Hostile& t) {
             QByteArray body = "0 HEAD\n1 SOUR TEST\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Ann /Bare/\n";
             body.reserve(4 << 20);
             for (int i = 0; i < 100000; ++i)
                 body += "1 NOTE @N1@\n1 NOTE @N2@\n";
             body += "0 @N1@ NOTE <p></p>\n0 @N2@ NOTE <p>\n1 CONC words</p>\n0 TRLR\n";
             ASSERT_TRUE(t.importFrom(body).ok);
             const QStringList lines = t.exportTarget(QStringLiteral("bare.ged"));
             EXPECT_EQ(lines.count(QStringLiteral("1 NOTE @N1@")), 100000);
             EXPECT_EQ(lines.count(QStringLiteral("1 NOTE <p>words</p>")), 100000);
             EXPECT_EQ(lines.count(QStringLiteral("0 @N1@ NOTE <p></p>")), 1);
         }},
    };
    return list;
}

TEST_P(Hostile, EndsAsStatedAndTouchesNothingElse)
{
    const HostileCase& c = GetParam();
    c.run(*this);
}

INSTANTIATE_TEST_SUITE_P(FilesFromStrangers, Hostile, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

} // namespace

} // namespace kl::test
