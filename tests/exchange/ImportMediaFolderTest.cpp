// Pictures a file names by a path of the machine it was written on: looked
// for by their names in the folder the user gives and beside the file,
// nowhere else.
#include "ImportFixture.h"

#include "exchange/export/ExportGedcom.h"
#include "support/ExampleTree.h"
#include "support/GedcomCheck.h"

#include <QImage>

namespace kl::test {

namespace {

class ImportMediaFolder : public ImportFixture {
public:
    void picture(const QString& path, Qt::GlobalColor colour)
    {
        QDir().mkpath(QFileInfo(path).path());
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(colour);
        ASSERT_TRUE(img.save(path));
    }
};

TEST_F(ImportMediaFolder, FilesNotAtTheirPathAreFoundByNameInTheGivenFolderOnly)
{
    const QString photos = dir->file(QStringLiteral("photos"));
    picture(photos + QStringLiteral("/a.jpg"), Qt::red);
    picture(dir->file(QStringLiteral("b.jpg")), Qt::green); // beside the file
    picture(photos + QStringLiteral("/sub/deep.jpg"), Qt::blue);
    picture(dir->file(QStringLiteral("elsewhere/secret.jpg")), Qt::black);
    ASSERT_TRUE(QFile::link(dir->file(QStringLiteral("elsewhere/secret.jpg")), photos + QStringLiteral("/link.jpg")));
    struct Ref {
        const char* file;
        const char* found; // the document's file name, or "" when none
    };
    const Ref refs[] = {
        {"/home/someone/pictures/a.jpg", "a.jpg"},
        {"C:\\Users\\someone\\Pictures\\b.jpg", "b.jpg"},
        {"/home/someone/pictures/deep.jpg", ""},      // only in a folder below
        {"/home/someone/pictures/link.jpg", ""},      // a link in the folder
        {"/home/someone/pictures/secret.jpg", ""},    // only outside the folders
        {"/home/someone/pictures/missing.jpg", ""},
        {"/home/someone/pictures/..", ""},
    };
    QByteArray body;
    int n = 0;
    for (const Ref& r : refs) {
        const QByteArray k = QByteArray::number(++n);
        body += "0 @O" + k + "@ OBJE\n1 FILE " + r.file + "\n1 TITL T" + k + "\n";
    }
    gedcom::ImportOptions o;
    o.outsideFolder = photos;
    const gedcom::ImportResult r = import(ged(body.constData()), &o);
    ASSERT_TRUE(r.ok) << r.error.toStdString();

    n = 0;
    for (const Ref& ref : refs) {
        SCOPED_TRACE(ref.file);
        const QString title = QStringLiteral("T%1").arg(++n);
        const QString path = scalar(QStringLiteral("SELECT FILE_PATH FROM DOC WHERE DOC_NAME = ?"), {{{}, title}}).toString();
        if (*ref.found) {
            EXPECT_EQ(QFileInfo(path).fileName(), QString::fromLatin1(ref.found));
            // The copy holds the picture found, not another of its name.
            const QImage copy(path);
            ASSERT_FALSE(copy.isNull());
            EXPECT_EQ(copy.pixelColor(5, 5), QImage(*ref.found == 'a' ? photos + QStringLiteral("/a.jpg")
                                                                      : dir->file(QStringLiteral("b.jpg")))
                                                 .pixelColor(5, 5));
        } else {
            EXPECT_TRUE(path.isEmpty()) << path.toStdString();
        }
    }
    // The report says where each was taken from or where it was looked for.
    const QString report = r.lines.join(QLatin1Char('\n'));
    const QString canonicalPhotos = QFileInfo(photos).canonicalFilePath();
    const QString canonicalDir = QFileInfo(dir->path()).canonicalFilePath();
    EXPECT_TRUE(report.contains(QStringLiteral("/home/someone/pictures/a.jpg")) && report.contains(canonicalPhotos + QStringLiteral("/a.jpg")))
        << report.toStdString();
    EXPECT_TRUE(report.contains(canonicalDir + QStringLiteral("/b.jpg"))) << report.toStdString();
    for (const char* missing : {"deep.jpg", "missing.jpg"}) {
        const QStringList lines = r.lines.filter(QString::fromLatin1(missing));
        ASSERT_EQ(lines.size(), 1) << missing;
        EXPECT_TRUE(lines[0].contains(canonicalPhotos + QStringLiteral(", ") + canonicalDir)) << lines[0].toStdString();
    }
    EXPECT_EQ(r.lines.filter(QStringLiteral("link.jpg")).size(), 1);
}

// Gramps' example tree names its seven pictures by the paths of the machine
// it was written on; they lie in the folder beside its own database.
TEST_F(ImportMediaFolder, GrampsExampleFindsItsSevenPictures)
{
    const QString example = kl::test::exampleTreeGedcom();
    if (example.isEmpty())
        FAIL() << kl::test::kNoExampleTree;
    const QString photos = kl::test::exampleTreePictures();
    if (photos.isEmpty())
        FAIL() << kl::test::kNoExamplePictures;
    QFile f(example);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    gedcom::ImportOptions o;
    o.outsideFolder = photos;
    const gedcom::ImportResult r = import(f.readAll(), &o, QStringLiteral("Example"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QStringList copied = rows(QStringLiteral("SELECT FILE_PATH FROM DOC WHERE FILE_PATH <> '' ORDER BY FILE_NAME"));
    ASSERT_EQ(copied.size(), 7) << r.lines.join(QLatin1Char('\n')).toStdString();
    for (const QString& path : copied) {
        const QString name = QFileInfo(path).fileName();
        SCOPED_TRACE(name.toStdString());
        // Pixel for pixel the picture of that name in the folder.
        const QImage copy(path), original(photos + QLatin1Char('/') + name);
        ASSERT_FALSE(copy.isNull());
        EXPECT_EQ(copy, original);
    }
    EXPECT_EQ(r.lines.filter(QStringLiteral("/usr/lib/python3")).size(), 7);
    // Its two adopted children are adopted by the family their adoption names.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM CHILD WHERE TYPE_ID = 2")).toInt(), 2);
    // Nobody born, however vaguely, more than a lifetime ago is living.
    const QStringList living = rows(QStringLiteral(
        "SELECT P.DISPLAY_NAME || ' ' || D.DATE_STR || ' ' || D.Y1 || ' ' || D.Y2 FROM PERS P JOIN DATES D ON D.DATE_ID = P.BIRTH_DATE_ID "
        "WHERE P.IS_LIFE <> 0 AND ((D.Y1 > 0 AND D.Y1 < 1900) OR (D.Y2 > 0 AND D.Y2 < 1900))"));
    EXPECT_EQ(living, QStringList());
    const QStringList vague = rows(QStringLiteral(
        "SELECT P.DISPLAY_NAME || ' ' || COALESCE(D.DATE_STR, '') || ' ' || D.TYPE_ID || ' ' || D.Y1 FROM PERS P JOIN DATES D ON D.DATE_ID = P.BIRTH_DATE_ID "
        "WHERE P.IS_LIFE <> 0 AND D.Y1 <= 0 AND D.Y2 <= 0"));
    EXPECT_EQ(vague, QStringList());

    // Written again as GEDCOM, with its pictures, as other programs read it.
    exchange::ExportOptions e;
    e.target = dir->file(QStringLiteral("example-out/example-out.ged"));
    QDir().mkpath(QFileInfo(e.target).path());
    e.version = QStringLiteral("1.16.0.0");
    e.now = QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3));
    ASSERT_TRUE(exchange::ExportGedcom(target, e));
    const QStringList faults = gedcomCheckFile(e.target);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(QDir(exchange::gedcomMediaFolder(e.target)).entryList(QDir::Files).size(), 7);
    // For a check by hand with another program: KL_DUMP_GEDCOM=<folder>.
    if (qEnvironmentVariableIsSet("KL_DUMP_GEDCOM")) {
        const QString out = qEnvironmentVariable("KL_DUMP_GEDCOM");
        QFile::remove(out + QStringLiteral("/example-out.ged"));
        QFile::copy(e.target, out + QStringLiteral("/example-out.ged"));
        QDir().mkpath(out + QStringLiteral("/example-out.ged_files"));
        for (const QString& f : QDir(exchange::gedcomMediaFolder(e.target)).entryList(QDir::Files))
            QFile::copy(exchange::gedcomMediaFolder(e.target) + QLatin1Char('/') + f, out + QStringLiteral("/example-out.ged_files/") + f);
    }
}

} // namespace

} // namespace kl::test
