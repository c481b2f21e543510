// Publishing a built site: the files that may leave it, the folder copy, the
// archive and its mail link, and the upload to a real FTP server over TLS
// (pyftpdlib on 127.0.0.1) with its failures.
#include "site/publish/SitePublish.h"

#include "common/SiteSettings.h"
#include "common/report/TfmTrace.h"
#include "common/strings/UIStrings.h"
#include "platform/ui/Dialogs.h"
#include "platform/zip/ZipArchive.h"
#include "site/ui/SitePublishBox.h"
#include "support/ProjectFixture.h"
#include "support/SyncTestClient.h"
#include "support/TempDir.h"
#include "support/Wait.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QDeadlineTimer>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

using namespace kl;
using namespace kl::site;

namespace {

// A distinctive text, so that a search through logs and messages can't hit it by chance. FtpServer
// doesn't pass it to the server script on the command line, so a change here must be matched by
// what the script accepts.
const QString kPassword = QStringLiteral("s3cret-Pass");

// Creates the parent folders first. A failed ASSERT leaves just this helper and not the test that
// called it, and it needs the void return type.
void write(const QString& file, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(file).path());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that can't be opened gives a marker text instead of an empty array, so a missing file and
// an empty one differ. The marker also reads as 0 when turned into a number, which the wait for
// the server's port relies on.
QByteArray read(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Bytes that a text conversion on the way would damage. As 7 and 256 share no factor, every run of
// 256 bytes holds each value once, zero, CR and LF included: the bytes begin 0, 7, 14, and byte 37
// is 259 % 256 = 3. 4096 bytes make 16 such runs.
QByteArray binary()
{
    QByteArray b;
    for (int i = 0; i < 4096; ++i)
        b.append(static_cast<char>(i * 7 % 256));
    return b;
}

// The relative names of the files a good copy of the site holds.
const QStringList kSiteFiles = {
    QStringLiteral("css/style.css"),        QStringLiteral("event/images/e_1.png"),
    QStringLiteral("index.html"),           QStringLiteral("person/person_1.html"),
    QStringLiteral("ref/reward_5.html"),    QStringLiteral("Семья/страница.html"),
};

// A built site with the folders the fixed lists forgot ("ref",
// "event/images"), an empty folder, a hidden file, and links planted to a file
// and a folder outside it.
struct SiteFolder {
    test::TempDir tmp;
    // Both lie side by side in tmp, so anything that follows a planted link out of the site ends
    // up in a folder the test can inspect.
    QString site, outside;

    SiteFolder()
    {
        site = tmp.file(QStringLiteral("KL_SITE_240203-140509"));
        outside = tmp.file(QStringLiteral("outside"));
        write(outside + QStringLiteral("/secret.txt"), "not for the web");
        // The byte order mark and the CRLF line ends make a copy that rewrites text show up in a
        // comparison of bytes.
        write(site + QStringLiteral("/index.html"), "\xEF\xBB\xBF<html>\r\n</html>\r\n");
        write(site + QStringLiteral("/css/style.css"), "body{}\r\n");
        write(site + QStringLiteral("/event/images/e_1.png"), binary());
        write(site + QStringLiteral("/person/person_1.html"), "<p>Ivan</p>\r\n");
        write(site + QStringLiteral("/ref/reward_5.html"), "<p>Medal</p>\r\n");
        write(site + QString::fromUtf8("/Семья/страница.html"), "<p>utf-8</p>\r\n");
        write(site + QStringLiteral("/.htaccess"), "Deny from all\n");
        QDir().mkpath(site + QStringLiteral("/fonts"));
        // By its name this is a person page like its neighbour; being a link is what must keep it
        // out. The second link does the same for a whole folder.
        QFile::link(outside + QStringLiteral("/secret.txt"), site + QStringLiteral("/person/person_2.html"));
        QFile::link(outside, site + QStringLiteral("/linked"));
    }
};

// Lists files by their names relative to the folder, sorted. Folder entries carry no source path
// and are dropped, so an empty folder such as "fonts" doesn't show here and the tests look for it
// separately.
QStringList filesBelow(const QString& folder)
{
    QStringList out;
    const std::vector<zip::Entry> entries = zip::folderEntries(folder, QString());
    for (const zip::Entry& e : entries)
        if (!e.sourcePath.isEmpty())
            out << e.name;
    out.sort();
    return out;
}

// Sorts a copy, so both sides of a comparison follow the same order whatever order a list was
// written in.
QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

} // namespace

TEST(SitePublish, OnlyTheSitesOwnFilesLeaveIt)
{
    SiteFolder f;
    QStringList names;
    for (const zip::Entry& e : publishableFiles(f.site))
        names << e.name;
    // The comparison includes the order: a folder comes before its contents, and the empty
    // "fonts/" has an entry of its own. The hidden file, the link among the person pages and the
    // linked folder are absent.
    EXPECT_EQ(names,
              (QStringList{QStringLiteral("css/"), QStringLiteral("css/style.css"), QStringLiteral("event/"),
                           QStringLiteral("event/images/"), QStringLiteral("event/images/e_1.png"),
                           QStringLiteral("fonts/"), QStringLiteral("index.html"), QStringLiteral("person/"),
                           QStringLiteral("person/person_1.html"), QStringLiteral("ref/"),
                           QStringLiteral("ref/reward_5.html"), QString::fromUtf8("Семья/"),
                           QString::fromUtf8("Семья/страница.html")}));

    // The archive holds the same, every byte as on disk.
    const QString archive = f.tmp.file(QStringLiteral("SITE_ARHIV.zip"));
    archiveSite(f.site, archive);
    QStringList archived;
    for (const zip::EntryInfo& e : zip::listEntries(archive)) {
        EXPECT_TRUE(zip::isSafeEntryName(e.name)) << e.name.toStdString();
        EXPECT_FALSE(e.isLink) << e.name.toStdString();
        if (!e.isDir)
            archived << e.name;
    }
    EXPECT_EQ(sorted(archived), sorted(kSiteFiles));
    // The pattern holds every byte value, so any change made while packing or unpacking would
    // show.
    EXPECT_EQ(zip::readEntry(archive, QStringLiteral("event/images/e_1.png")), binary());

    // So does a copy, into a folder that held a link where a site folder goes.
    const QString target = f.tmp.file(QStringLiteral("copy"));
    QDir().mkpath(target);
    // If the copy followed this link, reward_5.html would be written into the outside folder. The
    // checks below want a real folder in its place and nothing but secret.txt outside.
    QFile::link(f.outside, target + QStringLiteral("/ref"));
    copySite(f.site, target);
    // Names are compared before contents, because read() gives the same text for two missing
    // files.
    EXPECT_EQ(filesBelow(target), sorted(kSiteFiles));
    EXPECT_FALSE(QFileInfo(target + QStringLiteral("/ref")).isSymLink());
    EXPECT_TRUE(QDir(target + QStringLiteral("/fonts")).exists());
    EXPECT_EQ(read(target + QStringLiteral("/index.html")), read(f.site + QStringLiteral("/index.html")));
    EXPECT_EQ(QDir(f.outside).entryList(QDir::Files), QStringList{QStringLiteral("secret.txt")});
}

TEST(SitePublish, CopyIntoTheSiteIsRefused)
{
    // The targets are the site itself, a new folder in it and a path that leaves css through ".."
    // but still ends in the site. The last two don't exist yet, so the test for being inside can't
    // depend on the target being there.
    SiteFolder f;
    for (const QString& target :
         QStringList{f.site, f.site + QStringLiteral("/copy"), f.site + QStringLiteral("/css/../new/deeper")}) {
        EXPECT_TRUE(isInsideFolder(f.site, target)) << target.toStdString();
        EXPECT_THROW(copySite(f.site, target), Error) << target.toStdString();
    }
    // The refusal has to come before the target folder is created, or the site would keep an empty
    // "copy" folder.
    EXPECT_FALSE(QFileInfo::exists(f.site + QStringLiteral("/copy")));
    // Through a link to the site, too.
    QFile::link(f.site, f.tmp.file(QStringLiteral("alias")));
    EXPECT_TRUE(isInsideFolder(f.site, f.tmp.file(QStringLiteral("alias/sub"))));
    // The name begins with the site's whole path, so a plain comparison of prefixes would wrongly
    // take this neighbour for a folder in the site.
    EXPECT_FALSE(isInsideFolder(f.site, f.site + QStringLiteral("-next")));
}

TEST(SitePublish, ArchiveNameAndMailLink)
{
    // One-digit parts show the padding: 3 February 2024, 14:05:09 becomes 240203-140509.
    const QDateTime when(QDate(2024, 2, 3), QTime(14, 5, 9));
    EXPECT_EQ(siteArchivePath(QStringLiteral("/home/u/Projects"), when),
              QStringLiteral("/home/u/Projects/SITE_ARHIV_240203-140509.zip"));
    // Backslashes become slashes, and the one at the end doesn't lead to a double slash before the
    // archive's name.
    EXPECT_EQ(siteArchivePath(QStringLiteral("C:\\KL\\"), when), QStringLiteral("C:/KL/SITE_ARHIV_240203-140509.zip"));
    // With no folder given there is still a folder part before the name, so the result isn't a
    // bare file name.
    EXPECT_TRUE(siteArchivePath(QString(), when).endsWith(QStringLiteral("/SITE_ARHIV_240203-140509.zip")));

    const SiteMailTexts texts{QStringLiteral("Web Site"), QStringLiteral("Good day!"),
                              QStringLiteral("IMPORTANT INFORMATION"),
                              QStringLiteral("Do not forget to attach to the letter the archive file with the contents of the site."),
                              QStringLiteral("File location %s")};
    const QString d = QStringLiteral("/home/u/My Projects");
    const QString link = siteMailLink(QStringLiteral("me@x.org"), QStringLiteral("A&B"), siteArchivePath(d, when), texts);
    // Line ends in the body are encoded as %0D%0A and the quotes around the site's name as %22.
    // The ampersand in "A&B" becomes %26, so it can't begin a new field. The path is encoded too,
    // its slashes as %2F, and takes the place of %s.
    EXPECT_EQ(link,
              QStringLiteral("mailto:me@x.org?subject=Web%20Site%20%22A%26B%22&body=Good%20day%21%0D%0A%0D%0A"
                             "IMPORTANT%20INFORMATION%3A%0D%0A")
                  + QString::fromLatin1(QUrl::toPercentEncoding(texts.attach)) + QStringLiteral("%0D%0AFile%20location%20")
                  + QString::fromLatin1(QUrl::toPercentEncoding(d))
                  + QStringLiteral("%2FSITE_ARHIV_240203-140509.zip%0D%0A%0D%0A"));
    // Nothing typed adds a query part or a second recipient.
    const QString hostile = siteMailLink(QStringLiteral("me@x.org?cc=them@y.org&body=x"), QStringLiteral("a\"&body=b"),
                                         QStringLiteral("/t/a.zip"), texts);
    // One question mark opens the query and one ampersand parts subject from body. The marks typed
    // into the address and the site's name must arrive encoded, or these counts would rise.
    EXPECT_EQ(hostile.count(QLatin1Char('?')), 1);
    EXPECT_EQ(hostile.count(QLatin1Char('&')), 1);
}

TEST(SitePublish, RemoteFolderIsMadePlain)
{
    // Surrounding blanks, empty parts and "." are dropped and ".." takes back the part before it,
    // so " /www//./site/x/../ " becomes "/www/site". A leading slash is kept, as it tells the
    // server's root from the login folder, which is the empty text. Climbing above the start stays
    // at the start: "/a/.." gives "/" and ".." gives "". Both results count as the top.
    const struct {
        const char* typed;
        const char* plain;
        bool top;
    } cases[] = {
        {"", "", true},          {".", "", true},          {"/", "/", true},
        {"//./", "/", true},     {"/a/..", "/", true},     {"..", "", true},
        {"public_html", "public_html", false},           {"public_html/", "public_html", false},
        {"\\www\\site\\", "/www/site", false},           {" /www//./site/x/../ ", "/www/site", false},
    };
    for (const auto& c : cases) {
        const QString plain = normaliseRemoteFolder(QLatin1String(c.typed));
        EXPECT_EQ(plain, QLatin1String(c.plain)) << c.typed;
        EXPECT_EQ(isRemoteTop(plain), c.top) << c.typed;
    }
}

TEST(SitePublish, MlsdListingMarksOnlyFilesAndFolders)
{
    // Eight lines give four entries. The folder itself, its parent, the name with a control
    // character and the line without a blank are dropped. The name is everything after the first
    // blank, so "a b.html" keeps its own blank, and the type is read without regard to case.
    const QByteArray listing = "type=cdir;perm=el; .\r\n"
                               "type=pdir;perm=el; ..\r\n"
                               "type=file;size=3; a b.html\r\n"
                               "type=dir;modify=1; images\r\n"
                               "type=OS.unix=slink:/etc;perm=r; etc\r\n"
                               "Type=DIR; Upper\r\n"
                               "type=file; bad\x01name\r\n"
                               "garbage-without-blank\r\n";
    const std::vector<net::FtpEntry> entries = net::parseMlsd(listing);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].name, QStringLiteral("a b.html"));
    EXPECT_TRUE(entries[0].isFile);
    EXPECT_TRUE(entries[1].isDir);
    EXPECT_EQ(entries[2].name, QStringLiteral("etc"));
    // The server's link is listed but is neither file nor folder, so code that asks for one of the
    // two passes it by.
    EXPECT_FALSE(entries[2].isDir || entries[2].isFile);
    EXPECT_TRUE(entries[3].isDir);
}

