// What the program named in a file's header changes on import: our own
// files' sources and media references, beside the same lines from another
// program's file.
#include "ImportFixture.h"

#include <QImage>

namespace kl::test {

namespace {

class ImportProducers : public ImportFixture {};

QByteArray from(const QByteArray& producer, const QByteArray& body)
{
    return "0 HEAD\n1 SOUR " + producer + "\n1 CHAR UTF-8\n" + body + "0 TRLR\n";
}

} // namespace

// Our own files tell a source written about a person by a note of the
// source's own naming the person; the type the file names stands, a shared
// note record says nothing of one source, and another program's note is only
// a note.
TEST_F(ImportProducers, OurOwnSourceNamingAPersonInItsNoteIsOfThatKind)
{
    const QByteArray sources = "0 @N1@ NOTE Персона: Мария Петрова\n"
                               "0 @S1@ SOUR\n1 TITL Own note\n1 NOTE Письмо. Персона: Иван Петров\n"
                               "0 @S2@ SOUR\n1 TITL Shared note\n1 NOTE @N1@\n"
                               "0 @S3@ SOUR\n1 TITL Named type\n1 _MEDI 3\n1 NOTE Персона: Иван Петров\n"
                               "0 @S4@ SOUR\n1 TITL Plain note\n1 NOTE Письмо о переезде\n"
                               "0 @S5@ SOUR\n1 TITL No note\n";
    const struct {
        const char* producer;
        QStringList types;
    } cases[] = {
        {"KINLOOM",
         {QStringLiteral("Own note|2"), QStringLiteral("Shared note|<null>"), QStringLiteral("Named type|3"),
          QStringLiteral("Plain note|<null>"), QStringLiteral("No note|<null>")}},
        // Producer ids are compared in upper case.
        {"Kinloom",
         {QStringLiteral("Own note|2"), QStringLiteral("Shared note|<null>"), QStringLiteral("Named type|3"),
          QStringLiteral("Plain note|<null>"), QStringLiteral("No note|<null>")}},
        // Another program's file names no type of ours.
        {"FTM",
         {QStringLiteral("Own note|<null>"), QStringLiteral("Shared note|<null>"), QStringLiteral("Named type|<null>"),
          QStringLiteral("Plain note|<null>"), QStringLiteral("No note|<null>")}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.producer);
        const gedcom::ImportResult r = import(from(c.producer, sources), nullptr, QStringLiteral("Sources%1").arg(++n));
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(rows(QStringLiteral("SELECT SOUR_NAME, MEDIA_TYPE FROM SOUR ORDER BY SOUR_ID")), c.types);
        // The note is kept whatever it decided.
        EXPECT_EQ(scalar(QStringLiteral("SELECT NOTES FROM SOUR WHERE SOUR_NAME = 'Own note'")).toString(),
                  QStringLiteral("Письмо. Персона: Иван Петров"));
    }
}

// A picture named by a path relative to the file, in a folder beside it: our
// own files write references so, and another program's relative path is read
// against the file's folder too, never against wherever the program runs.
TEST_F(ImportProducers, RelativeMediaReferencesAreReadBesideTheFile)
{
    QImage picture(60, 80, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(QDir().mkpath(dir->file(QStringLiteral("photos/1900s"))));
    ASSERT_TRUE(picture.save(dir->file(QStringLiteral("photos/1900s/anna.jpg"))));
    const QByteArray body = "0 @I1@ INDI\n1 NAME Anna /Weber/\n1 OBJE @O1@\n1 OBJE\n2 FILE photos/1900s/anna.jpg\n2 TITL In place\n"
                            "0 @O1@ OBJE\n1 FILE photos\\1900s\\anna.jpg\n1 TITL Record\n";
    int n = 0;
    for (const char* producer : {"KINLOOM", "FTM"}) {
        SCOPED_TRACE(producer);
        const QString name = QStringLiteral("Media%1").arg(++n);
        const gedcom::ImportResult r = import(from(producer, body), nullptr, name);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        const QStringList docs = rows(QStringLiteral("SELECT DOC_NAME, FILE_NAME, FILE_SIZE > 0, IMAGE_FOTO IS NOT NULL FROM DOC "
                                                     "ORDER BY DOC_NAME"));
        ASSERT_EQ(docs.size(), 2) << docs.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(docs[0].startsWith(QStringLiteral("In place|anna"))) << docs[0].toStdString();
        EXPECT_TRUE(docs[0].endsWith(QStringLiteral(".jpg|1|1"))) << docs[0].toStdString();
        EXPECT_TRUE(docs[1].startsWith(QStringLiteral("Record|anna"))) << docs[1].toStdString();
        EXPECT_TRUE(docs[1].endsWith(QStringLiteral(".jpg|1|1"))) << docs[1].toStdString();
        // Each copied into the project's documents folder.
        for (const QString& path : rows(QStringLiteral("SELECT FILE_PATH FROM DOC"))) {
            EXPECT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
            EXPECT_TRUE(path.startsWith(dir->file(name + QStringLiteral("_files")))) << path.toStdString();
        }
    }
}

} // namespace kl::test
