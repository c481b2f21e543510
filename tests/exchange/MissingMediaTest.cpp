// Media files a file names but the import cannot find: each is listed at
// the line of its FILE, and many are counted first; the documents stay.
#include "ImportFixture.h"

namespace kl::test {

namespace {

class MissingMedia : public ImportFixture {};

// Lines 1-3 are the header ged() writes.
const char* const kRecords =
    "0 @O1@ OBJE\n"              // 4
    "1 TITL The harbour\n"       // 5
    "1 NOTE Seen from the pier\n" // 6
    "1 FILE harbour.jpg\n"       // 7
    "2 FORM jpg\n"               // 8
    "0 @I1@ INDI\n"              // 9
    "1 NAME George /Walker/\n"   // 10
    "1 OBJE @O1@\n"              // 11
    "1 OBJE\n"                   // 12
    "2 TITL Portrait\n"          // 13
    "2 FILE portrait.jpg\n"      // 14
    "3 FORM jpg\n"               // 15
    "1 BIRT\n"                   // 16
    "2 DATE 1850\n"              // 17
    "2 OBJE\n"                   // 18
    "3 FORM pdf\n"               // 19
    "3 FILE C:\\Scans\\birth.pdf\n"; // 20

} // namespace

TEST_F(MissingMedia, AreListedAtTheirFileLineAndCounted)
{
    struct Case {
        const char* name;
        QByteArray body;
        QStringList listed; // the lines of the finish list about media, in order
    };
    const QString folder = QDir::toNativeSeparators(QFileInfo(dir->path()).canonicalFilePath());
    auto notFound = [&](int line, const char* ref) {
        return QStringLiteral("Line %1: FILE %2 was not imported: not found at its path nor by its name in %3")
            .arg(line)
            .arg(QString::fromLatin1(ref), folder);
    };
    const Case cases[] = {
        {"one", QByteArray("0 @O1@ OBJE\n1 TITL The harbour\n1 NOTE Seen from the pier\n1 FILE harbour.jpg\n2 FORM jpg\n"),
         {notFound(7, "harbour.jpg")}},
        {"three",
         QByteArray(kRecords),
         {QStringLiteral("3 media files not found; the documents are kept without their files"), notFound(7, "harbour.jpg"),
          notFound(14, "portrait.jpg"), notFound(20, "C:\\Scans\\birth.pdf")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const gedcom::ImportResult r = import(ged(c.body.constData()), nullptr, QString::fromLatin1(c.name));
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        QStringList media;
        for (const QString& l : r.lines)
            if (l.contains(QLatin1String("FILE")) || l.contains(QLatin1String("media files")))
                media << l;
        EXPECT_EQ(media, c.listed) << r.lines.join(QLatin1Char('\n')).toStdString();
        // The documents stay, named after their files.
        EXPECT_EQ(count(QStringLiteral("DOC")), static_cast<int>(c.listed.size() > 1 ? c.listed.size() - 1 : 1));
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM DOC WHERE FILE_NAME IS NULL OR FILE_NAME = ''")).toInt(), 0);
    }
}

} // namespace kl::test