// ---------------------------------------------------------------- a real FTP server

namespace {

// Prefers the system's interpreter, since modules installed as system packages may be missing from
// another python3 that comes first in the search path.
QString python()
{
    return QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                 : QStringLiteral("python3");
}

// Tries the imports in a separate process, once for the whole test run, and keeps the answer. A
// missing module makes Python exit with a code other than 0, and an interpreter that can't start
// makes the wait return false.
bool ftpServerAvailable()
{
    static const bool available = [] {
        QProcess p;
        p.start(python(), {QStringLiteral("-c"), QStringLiteral("import pyftpdlib, OpenSSL")});
        return p.waitForFinished(kl::test::kWaitMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }();
    return available;
}

// A missing server module makes the test fail instead of being skipped. FAIL returns from the
// function it stands in, so the macro belongs directly in a test's body, before a server is
// started.
#define REQUIRE_FTP_SERVER()                                                                                           \
    do {                                                                                                               \
        if (!ftpServerAvailable())                                                                                     \
            FAIL() << "python3-pyftpdlib and python3-openssl are needed for the FTP tests "                            \
                      "(scripts/setup installs them)";                                                                 \
    } while (false)

// pyftpdlib on 127.0.0.1 at a free port, serving a temporary root to the
// user "site-user" with kPassword; its certificate is the mail fixture's,
// signed by that fixture's CA. Every command it received is in its log.
struct FtpServer {
    // Holds the served root, the port file and the log. It is declared before the process, so it
    // is destroyed after it.
    QTemporaryDir dir;
    QString root;
    QProcess process;
    // Stays 0 when the server didn't report a port in time. The tests check this before they
    // connect.
    int port = 0;
    QString mode;
    int dieAfter = 0;

    // Starts the server and blocks until it has written its port or the deadline passes. The
    // constructor itself reports no failure, so a caller has to look at port. The number of files
    // is 0 for a server that keeps running.
    explicit FtpServer(const char* mode, int dieAfterFiles = 0) : mode(QLatin1String(mode)), dieAfter(dieAfterFiles)
    {
        root = dir.filePath(QStringLiteral("root"));
        QDir().mkpath(root);
        const QString certs = test::fixturesDir() + QStringLiteral("/smtp/");
        // Nothing here reads the server's output, so it is discarded; a pipe left unread could
        // fill up and stall the server.
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(python(), {test::fixturesDir() + QStringLiteral("/ftp/ftpd.py"), root, portFile(), logFile(),
                                 QLatin1String(mode), certs + QStringLiteral("server.pem"),
                                 certs + QStringLiteral("server.key"), QString::number(dieAfterFiles)});
        // The server writes its port once it listens.
        QDeadlineTimer deadline(kl::test::kWaitMs);
        while (port == 0 && !deadline.hasExpired()) {
            QThread::msleep(50);
            // Until the port file exists, read() returns its marker text, toInt() makes that 0 and
            // the loop goes on.
            port = read(portFile()).toInt();
        }
    }
    ~FtpServer()
    {
        // The process must have ended before the temporary folder with its root and log is
        // removed.
        process.kill();
        process.waitForFinished(5000);
    }
    QString portFile() const { return dir.filePath(QStringLiteral("port")); }
    QString logFile() const { return dir.filePath(QStringLiteral("log")); }
    // Lets a server shared by several cases start each with an empty record, so saw() speaks of
    // the current case.
    void clearLog() const { QFile::remove(logFile()); }
    // "VERB tls argument" lines.
    QStringList commands() const
    {
        return QString::fromUtf8(read(logFile())).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Compares the whole first word of a line, so a verb that appears in an argument doesn't
    // count. A log that doesn't exist reads as one marker line, which matches no verb.
    bool saw(const char* verb) const
    {
        for (const QString& c : commands())
            if (c.section(QLatin1Char(' '), 0, 0) == QLatin1String(verb))
                return true;
        return false;
    }

    // Settings with which an upload to this server succeeds in "tls" mode. Clearing the remote
    // folder and allowing plain FTP are left at their defaults; a test that wants either sets it
    // on the returned copy.
    UploadOptions options(const QString& remoteFolder) const
    {
        UploadOptions o;
        o.ftp.host = QStringLiteral("127.0.0.1");
        o.ftp.port = port;
        o.ftp.user = QStringLiteral("site-user");
        o.ftp.password = kPassword;
        // The server's certificate is signed by the fixture's own CA, which the system doesn't
        // know. Without this file the connection is refused, and the certificate case clears it
        // for that reason.
        o.ftp.caFile = test::fixturesDir() + QStringLiteral("/smtp/ca.pem");
        o.ftp.connectTimeoutMs = 10000;
        o.ftp.stallTimeoutMs = 10000;
        o.remoteFolder = remoteFolder;
        return o;
    }
};

// Collects what the program logs while alive, to look for the password.
struct LogCapture {
    // Qt takes a plain function as message handler, which can't carry an object, so the captured
    // lines are static and one capture at a time may be alive. Messages can come from any thread,
    // hence the mutex.
    static inline std::mutex mutex;
    static inline QStringList lines;
    QtMessageHandler previous;
    LogCapture()
    {
        lines.clear();
        // While the capture lives, messages are collected and not passed on to the handler before
        // it, which the destructor puts back.
        previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
            std::lock_guard lock(mutex);
            lines << m;
        });
    }
    ~LogCapture() { qInstallMessageHandler(previous); }
    bool contains(const QString& s) const
    {
        std::lock_guard lock(mutex);
        return lines.join(QLatin1Char('\n')).contains(s);
    }
};

} // namespace

