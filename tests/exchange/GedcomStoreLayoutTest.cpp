// The store of what imported GEDCOM files said that the project has no place
// for: a project kept in the layout of earlier builds (every kind of row in
// GEDCOM_LINES, told apart by marks) is brought to the tables of today on
// open, every row in its table, and exports as before.

#include "CopyInto.h"
#include "HeldLinesCheck.h"
#include "ImportFixture.h"

#include "database/schema/ProjectUpgrade.h"

namespace kl::test {

namespace {

// A file with each kind of row the store keeps: lines at their place, a
// child's tie lines kept beside another tie (the family's CHIL line says
// natural, the child's FAMC line adopted), a document whose file is not
// there, a NOTE record with lines besides its text pointed to by two
// persons and by a record kept whole, a NOTE record no one points to.
const char kEveryKind[] = "0 @I1@ INDI\n1 NAME Ann /Store/\n1 SEX F\n1 _FLAG Red\n1 NOTE @N1@\n"
                          "1 OBJE\n2 FILE C:\\Photos\\ann.jpg\n3 FORM jpg\n3 TITL Ann at ten\n2 _DATE 1990\n1 FAMS @F1@\n"
                          "0 @I2@ INDI\n1 NAME Bob /Store/\n1 SEX M\n1 NOTE @N1@\n1 FAMC @F1@\n2 PEDI adopted\n"
                          "0 @I3@ INDI\n1 NAME Cy /Store/\n1 SEX M\n1 FAMS @F1@\n"
                          "0 @F1@ FAM\n1 HUSB @I3@\n1 WIFE @I1@\n1 CHIL @I2@\n2 _FREL Natural\n2 _MREL Natural\n"
                          "0 @N1@ NOTE Shared words\n1 REFN 12\n"
                          "0 @N2@ NOTE Words no one points to\n"
                          "0 @X1@ _DNA\n1 _KIT 42\n1 _OWNER @I1@\n1 NOTE @N1@\n";

// The store's tables, one table a line each row, without their keys.
const char* const kStoreQueries[] = {
    "SELECT 'LINES', REC_KIND, REC_ID, HOLDER, ORD, LINES FROM GEDCOM_LINES ORDER BY 2, 3, 4, 5, 6",
    "SELECT 'TIES', REC_KIND, REC_ID, HOLDER, TIE, LINES FROM GEDCOM_TIES ORDER BY 2, 3, 4, 5, 6",
    "SELECT 'RECORDS', ORD, LINES FROM GEDCOM_RECORDS ORDER BY 2, 3",
    "SELECT 'DOCUMENTS', DOC_ID, LINES FROM GEDCOM_DOCUMENTS ORDER BY 2, 3",
    "SELECT 'NOTE_NAMES', DIGEST, XREF FROM GEDCOM_NOTE_NAMES ORDER BY 2, 3",
    "SELECT 'NOTE_LINKS', DIGEST, REC_KIND, REC_ID FROM GEDCOM_NOTE_LINKS ORDER BY 2, 3, 4",
};

// Puts the store back into the layout of earlier builds: every row in
// GEDCOM_LINES, the tables beside it gone.
void toEarlierLayout(db::Connection& c)
{
    c.exec(QStringLiteral("INSERT INTO GEDCOM_LINES (REC_KIND, REC_ID, HOLDER, ORD, LINES) "
                          "SELECT REC_KIND, REC_ID, HOLDER, -TIE, LINES FROM GEDCOM_TIES"));
    c.exec(QStringLiteral("INSERT INTO GEDCOM_LINES (REC_KIND, REC_ID, HOLDER, ORD, LINES) "
                          "SELECT '', 0, '', ORD, LINES FROM GEDCOM_RECORDS"));
    c.exec(QStringLiteral("INSERT INTO GEDCOM_LINES (REC_KIND, REC_ID, HOLDER, ORD, LINES) "
                          "SELECT 'OBJE', DOC_ID, '(document)', 0, LINES FROM GEDCOM_DOCUMENTS"));
    c.exec(QStringLiteral("INSERT INTO GEDCOM_LINES (REC_KIND, REC_ID, HOLDER, ORD, LINES) "
                          "SELECT 'NOTE', 0, DIGEST, -1, '0 ' || XREF || ' NOTE' FROM GEDCOM_NOTE_NAMES"));
    c.exec(QStringLiteral("INSERT INTO GEDCOM_LINES (REC_KIND, REC_ID, HOLDER, ORD, LINES) "
                          "SELECT 'NOTE', 0, DIGEST, -2, CASE WHEN REC_KIND = '' THEN '1 NOTE' "
                          "ELSE '1 NOTE @' || REC_KIND || ':' || REC_ID || '@' END FROM GEDCOM_NOTE_LINKS"));
    for (const char* table : {"GEDCOM_TIES", "GEDCOM_RECORDS", "GEDCOM_DOCUMENTS", "GEDCOM_NOTE_NAMES", "GEDCOM_NOTE_LINKS"})
        c.exec(QStringLiteral("DROP TABLE %1").arg(QString::fromLatin1(table)));
}

} // namespace

// Every row of the earlier layout lands in its table, none is left marked
// in GEDCOM_LINES, a second open moves nothing, and the exports in 5.5.1
// and 7.0 are the files they were.
TEST_F(ImportFixture, EarlierStoreLayoutMovesEveryRowOnOpen)
{
    ASSERT_TRUE(import(ged(kEveryKind)).ok);
    const auto store = [this] {
        QStringList out;
        for (const char* sql : kStoreQueries)
            out << rows(QString::fromLatin1(sql));
        return out;
    };
    const QStringList kept = store();
    // Each table holds rows of the file: the test moves every kind.
    for (const char* table : {"GEDCOM_LINES", "GEDCOM_TIES", "GEDCOM_RECORDS", "GEDCOM_DOCUMENTS", "GEDCOM_NOTE_NAMES"})
        EXPECT_GT(count(QString::fromLatin1(table)), 0) << table;
    EXPECT_EQ(rows(QStringLiteral("SELECT REC_KIND FROM GEDCOM_NOTE_LINKS ORDER BY 1")),
              (QStringList{QString(), QStringLiteral("INDI"), QStringLiteral("INDI")}));
    const QStringList five = gedcomFileLines(exportFile(QStringLiteral("store.ged"), true));
    const QStringList seven = gedcomFileLines(exportFile(QStringLiteral("store-7.ged"), true, true));

    toEarlierLayout(target);
    ASSERT_FALSE(target.tableExists(QStringLiteral("GEDCOM_TIES")));
    addLaterColumns(target);
    EXPECT_EQ(store(), kept);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM GEDCOM_LINES WHERE ORD < 0 OR REC_KIND = '' OR HOLDER = '(document)'"))
                  .toInt(),
              0);
    EXPECT_EQ(gedcomFileLines(exportFile(QStringLiteral("store.ged"), true)), five);
    EXPECT_EQ(gedcomFileLines(exportFile(QStringLiteral("store-7.ged"), true, true)), seven);
    addLaterColumns(target);
    EXPECT_EQ(store(), kept);
}

// A record kept whole stands once however often its file came into the
// project, by an import or by a merge: a second would leave under the same
// cross-reference.
TEST_F(ImportFixture, RecordKeptWholeStaysOnceMergedTwice)
{
    ASSERT_TRUE(import(ged("0 @I1@ INDI\n1 NAME Ann /Twice/\n0 @X1@ _PLAC\n1 NAME Old town\n")).ok);
    const QString source = target.path();
    target.close();
    copy::JobOptions o = wholeInto(*this, QStringLiteral("TwiceMerged"), source, copy::Variant::Merge);
    ASSERT_TRUE(copy::runCopyJob(o).ok);
    o.newTarget = false;
    const copy::JobResult again = copy::runCopyJob(o);
    ASSERT_TRUE(again.ok) << again.error.toStdString();
    target.open(o.targetFile);
    EXPECT_EQ(count(QStringLiteral("GEDCOM_RECORDS")), 1);
    const QStringList lines = gedcomFileLines(exportFile(QStringLiteral("twice.ged"), false));
    EXPECT_EQ(lines.count(QStringLiteral("0 @X1@ _PLAC")), 1) << lines.join(QLatin1Char('\n')).toStdString();
}

} // namespace kl::test
