/*
 * Checks helpers against real files, a real SQLite-style database file and fixed input tables:
 * folder size, copy and delete, value-to-text conversion, language codes and system information.
 * The folder tests build a small tree in a temporary folder, run one helper on it and then read
 * the disk again to see what changed. Several helpers read process-wide state, namely the
 * KINLOOM_DATA_DIR variable, mainState() and the Localizer instance, so the tests that depend on
 * it set it first. The conversion tests mostly walk a table of inputs and expected texts.
 */
#include "common/MainState.h"
#include "common/strings/Localizer.h"
#include "common/utils/FolderUtils.h"
#include "common/utils/LangCodes.h"
#include "common/utils/SystemInfo.h"
#include "common/utils/ValueText.h"
#include "platform/core/Error.h"
#include "platform/db/Connection.h"
#include "support/TempDir.h"

#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QPalette>
#include <QFile>

#include <gtest/gtest.h>

using namespace kl;

namespace {

// Creates the parent folders too, so callers can name a deep path at once. ASSERT_TRUE needs a
// void function and leaves only this helper when it fails; the calling test goes on without the
// file.
void writeFile(const QString& path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(size, 'x'));
}

// A file that cannot be opened reads as empty, so a missing file and an empty one look alike here.
// The tests therefore compare with sizes above zero.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// root/a.txt (10), root/sub/b.txt (20), root/sub/deeper/c.txt (30), root/empty/
struct Tree {
    // Must stay declared before root, whose initializer already calls dir.file().
    test::TempDir dir;
    QString root = dir.file(QStringLiteral("root"));
    Tree()
    {
        writeFile(root + QStringLiteral("/a.txt"), 10);
        writeFile(root + QStringLiteral("/sub/b.txt"), 20);
        writeFile(root + QStringLiteral("/sub/deeper/c.txt"), 30);
        QDir().mkpath(root + QStringLiteral("/empty"));
    }
};

} // namespace

TEST(FolderUtilsTest, FolderSizeCountsEveryDepth)
{
    Tree tree;
    // A link to a folder outside is counted as a folder but never entered.
    QFile::link(tree.root + QStringLiteral("/sub"), tree.root + QStringLiteral("/link"));
    // The sum is 10 + 20 + 30 = 60. The four folders are sub, sub/deeper, empty and the link; root
    // itself is not counted. Entering the link would count b.txt and c.txt twice, giving 110 bytes
    // and 5 files.
    const FolderSize size = getFolderSize(tree.root);
    EXPECT_EQ(size.size, 60);
    EXPECT_EQ(size.files, 3);
    EXPECT_EQ(size.folders, 4);
    EXPECT_THROW(getFolderSize(tree.dir.file(QStringLiteral("missing"))), Error);
}