TEST(SiteFtp, UploadsEverySiteFileOverTls)
{
    REQUIRE_FTP_SERVER();
    SiteFolder f;
    FtpServer server("tls");
    ASSERT_GT(server.port, 0);
    write(server.root + QStringLiteral("/www/old.html"), "old");
    // A file two folders down: clearing has to go through the subfolders and remove them from the
    // inside out.
    write(server.root + QStringLiteral("/www/old/deep/older.html"), "older");
    write(server.root + QStringLiteral("/keep.txt"), "beside the site");

    LogCapture log;
    // Typed with a slash at the end, as a user may do; the upload has to treat it as "www".
    UploadOptions o = server.options(QStringLiteral("www/"));
    o.clearFirst = true;
    std::vector<int> steps;
    PublishProgress progress;
    progress.step = [&steps](int done, int, const QString&) { steps.push_back(done); };
    ASSERT_NO_THROW(uploadSite(f.site, o, progress));

    // Every file byte-identical, the forgotten folders too; old files gone,
    // nothing beside the remote folder touched, no link or hidden file sent.
    EXPECT_EQ(filesBelow(server.root + QStringLiteral("/www")), sorted(kSiteFiles));
    for (const QString& name : kSiteFiles)
        EXPECT_EQ(read(server.root + QStringLiteral("/www/") + name), read(f.site + QLatin1Char('/') + name))
            << name.toStdString();
    EXPECT_TRUE(QDir(server.root + QStringLiteral("/www/fonts")).exists());
    EXPECT_EQ(read(server.root + QStringLiteral("/keep.txt")), QByteArray("beside the site"));
    // Progress counts files and not folders: the last step reports 6, although seven folders are
    // created as well.
    EXPECT_EQ(steps.back(), kSiteFiles.size());

    // The login follows AUTH TLS, and happens once.
    const QStringList commands = server.commands();
    ASSERT_FALSE(commands.isEmpty());
    // The second word of a log line tells whether the connection was encrypted when the command
    // came. AUTH itself arrives in the clear, and name and password may follow only under 1.
    EXPECT_TRUE(commands.first().startsWith(QStringLiteral("AUTH 0")));
    EXPECT_EQ(commands.filter(QRegularExpression(QStringLiteral("^USER 1"))).size(), 1);
    EXPECT_TRUE(commands.filter(QRegularExpression(QStringLiteral("^(USER|PASS) 0"))).isEmpty());
    // Clearing needs a listing that tells files from folders, which MLSD gives.
    EXPECT_TRUE(server.saw("MLSD"));
    EXPECT_FALSE(log.contains(kPassword));

    // Without clearing, same-named files are replaced and others stay.
    write(server.root + QStringLiteral("/www/extra.html"), "mine");
    // Changes the local page, so the check below can tell a replaced file from the one sent by the
    // first upload.
    write(f.site + QStringLiteral("/index.html"), "new main page");
    o.clearFirst = false;
    ASSERT_NO_THROW(uploadSite(f.site, o));
    EXPECT_EQ(read(server.root + QStringLiteral("/www/extra.html")), QByteArray("mine"));
    EXPECT_EQ(read(server.root + QStringLiteral("/www/index.html")), QByteArray("new main page"));

    // The server's root and the login folder are never emptied, even when asked.
    for (const char* top : {"/", "."}) {
        // "/" and "." both come out as the top of the server, where the request to clear is passed
        // over. The older files must still be there after each upload.
        UploadOptions root = server.options(QLatin1String(top));
        root.clearFirst = true;
        ASSERT_NO_THROW(uploadSite(f.site, root)) << top;
        EXPECT_EQ(read(server.root + QStringLiteral("/keep.txt")), QByteArray("beside the site")) << top;
        EXPECT_EQ(read(server.root + QStringLiteral("/www/extra.html")), QByteArray("mine")) << top;
    }
    // Just the clearing is skipped: the site's files do arrive, directly in the root.
    EXPECT_EQ(read(server.root + QStringLiteral("/ref/reward_5.html")), read(f.site + QStringLiteral("/ref/reward_5.html")));
}

