#include "ImportFixture.h"
#include "platform/image/ImageFile.h"
#include "support/ProjectFixture.h"
#include "support/SchemaProbe.h"

#include "common/strings/UIStrings.h"

#include <QDateTime>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>

#include <atomic>
#include <map>
#include <tuple>

namespace kl::test {

namespace {

class GedcomImport : public ImportFixture {
protected:
    // Options for an import again into the project made last, emptied first.
    gedcom::ImportOptions intoTheLastProject()
    {
        const int projId = master.scalar(QStringLiteral("SELECT MAX(PROJ_ID) FROM PROJ")).toInt();
        target.close();
        gedcom::ImportOptions o;
        o.newProject = false;
        o.targetProjectId = projId;
        o.clearTarget = true;
        return o;
    }
};

QByteArray fixture(const char* name)
{
    QFile f((test::fixturesDir() + QStringLiteral("/gedcom/")) + QString::fromLatin1(name));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace

TEST_F(GedcomImport, NonGedcomFilesChangeNothing)
{
    QByteArray random;
    quint32 x = 99;
    for (int i = 0; i < 2048; ++i) {
        x = x * 1664525u + 1013904223u;
        random += static_cast<char>(x >> 24);
    }
    const QByteArray cases[] = {random, QByteArray(), fixture("people.csv"), fixture("archive.ged"), fixture("html.ged"),
                                fixture("headless.ged")};
    const int before = projCount();
    for (const QByteArray& bytes : cases) {
        const gedcom::ImportResult r = import(bytes);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, GetUIString(sImportNotGedcom));
        EXPECT_EQ(r.projectId, -1);
        EXPECT_EQ(projCount(), before);
        EXPECT_FALSE(QFileInfo::exists(dir->file(QStringLiteral("Imported.kldb"))));
        EXPECT_FALSE(QFileInfo::exists(dir->file(QStringLiteral("Imported_files"))));
    }
}

TEST_F(GedcomImport, ExistingTargetKeepsItsRowsWhenTheFileIsNotGedcom)
{
    ASSERT_TRUE(import(ged("0 @I1@ INDI\n1 NAME Kept /Person/\n")).ok);
    gedcom::ImportOptions o = intoTheLastProject();
    const gedcom::ImportResult r = import(fixture("people.csv"), &o, QStringLiteral("Second"));
    EXPECT_FALSE(r.ok);
    target.open(dir->file(QStringLiteral("Imported.kldb")));
    EXPECT_EQ(count(QStringLiteral("PERS")), 1);
}

// An emptied target keeps nothing of the file it held, the lines kept from
// that file included: else its whole records would leave with the next export.
TEST_F(GedcomImport, EmptiedTargetKeepsNoLinesOfTheFileBefore)
{
    ASSERT_TRUE(import(ged("0 @I1@ INDI\n1 NAME Kept /Person/\n1 _HEAL good\n0 @X1@ _PLAC\n1 NAME Old town\n")).ok);
    ASSERT_EQ(count(QStringLiteral("GEDCOM_LINES")), 1);
    ASSERT_EQ(count(QStringLiteral("GEDCOM_RECORDS")), 1);
    gedcom::ImportOptions o = intoTheLastProject();
    ASSERT_TRUE(import(ged("0 @I1@ INDI\n1 NAME New /One/\n1 _HIST moved\n"), &o, QStringLiteral("Second")).ok);
    target.open(dir->file(QStringLiteral("Imported.kldb")));
    EXPECT_EQ(rows(QStringLiteral("SELECT LINES FROM GEDCOM_LINES")), QStringList{QStringLiteral("1 _HIST moved")});
    EXPECT_EQ(count(QStringLiteral("GEDCOM_RECORDS")), 0);
}

TEST_F(GedcomImport, RegistersTheNewProjectWithItsSettings)
{
    const gedcom::ImportResult r = import(ged("0 @I1@ INDI\n1 NAME Anna /Smith/\n1 SEX F\n"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.persons, 1);
    EXPECT_EQ(master.scalar(QStringLiteral("SELECT PERS_COUNT FROM PROJ WHERE PROJ_ID = ?"), {{{}, r.projectId}}).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT PARAM_VALUE FROM CONFIG WHERE PARAM_NAME = 'NAME'")).toString(),
              QStringLiteral("Imported"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT PARAM_VALUE FROM CONFIG WHERE PARAM_NAME = 'LANG'")).toString(), QStringLiteral("2"));
    // The English project's template puts the given name first.
    EXPECT_EQ(rows(QStringLiteral("SELECT DISPLAY_NAME, SURN, GIVN, SEX, IS_LIFE FROM PERS")),
              QStringList{QStringLiteral("Anna Smith|Smith|Anna|F|1")});
}

TEST_F(GedcomImport, ListsWhatIsNotImportedAndKeepsTheRest)
{
    const gedcom::ImportResult r = import(fixture("listing.ged"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // The tags kept for the export are listed after what was lost.
    const QString all = (r.lines + r.kept).join(QLatin1Char('\n'));
    EXPECT_TRUE(r.lines.value(0).startsWith(QStringLiteral("Line 7: "))) << all.toStdString();
    EXPECT_EQ(all.count(QStringLiteral("_XYZ")), 1) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("Tag _XYZ (line 12, 2 times)"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("@F99@")));
    EXPECT_TRUE(all.contains(QStringLiteral("Tag QUAY (line 10, 1 time)"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("line 40"))) << all.toStdString();
    EXPECT_EQ(count(QStringLiteral("FAM")), 1);
    EXPECT_EQ(count(QStringLiteral("PERS")), 6);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN WHERE EVEN_TYPE_ID = 67")).toInt(), 2);
    // @i1@ is the husband; the child is natural, so both parents join its birth.
    EXPECT_EQ(rows(QStringLiteral("SELECT P.GIVN FROM FAM F JOIN PERS P ON P.PERS_ID = F.PERS1_ID")),
              QStringList{QStringLiteral("John")});
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN_MEM WHERE EVEN_TYPE_MEM_ID IN (2, 3)")).toInt(), 2);
    EXPECT_EQ(rows(QStringLiteral("SELECT PAGE, QUAY FROM PERS_SOUR")), QStringList{QStringLiteral("p. 12|3")});
}

TEST_F(GedcomImport, AFailingRecordIsAbsentWholeAndListed)
{
    const QString picture = dir->file(QStringLiteral("face.jpg"));
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(picture));
    gedcom::ImportOptions o;
    o.afterRecordRow = [](const QString& tag, const QString& xref) {
        if (xref == QLatin1String("@I2@"))
            throw Error(QStringLiteral("injected"));
    };
    const gedcom::ImportResult r =
        import(ged("0 @I1@ INDI\n1 NAME Good /One/\n0 @I2@ INDI\n1 NAME Bad /Two/\n1 OBJE\n2 FILE face.jpg\n1 BIRT\n2 PLAC Nowhere\n"
                   "0 @F1@ FAM\n1 HUSB @I2@\n1 WIFE @I1@\n"),
               &o);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(rows(QStringLiteral("SELECT GIVN FROM PERS")), QStringList{QStringLiteral("Good")});
    EXPECT_EQ(count(QStringLiteral("DOC")), 0);
    EXPECT_EQ(count(QStringLiteral("PERS_EVEN")), 0);
    EXPECT_TRUE(QDir(dir->file(QStringLiteral("Imported_files"))).isEmpty());
    EXPECT_EQ(rows(QStringLiteral("SELECT COALESCE(PERS1_ID, 'none'), PERS2_ID IS NOT NULL FROM FAM")),
              QStringList{QStringLiteral("none|1")});
    const QString all = r.lines.join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(QStringLiteral("Line 6: INDI @I2@ was not imported: injected"))) << all.toStdString();
}

TEST_F(GedcomImport, EveryWrittenRowHasItsHistoryAfterAFailedRecord)
{
    gedcom::ImportOptions o;
    o.afterRecordRow = [](const QString&, const QString& xref) {
        if (xref == QLatin1String("@I2@") || xref == QLatin1String("@F2@"))
            throw Error(QStringLiteral("injected"));
    };
    // The failure undoes the batch, which is then written record by record.
    const gedcom::ImportResult r =
        import(ged("0 @I1@ INDI\n1 NAME A /One/\n1 BIRT\n2 DATE 1900\n1 OCCU Smith\n"
                   "0 @I2@ INDI\n1 NAME B /Two/\n1 BIRT\n1 DEAT\n1 OCCU Baker\n1 RELI Old\n"
                   "0 @I3@ INDI\n1 NAME C /Three/\n"
                   "0 @I4@ INDI\n1 NAME D /Four/\n1 BIRT\n2 SOUR @S1@\n1 DEAT\n2 DATE 1990\n1 RELI New\n"
                   "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I3@\n1 CHIL @I4@\n1 MARR\n2 SOUR @S1@\n"
                   "0 @F2@ FAM\n1 HUSB @I3@\n1 CHIL @I1@\n1 MARR\n"
                   "0 @F3@ FAM\n1 WIFE @I4@\n1 CHIL @I3@\n"
                   "0 @S1@ SOUR\n1 TITL Register\n"),
               &o);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(count(QStringLiteral("PERS")), 3);
    EXPECT_EQ(count(QStringLiteral("FAM")), 2);
    // The written families' children once each, in the order of the file.
    EXPECT_EQ(rows(QStringLiteral("SELECT C.FAM_ID || ':' || P.GIVN FROM CHILD AS C JOIN PERS AS P ON P.PERS_ID = C.PERS_ID "
                                  "ORDER BY C.ROWID")),
              (QStringList{QStringLiteral("1:D"), QStringLiteral("2:C")}));
    EXPECT_EQ(count(QStringLiteral("PERS_EVEN_SOUR")), 2);
    // Dates take the keys a run without the failure would give them.
    EXPECT_EQ(rows(QStringLiteral("SELECT D.DATE_ID || ':' || D.Y1 FROM PERS_EVEN AS E JOIN DATES AS D ON D.DATE_ID = E.DATE_ID "
                                  "ORDER BY D.DATE_ID")),
              (QStringList{QStringLiteral("1:1900"), QStringLiteral("2:1990")}));
    EXPECT_EQ(count(QStringLiteral("DATES")), 2);
    for (const auto& [table, history, key] :
         {std::tuple{"PERS", "PERS_HIST", "PERS_ID"}, std::tuple{"PERS_EVEN", "PERS_EVEN_HIST", "PERS_EVEN_ID"},
          std::tuple{"PERS_FACT", "PERS_FACT_HIST", "PERS_FACT_ID"}, std::tuple{"FAM", "FAM_HIST", "FAM_ID"}}) {
        const QString keys = QStringLiteral("SELECT group_concat(%1) FROM (SELECT %1 FROM %2 ORDER BY %1)");
        const QString written = scalar(keys.arg(QLatin1String(key), QLatin1String(table))).toString();
        EXPECT_FALSE(written.isEmpty()) << table;
        EXPECT_EQ(scalar(keys.arg(QLatin1String(key), QLatin1String(history))).toString(), written) << history;
    }
    // The written events' participants once each, in the order they were
    // written (a birth's parents with the family): none of the failed
    // records', none written twice by the retry.
    EXPECT_EQ(rows(QStringLiteral("SELECT E.EVEN_TYPE_ID || ':' || M.EVEN_TYPE_MEM_ID || ':' || P.GIVN FROM PERS_EVEN_MEM AS M "
                                  "JOIN PERS_EVEN AS E ON E.PERS_EVEN_ID = M.PERS_EVEN_ID JOIN PERS AS P ON P.PERS_ID = M.PERS_ID "
                                  "ORDER BY M.ROWID")),
              // (An occupation is a fact: no event says it again.)
              (QStringList{QStringLiteral("67:1:A"), QStringLiteral("67:1:D"),
                           QStringLiteral("69:41:D"), QStringLiteral("67:3:A"), QStringLiteral("67:2:C"),
                           QStringLiteral("83:5:A"), QStringLiteral("83:6:C")}));
}

TEST_F(GedcomImport, ValuesAreStoredByteForByte)
{
    const gedcom::ImportResult r = import(
        ged("0 @I1@ INDI\n1 NAME Sean /O'Brien/\n1 NOTE it's\n1 BLES\n2 NOTE '); DROP TABLE PERS; --\n1 CHRA\n"
            "1 NAME First Middle /Main/\n"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(rows(QStringLiteral("SELECT SURN, NOTES FROM PERS")), QStringList{QStringLiteral("O'Brien|it's")});
    EXPECT_EQ(rows(QStringLiteral("SELECT E.NOTES FROM PERS_EVEN E JOIN EVEN_TYPE T ON T.EVEN_TYPE_ID = E.EVEN_TYPE_ID "
                                  "WHERE T.GED_CODE = 'BLES'")),
              QStringList{QStringLiteral("'); DROP TABLE PERS; --")});
    EXPECT_EQ(rows(QStringLiteral("SELECT EVEN_TYPE_NAME FROM EVEN_TYPE WHERE GED_CODE IN ('BLES', 'CHRA') ORDER BY GED_CODE")),
              (QStringList{QStringLiteral("Blessing"), QStringLiteral("Adult christening")}));
    // The person row holds the first name; each name row its own parts.
    EXPECT_EQ(rows(QStringLiteral("SELECT GIVN, MIDN, SURN FROM PERS_NAME")),
              QStringList{QStringLiteral("First|Middle|Main")});
}

TEST_F(GedcomImport, ChildKindsDecideTheBirthParticipants)
{
    const gedcom::ImportResult r = import(
        ged("0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 CHIL @I3@\n1 CHIL @I4@\n0 @I1@ INDI\n1 SEX M\n0 @I2@ INDI\n1 SEX F\n"
            "0 @I3@ INDI\n1 BIRT\n1 FAMC @F1@\n2 PEDI Adopted\n0 @I4@ INDI\n1 SEX U\n1 BIRT\n1 FAMC @F1@\n"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(rows(QStringLiteral("SELECT TYPE_ID FROM CHILD ORDER BY PERS_ID")),
              (QStringList{QStringLiteral("2"), QStringLiteral("1")}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN_MEM WHERE EVEN_TYPE_MEM_ID IN (2, 3)")).toInt(), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT SEX FROM PERS WHERE PERS_ID = (SELECT MAX(PERS_ID) FROM PERS)")).toString(),
              QStringLiteral("N"));
}

TEST_F(GedcomImport, RepeatedPlacesAreOnePlaceWithTheFilesCoordinates)
{
    const int placesBefore = [&] {
        db::Connection tpl;
        tpl.open(templatePath(QStringLiteral("en")), db::Connection::Mode::ReadOnly);
        return tpl.scalar(QStringLiteral("SELECT COUNT(*) FROM PLACE")).toInt();
    }();
    const gedcom::ImportResult r = import(ged("0 @I1@ INDI\n1 BIRT\n2 PLAC Moscow, Russia\n3 MAP\n4 LATI N55.7558\n4 LONG E37.6173\n"
                                              "1 DEAT\n2 PLAC moscow, russia\n0 @I2@ INDI\n1 BIRT\n2 PLAC Lyon\n3 MAP\n"
                                              "4 LATI S10.5\n4 LONG W0.5\n"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(count(QStringLiteral("PLACE")), placesBefore + 2);
    EXPECT_EQ(count(QStringLiteral("PLACE_HIST")), 2);
    EXPECT_EQ(rows(QStringLiteral("SELECT PARENT_ID, GOOGLE_NAME, LATITUDE, LONGITUDE FROM PLACE ORDER BY PLACE_ID DESC LIMIT 2")),
              (QStringList{QStringLiteral("-1|Lyon|-10.5|-0.5"), QStringLiteral("-1|Moscow, Russia|55.7558|37.6173")}));
}

TEST_F(GedcomImport, MediaReferencesStayInsideTheirFolders)
{
    const QString picture = dir->file(QStringLiteral("face.jpg"));
    QImage img(800, 600, QImage::Format_RGB32);
    img.fill(Qt::blue);
    ASSERT_TRUE(img.save(picture));
    QDir().mkpath(dir->file(QStringLiteral("Imported_files")));
    QFile::copy(picture, dir->file(QStringLiteral("Imported_files/face.jpg")));
    const gedcom::ImportResult r = import(
        ged("0 @I1@ INDI\n1 OBJE\n2 FILE face.jpg\n2 _PRIM Y\n1 OBJE\n2 FILE ftp://example.org/a.jpg\n1 OBJE\n"
            "2 FILE file:///etc/passwd\n1 OBJE\n2 FILE javascript:alert(1)\n1 OBJE\n2 FILE arc:../x.jpg\n1 OBJE\n"
            "2 FILE https://example.org/..%2Fx%3F.jpg\n0 @I2@ INDI\n1 OBJE\n2 FILE face.jpg\n"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // One copy for both persons, beside the file already there; the other
    // documents keep the name of what they refer to, without a file.
    EXPECT_EQ(rows(QStringLiteral("SELECT FILE_NAME, FILE_EXT, IMAGE_FOTO IS NOT NULL FROM DOC WHERE FILE_PATH <> ''")),
              QStringList{QStringLiteral("face(Copy 1).jpg|jpg|1")});
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PERS_DOC")).toInt(), 7);
    EXPECT_FALSE(scalar(QStringLiteral("SELECT IMAGE_FOTO FROM PERS WHERE PERS_ID = (SELECT MIN(PERS_ID) FROM PERS)"))
                     .toByteArray()
                     .isEmpty());
    const QImage thumb = QImage::fromData(scalar(QStringLiteral("SELECT IMAGE_FOTO FROM DOC WHERE FILE_PATH <> ''")).toByteArray());
    EXPECT_EQ(thumb.size(), QSize(400, 300));
    const QString all = r.lines.join(QLatin1Char('\n'));
    for (const char* ref : {"ftp://example.org/a.jpg", "file:///etc/passwd", "javascript:alert(1)", "arc:../x.jpg"})
        EXPECT_TRUE(all.contains(QString::fromLatin1(ref))) << ref;
    EXPECT_FALSE(QFileInfo::exists(dir->file(QStringLiteral("x.jpg"))));
}

TEST_F(GedcomImport, CancelLeavesNothing)
{
    std::atomic<bool> cancel{false};
    gedcom::ImportOptions o;
    o.cancel = &cancel;
    o.afterRecordRow = [&](const QString&, const QString& xref) {
        if (xref == QLatin1String("@I2@"))
            cancel = true;
    };
    const int before = projCount();
    const gedcom::ImportResult r =
        import(ged("0 @I1@ INDI\n1 NAME A /B/\n0 @I2@ INDI\n1 NAME C /D/\n0 @I3@ INDI\n1 NAME E /F/\n"), &o);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(projCount(), before);
    EXPECT_FALSE(QFileInfo::exists(dir->file(QStringLiteral("Imported.kldb"))));
    EXPECT_FALSE(QFileInfo::exists(dir->file(QStringLiteral("Imported_files"))));
}

} // namespace kl::test

namespace kl::test {

TEST_F(GedcomImport, CancelIntoAnExistingProjectTakesItsFilesAway)
{
    ASSERT_TRUE(import(ged("0 @I1@ INDI\n1 NAME Kept /Person/\n")).ok);
    const int projId = master.scalar(QStringLiteral("SELECT MAX(PROJ_ID) FROM PROJ")).toInt();
    target.close();
    QImage img(20, 20, QImage::Format_RGB32);
    img.fill(Qt::green);
    ASSERT_TRUE(img.save(dir->file(QStringLiteral("p1.jpg"))));
    ASSERT_TRUE(img.save(dir->file(QStringLiteral("p2.jpg"))));
    std::atomic<bool> cancel{false};
    gedcom::ImportOptions o;
    o.newProject = false;
    o.targetProjectId = projId;
    o.cancel = &cancel;
    o.afterRecordRow = [&](const QString&, const QString& xref) {
        if (xref == QLatin1String("@I2@"))
            cancel = true;
    };
    const gedcom::ImportResult r = import(
        ged("0 @I1@ INDI\n1 OBJE\n2 FILE p1.jpg\n0 @I2@ INDI\n1 OBJE\n2 FILE p2.jpg\n1 NAME X /Y/\n0 @I3@ INDI\n"), &o,
        QStringLiteral("Second"));
    EXPECT_TRUE(r.cancelled);
    EXPECT_TRUE(QDir(dir->file(QStringLiteral("Imported_files"))).isEmpty());
    target.open(dir->file(QStringLiteral("Imported.kldb")));
    EXPECT_EQ(count(QStringLiteral("PERS")), 1);
    EXPECT_EQ(count(QStringLiteral("DOC")), 0);
}

TEST_F(GedcomImport, CopiesWaitInTheRunsScratchFolderUntilTheCommit)
{
    QImage img(300, 500, QImage::Format_RGB32);
    img.fill(Qt::green);
    ASSERT_TRUE(img.save(dir->file(QStringLiteral("tall.jpg"))));
    const QString docs = dir->file(QStringLiteral("Imported_files"));
    QStringList seenDuringRun;
    gedcom::ImportOptions o;
    o.afterRecordRow = [&](const QString& tag, const QString&) {
        if (tag == QLatin1String("INDI") && seenDuringRun.isEmpty())
            seenDuringRun = QDir(docs).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    const gedcom::ImportResult r = import(ged("0 @O1@ OBJE\n1 FILE tall.jpg\n0 @I1@ INDI\n1 NAME A /B/\n"), &o);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // While the run lives, its copies lie in its scratch folder only; a run
    // killed then leaves nothing among the documents.
    ASSERT_EQ(seenDuringRun.size(), 1);
    EXPECT_TRUE(seenDuringRun[0].startsWith(QLatin1String(".import-")));
    EXPECT_EQ(QDir(docs).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QStringLiteral("tall.jpg")});
    EXPECT_EQ(scalar(QStringLiteral("SELECT FILE_PATH FROM DOC")).toString(), docs + QStringLiteral("/tall.jpg"));
    // The import's thumbnail keeps a 300 x 500 picture at its size.
    EXPECT_EQ(image::decode(scalar(QStringLiteral("SELECT IMAGE_FOTO FROM DOC")).toByteArray()).size(), QSize(300, 500));
}

} // namespace kl::test

namespace kl::test {

// Damaged and hostile files that are GEDCOM enough to be read: each imports
// what it can, lists the rest and never takes the run down.
TEST_F(GedcomImport, DamagedFilesImportWhatTheyCan)
{
    struct Case {
        const char* name;
        QByteArray body;
        int persons;
    };
    const Case cases[] = {
        {"level jumps", ged("0 @I1@ INDI\n5 DEEP x\n1 NAME A /B/\n3 GIVN C\n"), 1},
        {"continuation first", QByteArray("0 HEAD\n1 CONC x\n0 @I1@ INDI\n0 TRLR\n"), 1},
        {"pointers to the wrong kind", ged("0 @I1@ INDI\n1 FAMC @I1@\n0 @F1@ FAM\n1 HUSB @F1@\n1 CHIL @F1@\n"), 1},
        {"own child", ged("0 @I1@ INDI\n1 SEX M\n1 FAMC @F1@\n0 @F1@ FAM\n1 HUSB @I1@\n1 CHIL @I1@\n"), 1},
        {"twice defined", ged("0 @I1@ INDI\n1 NAME A /B/\n0 @I1@ INDI\n1 NAME C /D/\n"), 1},
        {"negative and huge levels", ged("0 @I1@ INDI\n-1 NAME x\n99999 NAME y\n1 SEX F\n"), 1},
        {"NUL bytes", QByteArray("0 HEAD\n0 @I1@ INDI\n1 NAME A\0B /C/\n0 TRLR\n", 40), 1},
        {"empty pointers", ged("0 @I1@ INDI\n1 FAMC\n1 FAMC @\n1 OBJE @@\n1 SOUR @\n0 @F1@ FAM\n1 HUSB\n1 CHIL @@\n"), 1},
        {"long line", ged(QByteArray("0 @I1@ INDI\n1 NOTE " + QByteArray(300000, 'x') + "\n").constData()), 1},
        {"dates of every shape", ged("0 @I1@ INDI\n1 BIRT\n2 DATE BET AND\n1 DEAT\n2 DATE FROM TO TO\n1 BURI\n2 DATE @#DJULIAN@\n"
                                     "1 CHR\n2 DATE 99 99 99999\n1 EVEN\n2 TYPE x\n2 DATE ()\n"),
         1},
        {"places and media without files", ged("0 @I1@ INDI\n1 BIRT\n2 PLAC ,,,\n3 MAP\n4 LATI N\n4 LONG E999x\n"
                                               "1 OBJE\n2 FILE /dev/zero\n1 OBJE\n2 FILE \n"),
         1},
    };
    int n = 0;
    for (const Case& c : cases) {
        const gedcom::ImportResult r = import(c.body, nullptr, QStringLiteral("Damaged%1").arg(++n));
        ASSERT_TRUE(r.ok) << c.name << ": " << r.error.toStdString();
        EXPECT_EQ(count(QStringLiteral("PERS")), c.persons) << c.name;
    }
}

} // namespace kl::test

namespace kl::test {

namespace {

// The key counter of a table: what SQLite gives the next row after it.
qint64 sequenceOf(db::Connection& c, const char* table, const char* key)
{
    return c.scalar(QStringLiteral("SELECT MAX(COALESCE((SELECT seq FROM sqlite_sequence WHERE name = '%1'), 0), "
                                   "COALESCE((SELECT MAX(%2) FROM %1), 0))")
                        .arg(QLatin1String(table), QLatin1String(key)))
        .toLongLong();
}

constexpr std::pair<const char*, const char*> kKeyedTables[] = {
    {"PERS", "PERS_ID"}, {"PERS_EVEN", "PERS_EVEN_ID"}, {"FAM", "FAM_ID"}, {"DATES", "DATE_ID"}};

} // namespace

// Persons, events, families and dates get the keys SQLite would give them one
// by one: after the project's own counter (never a key a deleted row had),
// with no gap where a record failed and was rolled back, and the counter left
// at the last key.
TEST_F(GedcomImport, KeysFollowTheProjectsCountersAndFailedRecordsGiveTheirsBack)
{
    const char* const body = "0 @I1@ INDI\n1 NAME A /One/\n1 BIRT\n2 DATE 1900\n1 DEAT\n2 DATE 1950\n"
                             "0 @I2@ INDI\n1 NAME B /Two/\n1 BIRT\n2 DATE 1901\n1 OCCU Baker\n"
                             "0 @I3@ INDI\n1 NAME C /Three/\n1 BIRT\n2 DATE 1902\n"
                             "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 MARR\n2 DATE 1920\n"
                             "0 @F2@ FAM\n1 HUSB @I3@\n1 MARR\n2 DATE 1921\n"
                             "0 @F3@ FAM\n1 WIFE @I2@\n1 CHIL @I3@\n1 DIV\n2 DATE 1930\n";
    struct Case {
        const char* name;
        const char* failing; // the record that fails after its main row, or none
        bool intoExisting;   // a second run into a project whose last rows were deleted
    };
    const Case cases[] = {
        {"nothing fails", nullptr, false},
        {"a person fails", "@I2@", false},
        {"a family fails", "@F2@", false},
        {"into a project whose last rows were deleted", nullptr, true},
        {"a person fails, into a project whose last rows were deleted", "@I2@", true},
    };
    db::Connection tpl;
    tpl.open(templatePath(QStringLiteral("en")), db::Connection::Mode::ReadOnly);
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("Run%1").arg(++run);
        gedcom::ImportOptions o;
        std::map<std::string, qint64> before;
        if (c.intoExisting) {
            ASSERT_TRUE(import(ged(body), nullptr, name).ok);
            for (const auto& [table, key] : kKeyedTables)
                target.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = (SELECT MAX(%2) FROM %1)")
                                .arg(QLatin1String(table), QLatin1String(key)));
            for (const auto& [table, key] : kKeyedTables)
                before[table] = sequenceOf(target, table, key);
            target.close();
            o.newProject = false;
            o.targetProjectId = master.scalar(QStringLiteral("SELECT MAX(PROJ_ID) FROM PROJ")).toInt();
        } else {
            for (const auto& [table, key] : kKeyedTables)
                before[table] = sequenceOf(tpl, table, key);
        }
        if (c.failing) {
            const QString failing = QString::fromLatin1(c.failing);
            o.afterRecordRow = [failing](const QString&, const QString& xref) {
                if (xref == failing)
                    throw Error(QStringLiteral("injected"));
            };
        }
        const gedcom::ImportResult r = import(ged(body), &o, name);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.lines.filter(QStringLiteral("injected")).size(), c.failing ? 1 : 0);
        for (const auto& [table, key] : kKeyedTables) {
            SCOPED_TRACE(table);
            const QString keys = rows(QStringLiteral("SELECT group_concat(%2) FROM (SELECT %2 FROM %1 WHERE %2 > %3 ORDER BY %2)")
                                          .arg(QLatin1String(table), QLatin1String(key))
                                          .arg(before[table]))
                                     .value(0);
            const qsizetype written = keys.split(QLatin1Char(',')).size();
            QStringList expected;
            for (qsizetype i = 1; i <= written; ++i)
                expected << QString::number(before[table] + i);
            EXPECT_EQ(keys, expected.join(QLatin1Char(',')));
            EXPECT_EQ(scalar(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = '%1'").arg(QLatin1String(table)))
                          .toLongLong(),
                      before[table] + written);
        }
        // The rows of the failed record are absent, the others all there.
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PERS WHERE PERS_ID > %1").arg(before["PERS"])).toInt(),
                  c.failing && QByteArray(c.failing).startsWith("@I") ? 2 : 3);
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM FAM WHERE FAM_ID > %1").arg(before["FAM"])).toInt(),
                  c.failing && QByteArray(c.failing).startsWith("@F") ? 2 : 3);
        target.close();
    }
}

// A family row shows its first marriage and its divorce whether the row still
// waits to be written (the same record, or another record of the same couple
// in the same batch) or was written with an earlier batch.
TEST_F(GedcomImport, MarriageAndDivorceReachTheFamilyRowWhereverItIs)
{
    const QByteArray people = "0 @I1@ INDI\n1 NAME A /One/\n1 SEX M\n0 @I2@ INDI\n1 NAME B /Two/\n1 SEX F\n";
    QByteArray others; // families of nobody: a batch of records between the couple's two
    for (int i = 0; i < 300; ++i)
        others += "0 @X" + QByteArray::number(i) + "@ FAM\n1 NOTE filler\n";
    struct Case {
        const char* name;
        QByteArray families;
        const char* row; // TYPE_ID|start year|IS_RAZVOD|divorce year
    };
    const Case cases[] = {
        {"one record", "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 MARR\n2 DATE 1900\n1 MARR\n2 DATE 1905\n1 DIV\n2 DATE 1920\n",
         "1|1900|1|1920"},
        {"a civil marriage", "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 _CIVIL\n2 DATE 1901\n", "2|1901|0|<null>"},
        {"the couple again in the same batch",
         "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 MARR\n2 DATE 1900\n0 @F2@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 DIV\n2 DATE 1920\n",
         "1|1900|1|1920"},
        {"the couple again in a later batch",
         "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 MARR\n2 DATE 1900\n" + others
             + "0 @F2@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 DIV\n2 DATE 1920\n1 _CIVIL\n2 DATE 1925\n",
         "2|1925|1|1920"},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const gedcom::ImportResult r =
            import(QByteArray("0 HEAD\n1 SOUR TEST\n1 CHAR UTF-8\n") + people + c.families + "0 TRLR\n", nullptr,
                   QStringLiteral("Run%1").arg(++run));
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(rows(QStringLiteral("SELECT F.TYPE_ID, S.Y1, F.IS_RAZVOD, D.Y1 FROM FAM AS F LEFT JOIN DATES AS S ON "
                                      "S.DATE_ID = F.DATE_START_ID LEFT JOIN DATES AS D ON D.DATE_ID = F.DATE_RAZ_ID "
                                      "WHERE F.PERS1_ID IS NOT NULL")),
                  QStringList{QString::fromLatin1(c.row)});
        // The couple's records are one family.
        EXPECT_EQ(count(QStringLiteral("FAM")), c.families.count("0 @X") + 1);
        target.close();
    }
}

// A fact shown in the persons' table writes its column into the person's row,
// which may still wait to be written when the fact comes.
TEST_F(GedcomImport, FactsShownInTheTableReachTheirPersonsRow)
{
    ASSERT_TRUE(import(ged("0 @I1@ INDI\n1 NAME Kept /Person/\n")).ok);
    target.exec(QStringLiteral("ALTER TABLE PERS ADD COLUMN COL_1 TEXT"));
    target.exec(QStringLiteral("UPDATE FACT_TYPE SET SHOW_IN_TBL = 1, COLUMN_NAME = 'COL_1' WHERE FACT_TYPE_CODE = 'RELI'"));
    target.close();
    gedcom::ImportOptions o;
    o.newProject = false;
    o.targetProjectId = master.scalar(QStringLiteral("SELECT MAX(PROJ_ID) FROM PROJ")).toInt();
    const gedcom::ImportResult r = import(
        ged("0 @I1@ INDI\n1 NAME A /One/\n1 RELI Old\n0 @I2@ INDI\n1 NAME B /Two/\n0 @I3@ INDI\n1 NAME C /Three/\n1 RELI New\n"),
        &o, QStringLiteral("Second"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(rows(QStringLiteral("SELECT GIVN, COL_1 FROM PERS ORDER BY PERS_ID")),
              (QStringList{QStringLiteral("Kept|<null>"), QStringLiteral("A|Old"), QStringLiteral("B|<null>"),
                           QStringLiteral("C|New")}));
}

} // namespace kl::test

namespace kl::test {

// Each record keeps its own change time, however the file repeats or
// alternates them.
TEST_F(GedcomImport, ChangeTimesAreEachRecordsOwn)
{
    const struct {
        const char* date;
        const char* time;
        const char* stored;
    } changes[] = {
        {"1 JAN 2024", "00:00:00", "2024-01-01 00:00:00"}, {"1 JAN 2024", "12:00:00", "2024-01-01 12:00:00"},
        {"1 JAN 2024", "00:00:00", "2024-01-01 00:00:00"}, {"1 JAN 2024", nullptr, "2024-01-01 00:00:00"},
        {"2 JAN 2024", "12:00:00", "2024-01-02 12:00:00"}, {"1 JAN 2024", "12:00:00", "2024-01-01 12:00:00"},
        {"31 FEB 2024", "12:00:00", "<null>"},             {"1 JAN 2024", "9:07", "2024-01-01 09:07:00"},
    };
    QByteArray body;
    QStringList expected;
    int n = 0;
    for (const auto& c : changes) {
        body += "0 @I" + QByteArray::number(++n) + "@ INDI\n1 CHAN\n2 DATE " + c.date + "\n";
        if (c.time)
            body += QByteArray("3 TIME ") + c.time + "\n";
        expected << QString::fromLatin1(c.stored);
    }
    const gedcom::ImportResult r = import(ged(body.constData()));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(rows(QStringLiteral("SELECT MODIFY_DATE FROM PERS ORDER BY PERS_ID")), expected);
}

} // namespace kl::test

namespace kl::test {

namespace {

// Every row of every table of the open project, keys included, in key order;
// the run's own time stands as "<now>".
QStringList everyRow(db::Connection& c)
{
    static const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
    const QDateTime now = QDateTime::currentDateTime();
    const QStringList tables = userTables(c) << QStringLiteral("sqlite_sequence");
    QStringList out;
    for (const QString& table : tables) {
        db::Statement st(c, QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table));
        while (st.step()) {
            QStringList cols{table};
            for (int i = 0; i < st.columnCount(); ++i) {
                QString v = st.isNull(i) ? QStringLiteral("<null>") : st.text(i);
                if (stamp.match(v).hasMatch()
                    && qAbs(QDateTime::fromString(v, QStringLiteral("yyyy-MM-dd HH:mm:ss")).secsTo(now)) < 3600)
                    v = QStringLiteral("<now>");
                cols << v;
            }
            out << cols.join(QLatin1Char('|'));
        }
    }
    // Each project has its own name.
    out.removeIf([](const QString& row) { return row.startsWith(QLatin1String("CONFIG|NAME|")); });
    return out;
}

// The first row where two row lists part, for a readable failure.
QString firstDifference(const QStringList& a, const QStringList& b)
{
    for (qsizetype i = 0; i < qMax(a.size(), b.size()); ++i)
        if (a.value(i) != b.value(i))
            return QStringLiteral("row %1: %2 / %3").arg(i).arg(a.value(i), b.value(i));
    return {};
}

// Persons cite sources named before and after their definition, families
// name persons the file defines later, and enough persons follow to fill
// several batches.
QByteArray sourcesBeforeAndAfter(const QByteArray& extra = {})
{
    QByteArray body = "0 @I1@ INDI\n1 NAME A /One/\n1 SOUR @S2@\n2 PAGE p. 1\n1 BIRT\n2 DATE 1900\n2 PLAC Town\n2 SOUR @S1@\n"
                      "0 @S3@ SOUR\n1 TITL Defined before it is named\n"
                      "0 @F2@ FAM\n1 HUSB @I1@\n1 CHIL @I9@\n1 SOUR @S4@\n"
                      "0 @I2@ INDI\n1 NAME B /Two/\n1 SOUR @S3@\n1 DEAT\n2 DATE 1950\n2 SOUR @S4@\n3 DATA\n4 DATE 1951\n";
    for (int i = 10; i < 560; ++i)
        body += "0 @I" + QByteArray::number(i) + "@ INDI\n1 NAME N" + QByteArray::number(i) + " /Many/\n1 BIRT\n2 DATE "
                + QByteArray::number(1800 + i % 150) + "\n2 SOUR @S" + QByteArray::number(1 + i % 4) + "@\n1 OCCU Smith\n";
    body += "0 @I9@ INDI\n1 NAME Named /Before/\n1 SOUR @S5@\n"
            "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 MARR\n2 DATE 1920\n2 SOUR @S1@\n"
            "0 @S1@ SOUR\n1 TITL First\n1 REPO @R1@\n"
            "0 @S2@ SOUR\n1 TITL Second\n"
            "0 @S4@ SOUR\n1 TITL Fourth\n1 REPO @R1@\n"
            "0 @S5@ SOUR\n1 TITL Fifth\n"
            "0 @R1@ REPO\n1 NAME Archive\n"
            "0 @R2@ REPO\n1 NAME Unused\n";
    body += extra;
    return ged(body.constData());
}

// A second header, with a place of the header's tree that a person names,
// after more persons than the parse holds ahead of the writer: the writer
// has read the first header by then.
QByteArray secondHeaderAfterManyPersons()
{
    QByteArray more;
    for (int i = 10000; i < 18300; ++i)
        more += "0 @I" + QByteArray::number(i) + "@ INDI\n1 NAME M" + QByteArray::number(i) + " /More/\n";
    more += "0 HEAD\n1 SOUR TEST\n1 _PLAC Town\n2 TYPE City\n2 MAP\n3 LATI N10.5\n3 LONG E20.5\n";
    return sourcesBeforeAndAfter(more);
}

} // namespace

// Persons written while the file is still parsed (before the sources they
// cite) come out as a run that parses the whole file first writes them: the
// same rows and keys, the same lines listed; where that cannot hold (a person
// defined twice, a source that fails, a second header) the run starts again
// the slow way.
TEST_F(GedcomImport, WritingWhileParsingGivesTheRowsOfAWholeParse)
{
    struct Case {
        const char* name;
        QByteArray body;
        const char* failing; // the record that fails after its main row, or none
        bool personsFirst;   // persons are written before the sources
    };
    const Case cases[] = {
        {"sources named before and after their definition", sourcesBeforeAndAfter(), nullptr, true},
        {"a person that fails", sourcesBeforeAndAfter(), "@I300@", true},
        {"a repository that fails", sourcesBeforeAndAfter(), "@R1@", true},
        {"a source that fails", sourcesBeforeAndAfter(), "@S2@", false},
        {"a person defined twice", sourcesBeforeAndAfter("0 @I10@ INDI\n1 NAME Again /Ten/\n"), nullptr, false},
        {"a note record", sourcesBeforeAndAfter("0 @N1@ NOTE A note\n"), nullptr, false},
        {"a second header", secondHeaderAfterManyPersons(), nullptr, false},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList rowsOf[2];
        QStringList linesOf[2];
        for (const bool wholeFirst : {true, false}) {
            gedcom::ImportOptions o;
            o.parseWholeFirst = wholeFirst;
            // The kinds of records in the order they were written: the last
            // try ends with "SOUR FAM" when its persons went first, else
            // with "INDI FAM".
            QStringList tags;
            o.afterRecordRow = [&tags, failing = QString::fromLatin1(c.failing)](const QString& tag, const QString& xref) {
                if (tags.value(tags.size() - 1) != tag)
                    tags << tag;
                if (xref == failing)
                    throw Error(QStringLiteral("injected"));
            };
            const gedcom::ImportResult r = import(c.body, &o, QStringLiteral("Run%1").arg(++run));
            ASSERT_TRUE(r.ok) << r.error.toStdString();
            EXPECT_EQ(r.lines.filter(QStringLiteral("injected")).size(), c.failing ? 1 : 0);
            rowsOf[wholeFirst] = everyRow(target);
            linesOf[wholeFirst] = r.lines;
            if (!wholeFirst) {
                EXPECT_EQ(tags.value(tags.size() - 2) == QLatin1String("SOUR"), c.personsFirst)
                    << tags.join(QLatin1Char(' ')).toStdString();
            }
            target.close();
        }
        EXPECT_EQ(firstDifference(rowsOf[false], rowsOf[true]), QString());
        EXPECT_EQ(rowsOf[false].size(), rowsOf[true].size());
        EXPECT_EQ(linesOf[false], linesOf[true]);
    }
    // The citations point at the sources they name.
    ASSERT_TRUE(import(sourcesBeforeAndAfter(), nullptr, QStringLiteral("Check")).ok);
    EXPECT_EQ(rows(QStringLiteral("SELECT P.GIVN, S.SOUR_NAME FROM PERS_SOUR C JOIN PERS P ON P.PERS_ID = C.PERS_ID "
                                  "JOIN SOUR S ON S.SOUR_ID = C.SOUR_ID ORDER BY P.PERS_ID")),
              (QStringList{QStringLiteral("A|Second"), QStringLiteral("Named|Fifth"),
                           QStringLiteral("B|Defined before it is named")}));
}

// A row the project refuses when it is written (here a trigger's, as a
// constraint of a project made by a later version would) fails its person
// alone, whether the rows are written while the file is parsed or after: the
// person is listed once and every other row is as the slow way writes it.
TEST_F(GedcomImport, ARowRefusedWhenWrittenLosesOnlyItsPerson)
{
    // The refused person stands in a later batch, after persons already written.
    QByteArray body = sourcesBeforeAndAfter();
    body.replace("1 NAME N300 /Many/", "1 NAME N300 /Refused/");
    QStringList rowsOf[2];
    QStringList linesOf[2];
    for (const bool wholeFirst : {true, false}) {
        SCOPED_TRACE(wholeFirst);
        const QString name = QStringLiteral("Refusing%1").arg(wholeFirst);
        ASSERT_TRUE(import(ged("0 @I1@ INDI\n1 NAME Kept /Person/\n"), nullptr, name).ok);
        target.exec(QStringLiteral("CREATE TRIGGER REFUSE_NAME BEFORE INSERT ON PERS WHEN NEW.SURN = 'Refused' "
                                   "BEGIN SELECT RAISE(ABORT, 'refused by the project'); END"));
        gedcom::ImportOptions o = intoTheLastProject();
        o.parseWholeFirst = wholeFirst;
        const gedcom::ImportResult r = import(body, &o, name);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.lines.filter(QStringLiteral("@I300@ was not imported: refused by the project")).size(), 1)
            << r.lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(target.scalar(QStringLiteral("SELECT COUNT(*) FROM PERS WHERE SURN = 'Refused'")).toInt(), 0);
        EXPECT_EQ(target.scalar(QStringLiteral("SELECT COUNT(*) FROM PERS WHERE SURN = 'Many'")).toInt(), 549);
        rowsOf[wholeFirst] = everyRow(target);
        // The failing statement is quoted with the run's own time.
        linesOf[wholeFirst] = r.lines;
        linesOf[wholeFirst].replaceInStrings(QRegularExpression(QStringLiteral("'\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d'")),
                                             QStringLiteral("<now>"));
        target.close();
    }
    EXPECT_EQ(firstDifference(rowsOf[false], rowsOf[true]), QString());
    EXPECT_EQ(rowsOf[false].size(), rowsOf[true].size());
    EXPECT_EQ(linesOf[false], linesOf[true]);
}

// The progress moves forward stage by stage, and every writing step knows
// how many records there are, whether the persons were written while the file
// was parsed or after.
TEST_F(GedcomImport, ProgressMovesForwardWithItsTotal)
{
    for (const bool wholeFirst : {false, true}) {
        SCOPED_TRACE(wholeFirst);
        std::vector<gedcom::ImportProgress> seen;
        gedcom::ImportOptions o;
        o.parseWholeFirst = wholeFirst;
        o.progress = [&seen](const gedcom::ImportProgress& p) { seen.push_back(p); };
        ASSERT_TRUE(import(sourcesBeforeAndAfter(), &o, QStringLiteral("Progress%1").arg(wholeFirst)).ok);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back().stage, gedcom::ImportProgress::Done);
        bool writing = false;
        for (size_t i = 0; i < seen.size(); ++i) {
            const gedcom::ImportProgress& p = seen[i];
            if (i > 0) {
                EXPECT_GE(p.stage, seen[i - 1].stage) << i;
            }
            if (p.stage == gedcom::ImportProgress::Writing) {
                writing = true;
                // 553 persons, 2 families, 5 sources, 2 repositories.
                EXPECT_EQ(p.maximum, 562) << i;
                EXPECT_LE(p.position, p.maximum) << i;
            }
        }
        EXPECT_TRUE(writing);
    }
}

// A cancel or a failure while persons are written and the file is parsed
// leaves the project as it was: the parse is stopped and nothing it or the
// writer did stays.
TEST_F(GedcomImport, ACancelOrAFailureWhileParsingAndWritingChangesNothing)
{
    ASSERT_TRUE(import(ged("0 @I1@ INDI\n1 NAME Kept /Person/\n0 @S1@ SOUR\n1 TITL Kept\n"), nullptr, QStringLiteral("Kept")).ok);
    const QStringList kept = everyRow(target);
    const int projId = master.scalar(QStringLiteral("SELECT MAX(PROJ_ID) FROM PROJ")).toInt();
    target.close();
    QByteArray many;
    for (int i = 1; i <= 5000; ++i)
        many += "0 @I" + QByteArray::number(i) + "@ INDI\n1 NAME N" + QByteArray::number(i) + " /Many/\n1 BIRT\n2 DATE 1900\n"
                + "2 SOUR @S1@\n";
    many += "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n0 @S1@ SOUR\n1 TITL Late\n";
    struct Case {
        const char* name;
        const char* at;   // the record (or "Writing": the stage) where it happens
        bool cancel;      // a cancel, else an error
    };
    const Case cases[] = {
        {"cancel at the first person", "@I1@", true},
        {"cancel at a person of a later batch", "@I3000@", true},
        {"cancel at the family", "@F1@", true},
        {"cancel at the source", "@S1@", true},
        {"an error once all is written", "Writing", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> cancel{false};
        gedcom::ImportOptions o;
        o.newProject = false;
        o.targetProjectId = projId;
        o.clearTarget = true;
        o.cancel = &cancel;
        const QString at = QString::fromLatin1(c.at);
        o.afterRecordRow = [&](const QString&, const QString& xref) {
            if (xref == at)
                cancel = true;
        };
        o.atStage = [&](gedcom::ImportProgress::Stage s) {
            if (s == gedcom::ImportProgress::Writing && at == QLatin1String("Writing"))
                throw Error(QStringLiteral("disk full"));
        };
        const gedcom::ImportResult r = import(ged(many.constData()), &o, QStringLiteral("Kept"));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.cancelled, c.cancel);
        EXPECT_EQ(r.error.contains(QStringLiteral("disk full")), !c.cancel);
        target.open(dir->file(QStringLiteral("Kept.kldb")));
        EXPECT_EQ(everyRow(target), kept);
        target.close();
    }
}

} // namespace kl::test