TEST(FolderUtilsTest, CopyFolderInItsThreeForms)
{
    Tree tree;
    const QString out = tree.dir.file(QStringLiteral("out"));
    // A file to a file, creating the folders on the way and replacing what is there.
    ASSERT_TRUE(CopyFolder(tree.root + QStringLiteral("/a.txt"), out + QStringLiteral("/x/copy.txt")));
    EXPECT_EQ(readFile(out + QStringLiteral("/x/copy.txt")).size(), 10);
    // Puts a 5-byte b.txt in the way. The next copy names only the folder x as its target, so the
    // file must land in it under its own name, and a size of 20 proves that the old one was
    // replaced.
    writeFile(out + QStringLiteral("/x/b.txt"), 5);
    ASSERT_TRUE(CopyFolder(tree.root + QStringLiteral("/sub/b.txt"), out + QStringLiteral("/x")));
    EXPECT_EQ(readFile(out + QStringLiteral("/x/b.txt")).size(), 20);
    // A folder to a missing target: the target becomes the copy.
    ASSERT_TRUE(CopyFolder(tree.root + QStringLiteral("/sub"), out + QStringLiteral("/subcopy")));
    EXPECT_EQ(readFile(out + QStringLiteral("/subcopy/deeper/c.txt")).size(), 30);
    // A folder's content ("\*.*") into an existing target.
    ASSERT_TRUE(CopyFolder(tree.root + QStringLiteral("\\*.*"), out + QStringLiteral("/content")));
    // The wildcard form copies what lies in root and not root itself, so a.txt sits directly under
    // content. The empty folder has to come along as well, though it has no file that would cause
    // it to be created.
    EXPECT_EQ(readFile(out + QStringLiteral("/content/a.txt")).size(), 10);
    EXPECT_EQ(readFile(out + QStringLiteral("/content/sub/b.txt")).size(), 20);
    EXPECT_TRUE(QDir(out + QStringLiteral("/content/empty")).exists());
    // A missing source fails.
    EXPECT_FALSE(CopyFolder(tree.dir.file(QStringLiteral("missing")), out + QStringLiteral("/m")));
    // The wildcard form, here with a forward slash, reports a missing source the same way as the
    // plain form: by returning false, where getFolderSize throws.
    EXPECT_FALSE(CopyFolder(tree.dir.file(QStringLiteral("missing/*.*")), out + QStringLiteral("/m")));
}

TEST(FolderUtilsTest, DeleteFolderOnlyInsideTheProgramsFoldersAndNeverThroughLinks)
{
    test::TempDir dir;
    const QByteArray oldData = qgetenv("KINLOOM_DATA_DIR");
    const QString data = dir.file(QStringLiteral("data"));
    const QString docs = dir.file(QStringLiteral("docs"));
    const QString outside = dir.file(QStringLiteral("outside"));
    // DeleteFolder takes its permitted area from this variable and from fProjectDocPath, so both
    // are pointed into the temporary folder before any call. The checks below are EXPECT and not
    // ASSERT, so a failed one still reaches the lines at the end that put the old values back.
    qputenv("KINLOOM_DATA_DIR", data.toUtf8());
    const QString oldDocs = mainState().fProjectDocPath;
    mainState().fProjectDocPath = docs;
    writeFile(data + QStringLiteral("/output/chart1/page.html"), 5);
    writeFile(docs + QStringLiteral("/thumbs/t.jpg"), 5);
    writeFile(outside + QStringLiteral("/precious.txt"), 7);
    // A link inside a deleted folder goes as a link; its target stays.
    QFile::link(outside, data + QStringLiteral("/output/chart1/link"));
    QFile::link(outside, data + QStringLiteral("/linked"));

    struct Case {
        QString folder;
        bool removed;
    };
    // The refused paths come first, while everything they could damage still exists; the two real
    // deletions come last. The path with /../ begins with the data folder's text but leads out of
    // it, so comparing the raw text would not be enough. The last two rows show that a trailing
    // slash and a backslash are accepted in a permitted path.
    const Case cases[] = {
        {QStringLiteral("/"), false},
        {QDir::homePath(), false},
        {data, false},                             // the data folder itself
        {data + QStringLiteral("/linked"), false}, // a link to a folder elsewhere
        {outside, false},
        {data + QStringLiteral("/../outside"), false},
        {data + QStringLiteral("/missing"), false},
        {QString(), false},
        {data + QStringLiteral("/output/"), true},
        {docs + QStringLiteral("\\thumbs"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        EXPECT_EQ(DeleteFolder(c.folder), c.removed);
        // Repeated after each case so that the trace names the folder whose deletion reached
        // outside. It matters most for /output/, which holds a link to that very folder.
        EXPECT_EQ(readFile(outside + QStringLiteral("/precious.txt")).size(), 7);
    }
    EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral("/output")));
    EXPECT_FALSE(QFileInfo::exists(docs + QStringLiteral("/thumbs")));
    // The refusal leaves the link itself in place, not just its target.
    EXPECT_TRUE(QFileInfo(data + QStringLiteral("/linked")).isSymLink());
    mainState().fProjectDocPath = oldDocs;
    qputenv("KINLOOM_DATA_DIR", oldData);
}