TEST(SiteFtp, FailuresEndWithTheirReason)
{
    REQUIRE_FTP_SERVER();
    SiteFolder f;
    // One way for an upload to fail. The function changes working options before the upload, and
    // the last two fields give the reason expected in the exception and the message the user
    // should read.
    struct Case {
        const char* name;
        const char* mode;
        int dieAfter;
        std::function<void(UploadOptions&)> change;
        bool cancelAfterFirst;
        net::FtpFailure expected;
        LocRes text;
    };
    // Cases on the same kind of server share one; the cancelled upload, which
    // leaves files behind, comes last of its server.
    const Case cases[] = {
        {"wrong password", "tls", 0, [](UploadOptions& o) { o.ftp.password = QStringLiteral("wrong-Pass"); }, false,
         net::FtpFailure::Login, sFtpLoginFailed},
        {"certificate of another CA", "tls", 0, [](UploadOptions& o) { o.ftp.caFile.clear(); }, false,
         net::FtpFailure::Certificate, sFtpCertFailed},
        {"remote folder missing", "tls", 0, [](UploadOptions& o) { o.remoteFolder = QStringLiteral("no/such"); }, false,
         net::FtpFailure::NotFound, sFtpNoFolder},
        {"cancel", "tls", 0, [](UploadOptions&) {}, true, net::FtpFailure::Cancelled, sFtpCancelled},
        {"server without TLS", "plain", 0, [](UploadOptions&) {}, false, net::FtpFailure::NoTls, sFtpNoTls},
        {"server gone mid-upload", "tls", 2, [](UploadOptions&) {}, false, net::FtpFailure::Transfer,
         sFtpTransferFailed},
    };
    std::unique_ptr<FtpServer> server;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first four cases share a server, then "plain" gets one and so does the server that
        // stops after two files. The new server is started before the old one is destroyed, which
        // works because each takes a free port.
        if (!server || server->mode != QLatin1String(c.mode) || server->dieAfter != c.dieAfter)
            server = std::make_unique<FtpServer>(c.mode, c.dieAfter);
        ASSERT_GT(server->port, 0);
        server->clearLog();
        LogCapture log;
        UploadOptions o = server->options(QString());
        c.change(o);
        // The upload gets a pointer to this flag, so the flag has to outlive it.
        std::atomic<bool> cancel{false};
        PublishProgress progress;
        progress.cancel = &cancel;
        // Asks for the cancel once a file is reported done, so the upload is stopped midway and
        // not before it began.
        progress.step = [&cancel, &c](int done, int, const QString&) {
            if (c.cancelAfterFirst && done >= 1)
                cancel = true;
        };
        // The checks in the handler don't run when nothing is thrown, so an upload that wrongly
        // succeeds is caught by this flag.
        bool thrown = false;
        try {
            uploadSite(f.site, o, progress);
        } catch (const UploadError& e) {
            thrown = true;
            EXPECT_EQ(e.failure, c.expected);
            const QString text = uploadFailureText(e, o.ftp.host);
            // The message has values such as the host filled in, so it is compared up to the first
            // %s of its template.
            EXPECT_TRUE(text.startsWith(QString(GetUIString(c.text)).section(QStringLiteral("%s"), 0, 0)))
                << text.toStdString();
            EXPECT_FALSE(text.contains(kPassword) || e.message().contains(kPassword));
            // In the first case the password sent is the wrong one, which mustn't show up in the
            // message either.
            EXPECT_FALSE(e.message().contains(o.ftp.password));
            if (c.expected == net::FtpFailure::Transfer) {
                // When the connection breaks during a transfer, the error also has to name what
                // was being sent.
                EXPECT_FALSE(e.item.isEmpty());
            }
            // A folder the server lacks: the message says so and names it.
            if (c.expected == net::FtpFailure::NotFound) {
                EXPECT_TRUE(text.contains(QStringLiteral("no/such"))) << text.toStdString();
                EXPECT_TRUE(text.contains(QStringLiteral("does not exist on the server"))) << text.toStdString();
            }
        }
        EXPECT_TRUE(thrown) << "reported as success";
        EXPECT_FALSE(log.contains(kPassword));
        if (c.expected == net::FtpFailure::NoTls || c.expected == net::FtpFailure::Certificate) {
            // Refused before the login: the server never saw a name or password.
            EXPECT_FALSE(server->saw("USER"));
            EXPECT_FALSE(server->saw("PASS"));
            // The root is still empty here because the cases before these two end without storing
            // a file. Moving the cancelled upload ahead of the certificate case would break this
            // check.
            EXPECT_TRUE(filesBelow(server->root).isEmpty());
        }
        if (c.cancelAfterFirst) {
            EXPECT_LT(filesBelow(server->root).size(), kSiteFiles.size());
        }
    }
}

