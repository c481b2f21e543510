#include "SiteFixture.h"
#include "support/FileBytes.h"
#include "support/TestPictures.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QUrl>

#include <sys/stat.h>

namespace kl::test {

namespace {

// The local addresses a page links: every src and href, and url(...) in its
// styles, that is not an outside address, a mail link, a script or an anchor.
QStringList localLinks(const QString& page)
{
    static const QRegularExpression attr(QStringLiteral("\\b(?:src|href)\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)')"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression style(QStringLiteral("url\\(\\s*['\"]?([^'\")]+)['\"]?\\s*\\)"));
    QStringList out;
    auto take = [&out](QString link) {
        link = link.trimmed();
        const QString lower = link.toLower();
        if (link.isEmpty() || link.startsWith(QLatin1Char('#')) || lower.startsWith(QLatin1String("http:"))
            || lower.startsWith(QLatin1String("https:")) || lower.startsWith(QLatin1String("mailto:"))
            || lower.startsWith(QLatin1String("javascript:")) || lower.startsWith(QLatin1String("data:"))
            || lower.startsWith(QLatin1String("//")) || link.contains(QLatin1Char('{')) || link.contains(QLatin1Char('+')))
            return; // outside, or a script's template ("tree_t1_{id}.html", "'doc' + id")
        out << link;
    };
    for (auto it = attr.globalMatch(page); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        take(m.captured(1).isNull() ? m.captured(2) : m.captured(1));
    }
    for (auto it = style.globalMatch(page); it.hasNext();)
        take(it.next().captured(1));
    return out;
}

} // namespace

// Documents whose file the site cannot or may not read, beside a good one:
// each row says whether the document is in the site, linked from its
// person's page and listed as left out. The site is built whatever they are.
TEST_F(SiteTest, DocumentsWithoutAReadableFileAreLeftOutAndListed)
{
    const QString docs = tempDir->file(QStringLiteral("Fam_files"));
    ASSERT_TRUE(QDir().mkpath(docs));
    opt.docFolder = docs;
    const QByteArray secret("SECRET-KEY-1234567890");
    ASSERT_TRUE(writeBytes(tempDir->file(QStringLiteral("secret.txt")), secret));
    const QByteArray good = jpeg(Qt::green, QSize(200, 100));
    ASSERT_TRUE(writeBytes(QDir(docs).filePath(QStringLiteral("good.jpg")), good));
    ASSERT_TRUE(writeBytes(QDir(docs).filePath(QStringLiteral("broken.jpg")), good.left(40) + QByteArray(300, 'x')));
    ASSERT_TRUE(QFile::link(QStringLiteral("../secret.txt"), QDir(docs).filePath(QStringLiteral("letter.txt"))));
    ASSERT_TRUE(QFile::link(tempDir->file(QStringLiteral("secret.txt")), QDir(docs).filePath(QStringLiteral("photo.jpg"))));
    ASSERT_EQ(::mkfifo(QFile::encodeName(QDir(docs).filePath(QStringLiteral("pipe.jpg"))).constData(), 0600), 0);

    const struct Row {
        const char* name;
        const char* ext;
        QString path;
        QByteArray stored;
        bool inSite;
    } rows[] = {
        {"Good photo", "jpg", QDir(docs).filePath(QStringLiteral("good.jpg")), {}, true},
        {"Kept in the database", "jpg", QString(), jpeg(Qt::blue), true},
        {"Missing file", "jpg", QStringLiteral("C:/Users/someone/Pictures/doc_3.jpg"), {}, false},
        {"Gone from the folder", "jpg", QDir(docs).filePath(QStringLiteral("gone.jpg")), jpeg(Qt::red), false},
        {"Empty stored picture", "jpg", QString(), QByteArray(), false},
        {"Damaged JPEG", "jpg", QDir(docs).filePath(QStringLiteral("broken.jpg")), {}, false},
        {"Linked letter", "txt", QDir(docs).filePath(QStringLiteral("letter.txt")), {}, false},
        {"Linked photo", "jpg", QDir(docs).filePath(QStringLiteral("photo.jpg")), {}, false},
        {"Outside the folder", "txt", tempDir->file(QStringLiteral("secret.txt")), {}, false},
        {"Pipe", "jpg", QDir(docs).filePath(QStringLiteral("pipe.jpg")), {}, false},
    };
    const int who = person(QStringLiteral("Owner"), "M");
    QList<int> ids;
    for (const Row& r : rows) {
        exec(QStringLiteral("INSERT INTO DOC (DOC_NAME, FILE_EXT, FILE_PATH, IMAGE_FOTO, ALBUM_ID) VALUES (?, ?, ?, ?, 1)"),
             {{{}, QString::fromUtf8(r.name)}, {{}, QLatin1String(r.ext)}, {{}, r.path}, {{}, r.stored}});
        ids << static_cast<int>(conn().lastInsertId());
        exec(QStringLiteral("INSERT INTO PERS_DOC (PERS_ID, DOC_ID) VALUES (?, ?)"), {{{}, who}, {{}, ids.last()}});
    }
    // Read, a pipe would hold the build for ever: it ends.
    ASSERT_EQ(build(), QString());
    const QString personPage = page(QStringLiteral("person/person_%1.html").arg(who));
    const QString album = page(QStringLiteral("docs.html"));
    for (int i = 0; i < ids.size(); ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(r.name);
        const QString file = QStringLiteral("doc/doc_%1.%2").arg(ids[i]).arg(QLatin1String(r.ext));
        EXPECT_EQ(exists(file), r.inSite);
        EXPECT_EQ(exists(QStringLiteral("doc/doc_%1_sm.jpg").arg(ids[i])), r.inSite);
        EXPECT_EQ(personPage.contains(QStringLiteral("doc_%1_sm.jpg").arg(ids[i])), r.inSite);
        EXPECT_EQ(album.contains(QStringLiteral("doc_%1_sm.jpg").arg(ids[i])), r.inSite);
        EXPECT_EQ(result.leftOut.contains(QString::fromUtf8(r.name)), !r.inSite);
    }
    QFile copy(site(QStringLiteral("doc/doc_%1.jpg").arg(ids[0])));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), good);
    const QImage thumb(site(QStringLiteral("doc/doc_%1_sm.jpg").arg(ids[0])));
    ASSERT_EQ(thumb.size(), QSize(340, 340));
    const QColor centre = thumb.pixelColor(170, 170);
    EXPECT_GT(centre.green(), 200);
    EXPECT_LT(centre.red(), 60);
    EXPECT_EQ(thumb.pixelColor(170, 5), QColor(Qt::white)); // the wide photo leaves the top white
    EXPECT_EQ(result.documents, 2);
    EXPECT_EQ(result.leftOut.size(), 8);
    // Nothing of the linked file reached the site.
    EXPECT_FALSE(bytesBelow(result.siteFolder).contains(secret));
}

// A build that fails as a whole leaves the site built before as it was.
TEST_F(SiteTest, FailedBuildKeepsThePreviousSite)
{
    person(QStringLiteral("A"), "M");
    ASSERT_EQ(build(), QString());
    const QString first = result.siteFolder;
    const QByteArray before = bytesBelow(first);
    opt.TemplateFile = tempDir->file(QStringLiteral("no-such-package.zip"));
    opt.clock = [] { return QDateTime(QDate(2024, 2, 3), QTime(14, 6, 0)); };
    EXPECT_NE(build(), QString());
    EXPECT_TRUE(QFileInfo::exists(first + QStringLiteral("/index.html")));
    EXPECT_EQ(bytesBelow(first), before);
    EXPECT_EQ(QDir(opt.buildFolder).entryList({QStringLiteral("KL_SITE_*")}, QDir::Dirs).size(), 1);
}

// Every picture, page and script a page of the site links is a file of the
// site: a project with every page kind and every chart kind, checked page by
// page.
TEST_F(SiteTest, EveryLocalLinkOfEveryPageResolves)
{
    const int f = person(QStringLiteral("Father"), "M"), m = person(QStringLiteral("Mother"), "F");
    const int c = person(QStringLiteral("Child"), "F"), n = person(QStringLiteral("Other"), "N");
    const int fam = addFamily(f, m);
    addChild(fam, c);
    addFamily(c, n);
    exec(QStringLiteral("UPDATE PERS SET IMAGE_FOTO = ? WHERE PERS_ID = ?"), {{{}, jpeg()}, {{}, m}});
    exec(QStringLiteral("INSERT INTO PERS_AVAT (PERS_ID, IMAGE_FOTO) VALUES (?, ?)"), {{{}, m}, {{}, jpeg(Qt::yellow)}});
    exec(QStringLiteral("INSERT OR REPLACE INTO ALBUM (ALBUM_ID, PARENT_ID, ALBUM_NAME) VALUES (1, -1, 'Main')"));
    exec(QStringLiteral("INSERT INTO ALBUM (PARENT_ID, ALBUM_NAME) VALUES (1, 'Letters')"));
    const int album = static_cast<int>(conn().lastInsertId());
    const int photo = document(QStringLiteral("Photo"), QStringLiteral("JPG"), 1);
    const int letter = document(QStringLiteral("Letter"), QStringLiteral("pdf"), album);
    const int gone = document(QStringLiteral("Gone"), QStringLiteral("jpg"), album);
    exec(QStringLiteral("UPDATE DOC SET FILE_PATH = '/nowhere/gone.jpg' WHERE DOC_ID = ?"), {{{}, gone}});
    for (int d : {photo, letter, gone})
        exec(QStringLiteral("INSERT INTO PERS_DOC (PERS_ID, DOC_ID) VALUES (?, ?)"), {{{}, c}, {{}, d}});
    exec(QStringLiteral("INSERT INTO FAM_DOC (FAM_ID, DOC_ID) VALUES (?, ?)"), {{{}, fam}, {{}, photo}});
    exec(QStringLiteral("INSERT OR REPLACE INTO REWARD (REWARD_ID, REWARD_NAME) VALUES (5, 'Order')"));
    exec(QStringLiteral("INSERT INTO EVEN_TYPE_FIELD (EVEN_TYPE_FIELD_ID, EVEN_TYPE_ID, FIELD_TYPE, FIELD_NAME, SORT_NO, "
                        "DICT_ID) VALUES (904, 13, 'DICT', 'Reward', 1, 1)"));
    const int ev = event(c, 13, QStringLiteral("Notes"));
    exec(QStringLiteral("INSERT INTO PERS_EVEN_VALUE (PERS_EVEN_ID, EVEN_TYPE_FIELD_ID, VALUE_NUMBER) VALUES (?, 904, 5)"),
         {{{}, ev}});
    exec(QStringLiteral("INSERT INTO PERS_EVEN_DOC (PERS_EVEN_ID, DOC_ID) VALUES (?, ?)"), {{{}, ev}, {{}, letter}});
    event(f, 67);
    opt.TreeKinds = QStringLiteral("1111");
    opt.ShowPageTree = true;
    opt.Slides.front().ShowButton = true;
    opt.Slides.front().ButtonLink = QStringLiteral("persons.html");
    ASSERT_EQ(build(), QString());

    const QDir root(result.siteFolder);
    int pages = 0, links = 0;
    QStringList broken;
    QDirIterator it(result.siteFolder, {QStringLiteral("*.html")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // The package's model pages ("person_0.html", "tree_t0_0.html") stay
        // as they came, placeholders and all; no page links them.
        if (QFileInfo(file).completeBaseName().endsWith(QLatin1String("_0")))
            continue;
        // A chart page's cards as the browser shows them.
        const QString text = shownPage(root.relativeFilePath(file));
        ++pages;
        // The program's own hints on links are in the interface language
        // (English here); the project's data may be in any.
        static const QRegularExpression cyrillic(
            QStringLiteral("(?:title|aria-label)=\"[^\"]*[\\x{0400}-\\x{04FF}][^\"]*\""));
        const QRegularExpressionMatch foreign = cyrillic.match(text);
        EXPECT_FALSE(foreign.hasMatch()) << root.relativeFilePath(file).toStdString() << ": "
                                         << foreign.captured().toStdString();
        for (const QString& link : localLinks(text)) {
            ++links;
            // The browser reads a backslash in a file address as a slash.
            QString path = QUrl(QString(link).replace(QLatin1Char('\\'), QLatin1Char('/'))).path();
            if (path.isEmpty())
                continue;
            const QString target = QDir::cleanPath(QFileInfo(file).absolutePath() + QLatin1Char('/') + path);
            if (!QFileInfo(target).isFile() || !target.startsWith(root.absolutePath() + QLatin1Char('/')))
                broken << root.relativeFilePath(file) + QStringLiteral(" -> ") + link;
        }
    }
    broken.removeDuplicates();
    EXPECT_TRUE(broken.isEmpty()) << broken.mid(0, 30).join(QLatin1Char('\n')).toStdString();
    // Each kind of page was there to be checked.
    for (const QString& rel : {QStringLiteral("index.html"), QStringLiteral("persons.html"), QStringLiteral("families.html"),
                               QStringLiteral("events.html"), QStringLiteral("docs.html"), QStringLiteral("tree/trees.html"),
                               QStringLiteral("ref/reward_5.html"), QStringLiteral("person/person_%1.html").arg(c),
                               QStringLiteral("family/family_%1.html").arg(fam), QStringLiteral("event/event_%1.html").arg(ev),
                               QStringLiteral("tree/tree_t1_%1.html").arg(c), QStringLiteral("tree/tree_t2_%1.html").arg(f),
                               QStringLiteral("tree/tree_t3_%1.html").arg(c), QStringLiteral("tree/tree_t4_%1.html").arg(c)})
        EXPECT_TRUE(exists(rel)) << rel.toStdString();
    EXPECT_GT(pages, 20);
    EXPECT_GT(links, 200);
    EXPECT_TRUE(page(QStringLiteral("tree/trees.html")).contains(QStringLiteral("<svg")));
}

} // namespace kl::test
