// The person, family and event pages written on several threads: the site is
// the same, file for file and byte for byte, as the one the building thread
// writes alone, and a cancel stops the workers and removes the partial site.
#include "SiteFixture.h"

#include "support/ExampleTree.h"

#include <QCryptographicHash>
#include <QFileInfo>

#include <map>

namespace kl::test {

namespace {

// Every file of a site by its path inside the site, with a digest of its bytes.
std::map<QString, QByteArray> siteFiles(const QString& folder)
{
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        files[QDir(folder).relativeFilePath(path)] = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }
    return files;
}

class SiteThreads : public SiteTest {
public:
    // Gramps' example tree, with photos, portraits and documents shared by
    // persons, families and events far apart (so on different threads).
    void importRichTree()
    {
        const QString example = exampleTreeGedcom();
        ASSERT_FALSE(example.isEmpty()) << "KL_EXAMPLE_GED names no file";
        const gedcom::ImportOptions io = exampleTreeImport(example, master.path(), binDir(), tempDir->path());
        const gedcom::ImportResult imported = gedcom::runGedcomImport(io);
        ASSERT_TRUE(imported.ok) << imported.error.toStdString();
        tree.open(io.details.file);
        opt.docFolder = io.details.folder;
        tree.exec(QStringLiteral("UPDATE PERS SET IMAGE_FOTO = ? WHERE PERS_ID % 7 = 0"), {{{}, jpeg(Qt::red)}});
        tree.exec(QStringLiteral("INSERT INTO PERS_AVAT (PERS_ID, IMAGE_FOTO) SELECT PERS_ID, ? FROM PERS "
                                 "WHERE PERS_ID % 35 = 0"),
                  {{{}, jpeg(Qt::green)}});
        for (const char* name : {"Letter", "Census page"}) {
            tree.exec(QStringLiteral("INSERT INTO DOC (DOC_NAME, FILE_EXT, FILE_PATH, IMAGE_FOTO) VALUES (?, 'jpg', '', ?)"),
                      {{{}, QString::fromLatin1(name)}, {{}, jpeg(Qt::blue, QSize(300, 200))}});
            const qint64 doc = tree.lastInsertId();
            tree.exec(QStringLiteral("INSERT INTO PERS_DOC (PERS_ID, DOC_ID) SELECT PERS_ID, ? FROM PERS WHERE PERS_ID % 150 = 1"),
                      {{{}, doc}});
            tree.exec(QStringLiteral("INSERT INTO FAM_DOC (FAM_ID, DOC_ID) SELECT FAM_ID, ? FROM FAM WHERE FAM_ID % 90 = 1"),
                      {{{}, doc}});
            tree.exec(QStringLiteral("INSERT INTO PERS_EVEN_DOC (PERS_EVEN_ID, DOC_ID) SELECT PERS_EVEN_ID, ? FROM PERS_EVEN "
                                     "WHERE PERS_EVEN_ID % 300 = 1"),
                      {{{}, doc}});
        }
    }

    // Builds the tree's site with `threads` writers; the error text when it fails.
    QString buildTree(int threads, const QString& folder)
    {
        opt.threads = threads;
        opt.buildFolder = tempDir->file(folder);
        QString error;
        std::thread worker([&] {
            try {
                result = site::GenerateSite(tree, master, opt, progress);
            } catch (const std::exception& e) {
                error = QString::fromUtf8(e.what());
            }
        });
        worker.join();
        return error;
    }

    db::Connection tree;
};

} // namespace

TEST_F(SiteThreads, ParallelSiteIsTheOneThreadSiteByteForByte)
{
    importRichTree();
    int steps = 0;
    progress.step = [&steps] { ++steps; };
    ASSERT_EQ(buildTree(1, QStringLiteral("one")), QString());
    const site::SiteResult one = result;
    const int oneSteps = steps;
    const std::map<QString, QByteArray> alone = siteFiles(one.siteFolder);
    steps = 0;
    ASSERT_EQ(buildTree(4, QStringLiteral("four")), QString());
    const std::map<QString, QByteArray> parallel = siteFiles(result.siteFolder);
    EXPECT_GT(result.persons, 2000);
    EXPECT_EQ(result.persons, one.persons);
    EXPECT_EQ(result.families, one.families);
    EXPECT_EQ(result.events, one.events);
    EXPECT_EQ(result.documents, one.documents);
    EXPECT_EQ(result.leftOut, one.leftOut);
    // Every page counted once, on the calling thread.
    EXPECT_EQ(steps, oneSteps);
    EXPECT_GE(steps, result.persons + result.families + result.events);
    ASSERT_EQ(parallel.size(), alone.size());
    int differing = 0;
    for (const auto& [path, digest] : alone) {
        const auto other = parallel.find(path);
        if (other == parallel.end() || other->second != digest) {
            ADD_FAILURE() << path.toStdString() << (other == parallel.end() ? " missing" : " differs");
            if (++differing >= 10)
                break;
        }
    }
    // The pages of the shared documents and photos are there.
    const QString photos = result.siteFolder + QStringLiteral("/person/images");
    EXPECT_FALSE(QDir(photos).entryList({QStringLiteral("*_2.jpg")}, QDir::Files).isEmpty());
    EXPECT_EQ(result.documents, 2);
}

TEST_F(SiteThreads, CancelStopsEveryWriterAndLeavesNoSite)
{
    importRichTree();
    std::atomic<int> steps{0};
    progress.step = [&steps] { ++steps; };
    progress.cancelled = [&steps] { return steps >= 300; };
    EXPECT_EQ(buildTree(4, QStringLiteral("cancelled")), QStringLiteral("cancelled"));
    EXPECT_TRUE(QDir(opt.buildFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty())
        << QDir(opt.buildFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot).join(QLatin1Char(' ')).toStdString();
}

} // namespace kl::test