TEST(FolderUtilsTest, TempAndSpecialFolders)
{
    // The two helpers differ in form: the temporary folder ends with a slash, so a file name can
    // be appended directly, while the special folder comes without one and needs a separator.
    EXPECT_TRUE(GetTempDir().endsWith(u'/'));
    EXPECT_TRUE(QDir(GetTempDir()).exists());
    const QString documents = GetSpecialFolder(nullptr, CSIDL_PERSONAL);
    EXPECT_FALSE(documents.isEmpty());
    EXPECT_FALSE(documents.endsWith(u'/'));
    // This folder number is not served, and the answer is an empty string, not an error.
    EXPECT_EQ(GetSpecialFolder(nullptr, 0x1a), QString());
}

TEST(ValueTextTest, FileSizeText)
{
    const QLocale c = QLocale::c();
    struct Case {
        qint64 size;
        const char16_t* text;
    };
    // Units change at exact powers of 1024, and the unit is chosen before rounding: 1048575 bytes
    // are still below 1 Мб, so 1023.999 Кб is shown as 1024.0 Кб. Negative sizes stay in bytes.
    // The last size is built in integers as 5 Гб plus three tenths of one.
    const Case cases[] = {
        {-1, u"-1 байт"},          {0, u"0 байт"},           {1023, u"1023 байт"},
        {1024, u"1.0 Кб"},         {1536, u"1.5 Кб"},        {1048575, u"1024.0 Кб"},
        {1048576, u"1.0 Мб"},      {1073741823, u"1024.0 Мб"}, {1073741824, u"1.0 Гб"},
        {5LL * 1073741824 + 1073741824 / 10 * 3, u"5.3 Гб"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(FileSizeText(k.size, c), QString::fromUtf16(k.text)) << k.size;
    // The locale supplies the decimal sign, so the Russian one gives a comma.
    EXPECT_EQ(FileSizeText(1024, QLocale(QLocale::Russian, QLocale::Russia)), QStringLiteral("1,0 Кб"));
}

// The result is meant to stand in SQL text, so only a whole number or the word null may come out.
// Zero counts as no reference and becomes null, also when it arrives as text with blanks around
// it. Anything that is not a whole number throws instead of being cut down to one.
TEST(ValueTextTest, SqlIdsAreOnlyWholeNumbers)
{
    EXPECT_EQ(VarToSqlID(QVariant()), QStringLiteral("null"));
    // A QVariant that has a type but no value is a different state from an invalid one; both must
    // give null.
    EXPECT_EQ(VarToSqlID(QVariant(QMetaType::fromType<int>())), QStringLiteral("null"));
    EXPECT_EQ(VarToSqlID(0), QStringLiteral("null"));
    EXPECT_EQ(VarToSqlID(QStringLiteral(" 0 ")), QStringLiteral("null"));
    EXPECT_EQ(VarToSqlID(15), QStringLiteral("15"));
    EXPECT_EQ(VarToSqlID(QStringLiteral(" 42 ")), QStringLiteral("42"));
    EXPECT_EQ(VarToSqlID(qint64(123456789012LL)), QStringLiteral("123456789012"));
    // A double passes as long as it has no fraction; 1.5 below is refused.
    EXPECT_EQ(VarToSqlID(7.0), QStringLiteral("7"));
    EXPECT_THROW(VarToSqlID(QStringLiteral("1; DROP TABLE PERS")), Error);
    EXPECT_THROW(VarToSqlID(QStringLiteral("")), Error);
    EXPECT_THROW(VarToSqlID(QStringLiteral("1.5")), Error);
    EXPECT_THROW(VarToSqlID(1.5), Error);
}

// The lenient counterpart of VarToSqlID: text that is not wholly a number gives 0 without an
// error, so 12a is 0 and not 12.
TEST(ValueTextTest, VarToIntReadsTrimmedText)
{
    EXPECT_EQ(VarToInt(QVariant()), 0);
    EXPECT_EQ(VarToInt(QStringLiteral(" 12 ")), 12);
    EXPECT_EQ(VarToInt(QStringLiteral("12a")), 0);
    EXPECT_EQ(VarToInt(-3), -3);
}

TEST(ValueTextTest, ColorToHtml)
{
    // The number holds red in its lowest byte and blue in its third, the reverse of the HTML
    // order. So 255 is pure red, and 0x123456 is written from its low end as 56, 34, 12.
    EXPECT_EQ(ColorToHtml(255), QStringLiteral("#FF0000"));
    EXPECT_EQ(ColorToHtml(0x123456), QStringLiteral("#563412"));
    EXPECT_EQ(ColorToHtml(0), QStringLiteral("#000000"));
    // A system colour resolves through the palette: the window background here.
    const QColor window = QGuiApplication::palette().color(QPalette::Active, QPalette::Base);
    // The set high bit marks a system colour, which makes the value negative as an int; hence the
    // unsigned literal and the cast.
    EXPECT_EQ(ColorToHtml(static_cast<int>(0x80000005u)), window.name().toUpper());
}

TEST(ValueTextTest, LatLongToText)
{
    const QLocale c = QLocale::c();
    // The fraction is split by sixties: 0.7558 * 60 = 45.348 gives 45 minutes, and 0.348 * 60 =
    // 20.88 seconds. The flag selects N/S or E/W, the sign only picks the letter, and zero counts
    // as N or E.
    EXPECT_EQ(LatLongToText(true, 55.7558, c), QStringLiteral("55° 45' 20.88'' N"));
    EXPECT_EQ(LatLongToText(false, -0.5, c), QStringLiteral("0° 30' 0.00'' W"));
    EXPECT_EQ(LatLongToText(true, 0, c), QStringLiteral("0° 0' 0.00'' N"));
    EXPECT_EQ(LatLongToText(false, 0, c), QStringLiteral("0° 0' 0.00'' E"));
    EXPECT_EQ(LatLongToText(true, -33.8688, c), QStringLiteral("33° 52' 7.68'' S"));
    // Seconds that round up to 60 carry into the minutes.
    EXPECT_EQ(LatLongToText(true, 12.7, c), QStringLiteral("12° 42' 0.00'' N"));
    EXPECT_EQ(LatLongToText(false, 37.6173, QLocale(QLocale::Russian, QLocale::Russia)),
              QStringLiteral("37° 37' 2,28'' E"));
}

TEST(ValueTextTest, HtmlToText)
{
    struct Case {
        const char16_t* html;
        const char16_t* text;
    };
    // Entities are decoded once, so &amp;lt; ends as &lt; and not as a bare bracket. Closing
    // blocks and every spelling of br end a line with CR LF, whatever the letter case. Cells of a
    // table row are joined by a blank, and the list tags around the items add no lines of their
    // own. A line break inside a tag survives although the tag goes.
    const Case cases[] = {
        {u"<p>A &amp; B</p><p>C</p>", u"A & B\r\nC\r\n"},
        {u"&amp;lt;", u"&lt;"},
        {u"", u""},
        {u"a<BR>b<br/>c<br />d</DIV>", u"a\r\nb\r\nc\r\nd\r\n"},
        // Blanks cut by a tag are one blank between the words, none at a line's ends.
        {u"x  \t<b>y</b>", u"x y"},
        {u"courtesy of <a href=\"http://www.vitalsearch-worldwide.com\">www.vitalsearch-worldwide.com</a>",
         u"courtesy of www.vitalsearch-worldwide.com"},
        {u"<p>courtesy of </p>\t<p> www.x.com</p>", u"courtesy of\r\nwww.x.com\r\n"},
        {u"<table><tr><td>born</td><td>1850</td></tr></table>", u"born 1850\r\n"},
        {u"<ul><li>one</li><li>two</li></ul>", u"one\r\ntwo\r\n"},
        {u"<a\nhref='q'>z</a>", u"\nz"},
        {u"&quot;q&quot; &apos;a&apos; &gt; &nbsp;", u"\"q\" 'a' >  "},
    };
    for (const Case& k : cases)
        EXPECT_EQ(HtmlToText(QString::fromUtf16(k.html)), QString::fromUtf16(k.text));
}

TEST(LangCodesTest, InterfaceCodes)
{
    // The last two ids, 1045 and 0, have no interface language of their own and fall back to EN.
    const std::pair<int, const char*> cases[] = {
        {1031, "DE"}, {1033, "EN"}, {1034, "ES"}, {1036, "FR"}, {1040, "IT"},
        {1049, "RU"}, {1058, "UA"}, {1045, "EN"}, {0, "EN"},
    };
    for (const auto& [id, code] : cases)
        EXPECT_EQ(GetLangCode(id), QString::fromLatin1(code)) << id;
    // The localizer is one shared instance, so it is emptied before the form without an argument
    // is asked.
    Localizer::instance().clear();
    EXPECT_EQ(GetLangCode(), QStringLiteral("EN"));
}

TEST(LangCodesTest, ProjectCodeComesFromTheMasterDatabase)
{
    test::TempDir dir;
    db::Connection master;
    master.open(dir.file(QStringLiteral("KL.kldb")), db::Connection::Mode::Create);
    // Project 7 points to language 2 (EN) and project 8 to language 1 (RU). The ids run crosswise,
    // so returning the wrong row would be noticed.
    master.exec(QStringLiteral(
        "CREATE TABLE LANG (LANG_ID INTEGER PRIMARY KEY, LANG_CODE TEXT);"
        "CREATE TABLE PROJ (PROJ_ID INTEGER PRIMARY KEY, LANG_ID INTEGER);"
        "INSERT INTO LANG VALUES (1, 'RU'), (2, 'EN');"
        "INSERT INTO PROJ VALUES (7, 2), (8, 1);"));
    EXPECT_EQ(GetProjectLangCode(master, 7), QStringLiteral("EN"));
    EXPECT_EQ(GetProjectLangCode(master, 8), QStringLiteral("RU"));
    // An unknown project falls back to RU, unlike the interface code, whose fallback is EN.
    EXPECT_EQ(GetProjectLangCode(master, 99), QStringLiteral("RU"));
    EXPECT_EQ(GetProjectLangCode(master, -1), QStringLiteral("RU"));
    // Without an id the function takes the current project from the shared state, which is set
    // back to -1 right after so that project 7 does not leak into other tests.
    mainState().fProjectID = 7;
    EXPECT_EQ(GetProjectLangCode(master), QStringLiteral("EN"));
    mainState().fProjectID = -1;
    // A query that fails must surface as an exception and not be mistaken for an unknown project,
    // which would quietly give RU.
    master.exec(QStringLiteral("DROP TABLE LANG"));
    EXPECT_THROW(GetProjectLangCode(master, 7), std::exception);
}

TEST(SystemInfoTest, VersionAndPlatformAnswers)
{
    EXPECT_EQ(GetVersionInfoValue(QStringLiteral("FileVersion")), QStringLiteral(KL_VERSION_STRING));
    // The product version is checked only for its four dot-separated parts, not for its value.
    EXPECT_EQ(GetVersionInfoValue(QStringLiteral("ProductVersion")).split(u'.').size(), 4);
    EXPECT_EQ(GetVersionInfoValue(QStringLiteral("CompanyName")), QString());
    EXPECT_EQ(GetIEVersion(true), QString());
    // No firewall tool answers: no warning (the firewall's answers are in the sync tab's tests).
    EXPECT_TRUE(IsFirewallRuleEnabled(4444, [](const QString&, const QStringList&) { return std::optional<QString>(); }));
}