TEST(SiteFtp, PlainFtpOnlyWhenAllowed)
{
    REQUIRE_FTP_SERVER();
    SiteFolder f;
    FtpServer server("plain");
    ASSERT_GT(server.port, 0);
    UploadOptions o = server.options(QStringLiteral("site"));
    // The upload doesn't create the remote folder itself: a missing one ends in NotFound, as the
    // cases above show. It has to be there beforehand.
    QDir().mkpath(server.root + QStringLiteral("/site"));
    o.ftp.allowPlain = true;
    ASSERT_NO_THROW(uploadSite(f.site, o));
    EXPECT_EQ(filesBelow(server.root + QStringLiteral("/site")), sorted(kSiteFiles));
}

// A refused login or a server folder that is not there is something the user
// puts right: a plain warning naming it, never the error report; the button
// is free again and nothing reached the server.
TEST(SiteFtp, RefusalsAreAPlainWarningAndFreeTheButton)
{
    REQUIRE_FTP_SERVER();
    SiteFolder f;
    FtpServer server("tls");
    ASSERT_GT(server.port, 0);
    // The settings are shared by the whole program. They are put back at the end, so nothing the
    // box stores in them reaches a later test.
    const SiteSettings kept = siteSettings();
    const struct {
        const char* name;
        QString password;
        const char* folder;
        LocRes text;
        const char* named;
    } cases[] = {
        // The server's root: nothing is asked before the upload.
        {"wrong password", QStringLiteral("wrong-Pass"), "/", sFtpLoginFailed, ""},
        {"server folder missing", kPassword, "no/such/folder", sFtpNoFolder, "no/such/folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget page;
        auto* layout = new QVBoxLayout(&page);
        auto* publish = new QPushButton(&page);
        auto* box = new SitePublishBox(&page);
        layout->addWidget(box);
        layout->addWidget(publish);
        // The box is given the button from outside and has to disable it during an upload and
        // enable it afterwards.
        box->bnUploadOnSite = publish;
        box->ftpCaFile = test::fixturesDir() + QStringLiteral("/smtp/ca.pem");
        box->edFTPServer->setText(QStringLiteral("127.0.0.1"));
        box->edFTPPort->setText(QString::number(server.port));
        box->edFTPLogin->setText(QStringLiteral("site-user"));
        box->edFTPPassword->setText(c.password);
        box->edFTPFolder->setText(QLatin1String(c.folder));
        ui::ScriptedDialogs dialogs;
        // The provider is a plain pointer to a local object and is reset at the end of each round,
        // before that object goes.
        ui::setDialogProvider(&dialogs);
        // A folder other than the root: first the question whether to empty it.
        const bool asked = QLatin1String(c.folder) != QLatin1String("/");
        if (asked)
            dialogs.answer(ui::Button::No);
        // Answers are queued in the order the dialogs come. The root needs one, the Ok for the
        // warning; the missing folder needs two, first No to emptying it and then Ok.
        dialogs.answer(ui::Button::Ok);

        bool report = false;
        QTimer timer;
        // An error report would be modal and hold the test until it is closed. The timer also
        // fires inside its event loop, notes that it appeared and closes it, so the test fails
        // with a message instead of hanging.
        QObject::connect(&timer, &QTimer::timeout, [&report] {
            if (auto* trace = qobject_cast<TfmTrace*>(QApplication::activeModalWidget())) {
                report = true;
                trace->reject();
            }
        });
        timer.start(10);
        ASSERT_TRUE(box->run(f.site));
        // run() returns while the upload is still going on, so the button must already be disabled
        // and the progress bar shown.
        EXPECT_FALSE(publish->isEnabled());
        // The page itself is not shown, so isVisible() would be false for everything on it.
        // isVisibleTo() tells whether the bar would be visible if the page were.
        EXPECT_TRUE(box->pbWWWupload->isVisibleTo(&page));
        box->wait();
        // After wait() the end of the upload still has to be handled by the event loop, which
        // shows the warning. Both conditions are needed: the box has finished and the queued
        // answers are used up.
        ASSERT_TRUE(test::pumpUntil([&] { return !box->running() && dialogs.pending() == 0; }, kl::test::kWaitMs));
        // Two dialogs for the missing folder, one for the root. More would mean a second message
        // about the same failure.
        ASSERT_EQ(dialogs.asked().size(), asked ? 2u : 1u);
        const ui::ScriptedDialogs::Asked& told = dialogs.asked().back();
        EXPECT_EQ(told.kind, QStringLiteral("message"));
        EXPECT_EQ(told.icon, ui::Icon::Warning);
        EXPECT_EQ(told.caption, GetUIString(sWarning));
        EXPECT_TRUE(told.text.startsWith(QString(GetUIString(c.text)).section(QStringLiteral("%s"), 0, 0)))
            << told.text.toStdString();
        EXPECT_TRUE(told.text.contains(QLatin1String(c.named))) << told.text.toStdString();
        EXPECT_FALSE(told.text.contains(QStringLiteral("wrong-Pass")));
        EXPECT_FALSE(told.text.contains(GetUIString(sTrace1))) << told.text.toStdString();
        // Wholly in the interface language: no second line of the server's own words.
        EXPECT_FALSE(told.text.contains(QLatin1Char('\n'))) << told.text.toStdString();
        // The upload ended with the warning; whatever else its end queued runs now.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_FALSE(report) << "the error report was shown";
        EXPECT_TRUE(publish->isEnabled());
        EXPECT_FALSE(box->pbWWWupload->isVisibleTo(&page));
        // Both cases use one server and its root isn't cleared between them, so a file left by
        // either would be found.
        EXPECT_TRUE(filesBelow(server.root).isEmpty());
        ui::setDialogProvider(nullptr);
    }
    siteSettings() = kept;
}
