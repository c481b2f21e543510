#include "CopyInto.h"
#include "HeldLinesCheck.h"
#include "ImportFixture.h"

#include "database/relations/DeleteCascade.h"
#include "exchange/copy/CopyJob.h"
#include "support/ProjectFixture.h"

namespace kl::test {

namespace {

// A file in the style of a small desktop program: lines of its own below
// persons, events, names, families, sources, repositories and media, a
// standard tag the model has no place for (HEAL) with a note record and a
// citation below it, a pointer to another person, and a record of a kind of
// its own.
const char kOwnLines[] = "0 HEAD\n1 SOUR EASYTREE\n2 VERS 7.2\n1 GEDC\n2 VERS 5.5.1\n2 FORM LINEAGE-LINKED\n1 CHAR UTF-8\n"
                         "0 @I1@ INDI\n1 NAME John /Smith/\n2 GIVN John\n2 SURN Smith\n2 _AKA Johnny\n1 SEX M\n"
                         "1 BIRT\n2 DATE 1 JAN 1900\n2 _FOO bar\n3 _BAZ deeper @@ home\n2 PLAC London\n3 _PLACEID 77\n"
                         "1 HEAL Good health\n2 NOTE @N1@\n2 SOUR @S1@\n3 PAGE p. 5\n"
                         "1 _ASSO @I2@\n2 RELA Godfather\n1 FAMS @F1@\n"
                         "0 @I2@ INDI\n1 NAME Mary /Jones/\n1 SEX F\n1 FAMS @F1@\n1 _FLAG Red\n"
                         "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 MARR\n2 DATE 1920\n2 _WITN Uncle Bob\n1 _STAT Married\n"
                         "0 @S1@ SOUR\n1 TITL Parish book\n1 _SUBQ Book\n2 _PAGES 300\n1 REPO @R1@\n"
                         "0 @R1@ REPO\n1 NAME City archive\n1 _CUSTOM x\n"
                         "0 @N1@ NOTE Healthy all his life\n1 CONT and after\n"
                         "0 @P1@ _PLAC London\n1 _LATI 51.5\n"
                         "0 TRLR\n";

const QStringList kOwnTags{QStringLiteral("_AKA"),    QStringLiteral("_FOO"),    QStringLiteral("_PLACEID"),
                           QStringLiteral("HEAL"),    QStringLiteral("_ASSO"),   QStringLiteral("_FLAG"),
                           QStringLiteral("_WITN"),   QStringLiteral("_STAT"),   QStringLiteral("_SUBQ"),
                           QStringLiteral("_CUSTOM"), QStringLiteral("_PLAC")};

} // namespace

// What the model has no place for is kept with its record and its place,
// and the export writes it back there; the mapped lines are not kept too.
TEST_F(ImportFixture, LinesWithoutPlaceComeBackAtTheirPlace)
{
    ASSERT_TRUE(import(kOwnLines).ok);
    // ORD counts a holder's kept lines only.
    EXPECT_EQ(rows(QStringLiteral("SELECT REC_KIND, HOLDER, ORD, LINES FROM GEDCOM_LINES WHERE REC_KIND = 'INDI' AND "
                                  "REC_ID = (SELECT MIN(PERS_ID) FROM PERS) ORDER BY GEDCOM_LINES_ID")),
              (QStringList{QStringLiteral("INDI|NAME:1|0|2 _AKA Johnny"),
                           QStringLiteral("INDI|BIRT:1|0|2 _FOO bar\n3 _BAZ deeper @ home"),
                           QStringLiteral("INDI|BIRT:1/PLAC:1|0|3 _PLACEID 77"),
                           QStringLiteral("INDI||0|1 HEAL Good health\n2 NOTE Healthy all his life\n3 CONT and after\n"
                                          "2 SOUR @SOUR:%1@\n3 PAGE p. 5")
                               .arg(scalar(QStringLiteral("SELECT MIN(SOUR_ID) FROM SOUR")).toLongLong()),
                           QStringLiteral("INDI||1|1 _ASSO @INDI:%1@\n2 RELA Godfather")
                               .arg(scalar(QStringLiteral("SELECT MAX(PERS_ID) FROM PERS")).toLongLong())}));
    EXPECT_EQ(count(QStringLiteral("GEDCOM_LINES")), 10);
    EXPECT_EQ(count(QStringLiteral("GEDCOM_RECORDS")), 1);
    // Nothing mapped is kept twice.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM GEDCOM_LINES WHERE LINES LIKE '%NAME John%' OR LINES LIKE "
                                    "'%DATE 1 JAN 1900%' OR LINES LIKE '%TITL%' OR LINES LIKE '%2 PLAC London%'"))
                  .toInt(),
              0);

    const QStringList original = placedLines(QString::fromLatin1(kOwnLines).split(QLatin1Char('\n')), kOwnTags);
    ASSERT_EQ(original.size(), 18) << original.join(QLatin1Char('\n')).toStdString();
    const QString first = exportFile(QStringLiteral("out.ged"));
    const QStringList exported = gedcomFileLines(first);
    EXPECT_EQ(placedLines(exported, kOwnTags), original) << exported.join(QLatin1Char('\n')).toStdString();
    // The "@" of a value is doubled again; the pointer names Mary's record.
    EXPECT_TRUE(exported.contains(QStringLiteral("3 _BAZ deeper @@ home")));

    // Imported again from the export and exported again: the same lines, no
    // more.
    QFile f(first);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    ASSERT_TRUE(import(f.readAll(), nullptr, QStringLiteral("Again")).ok);
    EXPECT_EQ(count(QStringLiteral("GEDCOM_LINES")), 10);
    EXPECT_EQ(count(QStringLiteral("GEDCOM_RECORDS")), 1);
    EXPECT_EQ(placedLines(gedcomFileLines(exportFile(QStringLiteral("again.ged"))), kOwnTags), original);
}

