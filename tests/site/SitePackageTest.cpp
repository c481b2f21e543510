/*
 * Builds a site from altered template packages and checks the error text and what is left on disk,
 * then reads the two shipped packages directly. The failing builds go through SiteTest::build(),
 * which turns an exception into its text, so an empty string means the build succeeded. Altered
 * packages start as the entries of the English package, with one added or one left out, and are
 * written by writeRaw. Their tests expect an empty build folder at the end, so a build that did
 * succeed has to be cleared away first.
 */
#include "SiteFixture.h"

#include "platform/zip/ZipArchive.h"
#include "support/RawZip.h"

#include <archive_entry.h>

#include <cstring>

namespace kl::test {

// Every bad package fails the build naming the entry, writes nothing outside
// and leaves no folder behind.
TEST_F(SiteTest, BadPackagesTable)
{
    person(QStringLiteral("Ivan"), "M");
    // An absolute path beside the build folder, used as an entry name and as a link target. The
    // relative names climb out of the new site's own folder instead and would land in the build
    // folder, which the emptiness check at the end of the loop covers.
    const QString outside = tempDir->file(QStringLiteral("evil"));
    const struct {
        const char* label;
        RawEntry bad;
        const char* named;
    } cases[] = {
        {"parent part", {QStringLiteral("../evil"), AE_IFREG, "x"}, "../evil"},
        {"absolute name", {outside, AE_IFREG, "x"}, "evil"},
        {"backslash", {QStringLiteral("a\\..\\..\\evil"), AE_IFREG, "x"}, "evil"},
        {"symbolic link", {QStringLiteral("images/link"), AE_IFLNK, outside.toUtf8()}, "images/link"},
        {"hard link", {QStringLiteral("images/hard"), AE_IFREG, "index.html", true}, "images/hard"},
    };
    // Numbers the package file and also sets the clock's seconds, so builds don't share a folder
    // name: the fourth case uses bad3.zip at 14:06:03.
    int second = 0;
    for (const auto& c : cases) {
        const QString zipPath = tempDir->file(QStringLiteral("bad%1.zip").arg(second));
        std::vector<RawEntry> entries = shippedEntries(binDir() + QStringLiteral("/TEMPLATES/site_1_EN.zip"), {});
        // The bad entry goes last, behind a complete package, so the build can't fail for want of
        // a page.
        entries.push_back(c.bad);
        writeRaw(zipPath, entries);
        opt.TemplateFile = zipPath;
        // The clock copies the number, so the increment below doesn't change the time this build
        // sees.
        opt.clock = [second] { return QDateTime(QDate(2024, 2, 3), QTime(14, 6, second)); };
        ++second;
        const QString error = build();
        if (c.bad.hardlink && error.isEmpty()) {
            // ZIP has no hard links: the entry arrives as an ordinary file of its own.
            const QFileInfo hard(site(QLatin1String(c.named)));
            EXPECT_TRUE(hard.isFile() && !hard.isSymLink()) << c.label;
            // This build succeeded, so its site is removed by hand; otherwise the check for an
            // empty build folder below would fail.
            QDir(result.siteFolder).removeRecursively();
        } else {
            EXPECT_TRUE(error.contains(QLatin1String(c.named))) << c.label << ": " << error.toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(outside)) << c.label;
        EXPECT_FALSE(QFileInfo::exists(tempDir->file(QStringLiteral("evil")))) << c.label;
        // System also lists a symbolic link whose target doesn't exist, which the plain filters
        // would pass over. The link case points to such a target.
        EXPECT_TRUE(QDir(opt.buildFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).isEmpty())
            << c.label;
    }
}

TEST_F(SiteTest, PackageWithoutPersonModelKeepsNothing)
{
    person(QStringLiteral("Ivan"), "M");
    const QString zipPath = tempDir->file(QStringLiteral("short.zip"));
    // The second argument names the entries to leave out, here the model page from which person
    // pages are made. The error must name that page.
    writeRaw(zipPath, shippedEntries(binDir() + QStringLiteral("/TEMPLATES/site_1_EN.zip"),
                                     {QStringLiteral("person/person_0.html")}));
    opt.TemplateFile = zipPath;
    const QString error = build();
    EXPECT_TRUE(error.contains(QStringLiteral("person/person_0.html"))) << error.toStdString();
    EXPECT_TRUE(QDir(opt.buildFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());

    // A package that is no archive at all.
    QFile junk(tempDir->file(QStringLiteral("junk.zip")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // The text opens with the signature of a ZIP entry but has no archive structure behind it, so
    // a look at the first bytes isn't enough to turn it down.
    junk.write("PK\x03\x04 this is not a zip");
    junk.close();
    opt.TemplateFile = junk.fileName();
    EXPECT_FALSE(build().isEmpty());
    EXPECT_TRUE(QDir(opt.buildFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

// Both shipped packages hold every page and folder the writers fill.
TEST(SitePackages, ShippedPackagesAreComplete)
{
    // Names ending in a slash are folder entries of their own. An archive can hold files without
    // listing their folders, so an empty folder is there just when it has such an entry.
    const QStringList needed = {
        QStringLiteral("index.html"),          QStringLiteral("persons.html"),       QStringLiteral("person/person_0.html"),
        QStringLiteral("families.html"),       QStringLiteral("family/family_0.html"), QStringLiteral("events.html"),
        QStringLiteral("event/event_0.html"),  QStringLiteral("docs.html"),          QStringLiteral("contact.html"),
        QStringLiteral("stat.html"),           QStringLiteral("sitemap.html"),       QStringLiteral("tree/tree_t0_0.html"),
        QStringLiteral("tree/trees.html"),     QStringLiteral("ref/reward_0.html"),  QStringLiteral("ref/battle_0.html"),
        QStringLiteral("ref/cemetery_0.html"), QStringLiteral("ref/church_0.html"),  QStringLiteral("js/table.init.js"),
        QStringLiteral("js/tree.init.js"),     QStringLiteral("images/logo.png"),    QStringLiteral("images/autor.png"),
        QStringLiteral("images/slider/bg1.jpg"), QStringLiteral("images/slider/bg11.jpg"),
        QStringLiteral("person/images/"),      QStringLiteral("doc/"),               QStringLiteral("ref/images/"),
        QStringLiteral("event/images/"),       QStringLiteral("tree/images/"),
    };
    for (const char* lang : {"RU", "EN"}) {
        const QString zip = binDir() + QStringLiteral("/TEMPLATES/site_1_%1.zip").arg(QLatin1String(lang));
        QStringList names;
        for (const zip::EntryInfo& e : zip::listEntries(zip)) {
            names << e.name;
            EXPECT_TRUE(zip::isSafeEntryName(e.name)) << e.name.toStdString();
        }
        for (const QString& n : needed)
            EXPECT_TRUE(names.contains(n)) << lang << " " << n.toStdString();
        const QString person = QString::fromUtf8(zip::readEntry(zip, QStringLiteral("person/person_0.html")));
        // No double brace may be left in the model page, while the @ marker must still be there.
        EXPECT_FALSE(person.contains(QStringLiteral("{{"))) << lang;
        EXPECT_TRUE(person.contains(QStringLiteral("@PERS_FOTO_LIST@")));
    }
    // A Russian heading shows that the RU package holds Russian pages; the list of names above is
    // the same for both languages.
    EXPECT_TRUE(QString::fromUtf8(zip::readEntry(binDir() + QStringLiteral("/TEMPLATES/site_1_RU.zip"), QStringLiteral("persons.html")))
                    .contains(QStringLiteral("Список персон")));
}

} // namespace kl::test