// Deleting a person or a family deletes its kept lines, and only those; a
// copy and a merge carry the lines with their records, pointers renamed.
TEST_F(ImportFixture, KeptLinesGoWithTheirRecords)
{
    ASSERT_TRUE(import(kOwnLines).ok);
    const QString source = target.path();
    eachWholeCopy(*this, source, [&](const QString& project, const copy::JobResult&) {
        db::Connection copied;
        copied.open(project);
        EXPECT_EQ(copied.scalar(QStringLiteral("SELECT COUNT(*) FROM GEDCOM_LINES")).toInt(), 10);
        EXPECT_EQ(copied.scalar(QStringLiteral("SELECT COUNT(*) FROM GEDCOM_RECORDS")).toInt(), 1);
        // Each row names a record of the copy.
        EXPECT_EQ(copied.scalar(QStringLiteral("SELECT COUNT(*) FROM GEDCOM_LINES WHERE REC_KIND = 'INDI' AND REC_ID NOT IN "
                                               "(SELECT PERS_ID FROM PERS)"))
                      .toInt(),
                  0);
        const qint64 mary = copied.scalar(QStringLiteral("SELECT PERS_ID FROM PERS WHERE GIVN = 'Mary'")).toLongLong();
        EXPECT_EQ(copied.scalar(QStringLiteral("SELECT COUNT(*) FROM GEDCOM_LINES WHERE LINES = ?"),
                                {{{}, QStringLiteral("1 _ASSO @INDI:%1@\n2 RELA Godfather").arg(mary)}})
                      .toInt(),
                  1);
    });

    deleteFamilyCascade(target, scalar(QStringLiteral("SELECT MIN(FAM_ID) FROM FAM")).toInt());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM GEDCOM_LINES WHERE REC_KIND = 'FAM'")).toInt(), 0);
    EXPECT_EQ(count(QStringLiteral("GEDCOM_LINES")), 8);
    const qint64 john = scalar(QStringLiteral("SELECT PERS_ID FROM PERS WHERE GIVN = 'John'")).toLongLong();
    deletePersonCascade(target, static_cast<int>(john));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM GEDCOM_LINES WHERE REC_KIND = 'INDI'")).toInt(), 1);
    EXPECT_EQ(count(QStringLiteral("GEDCOM_LINES")), 3);
    EXPECT_EQ(count(QStringLiteral("GEDCOM_RECORDS")), 1);
}

} // namespace kl::test
