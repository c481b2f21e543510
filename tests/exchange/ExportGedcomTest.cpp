// The GEDCOM writer on the exchange fixture: header and submitter, the person
// and family records, media, privacy, and the checks every file must pass.
#include "ExportTestUtil.h"
#include "exchange/export/ExportGedcom.h"
#include "support/GedcomCheck.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocale>
#include <QRegularExpression>

using namespace kl;

namespace {

class ExportGedcomTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        p = test::makeExchangeProject(dir.path());
        conn.open(p.database);
        target = dir.file(QStringLiteral("out/family.ged"));
        QDir().mkpath(dir.file(QStringLiteral("out")));
    }
    QStringList run(exchange::ExportOptions o)
    {
        EXPECT_TRUE(exchange::ExportGedcom(conn, o));
        const QStringList faults = test::gedcomCheckFile(o.target);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        return test::gedcomLines(o.target);
    }
    QStringList run() { return run(test::exportOptions(target)); }
    QByteArray fileBytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    test::TempDir dir;
    test::ExchangeProject p;
    db::Connection conn;
    QString target;
};

bool containsInOrder(const QStringList& lines, const QStringList& wanted)
{
    int at = 0;
    for (const QString& w : wanted) {
        at = static_cast<int>(lines.indexOf(w, at));
        if (at < 0)
            return false;
        ++at;
    }
    return true;
}

} // namespace

TEST_F(ExportGedcomTest, HeaderAndSubmitter)
{
    conn.exec(QStringLiteral("DELETE FROM SUBMITTER"));
    auto o = test::exportOptions(target);
    o.includeMedia = false;
    o.description = QStringLiteral("First line\nSecond line");
    const QStringList lines = run(o);
    EXPECT_TRUE(fileBytes(target).startsWith("\xEF\xBB\xBF" "0 HEAD\r\n"));
    EXPECT_EQ(lines.last(), QStringLiteral("0 TRLR"));
    EXPECT_TRUE(containsInOrder(lines, {QStringLiteral("0 HEAD"), QStringLiteral("1 SOUR KINLOOM"), QStringLiteral("2 VERS 1.16.0.0"),
                                        QStringLiteral("2 NAME Kinloom"), QStringLiteral("2 CORP Kinloom Software"),
                                        QStringLiteral("1 DATE 5 MAR 2024"), QStringLiteral("2 TIME 09:07:03"),
                                        QStringLiteral("1 SUBM @SUBM1@"), QStringLiteral("1 FILE family.ged"), QStringLiteral("1 GEDC"),
                                        QStringLiteral("2 VERS 5.5.1"), QStringLiteral("2 FORM LINEAGE-LINKED"),
                                        QStringLiteral("1 CHAR UTF-8"), QStringLiteral("1 LANG Russian"),
                                        QStringLiteral("1 NOTE First line"), QStringLiteral("2 CONT Second line")}));
    EXPECT_EQ(test::gedcomRecord(lines, QStringLiteral("0 @SUBM1@ SUBM")),
              (QStringList{QStringLiteral("0 @SUBM1@ SUBM"), QStringLiteral("1 NAME unknown")}));

    // A row: the fields in order, a lone ADDR before the city, no phone for an untouched mask.
    conn.exec(QStringLiteral("INSERT INTO SUBMITTER (SUBM_NAME, ADDRESS, CITY, COUNTRY, PHONE1, PHONE2, EMAIL, NOTES, CREATE_DATE) "
                             "VALUES ('O''Brien', '', 'Moscow', 'Russia', '(   )   -    ', '(495)123-4567', 'a@b.org', "
                             "'note', '2024-01-02T03:04:05')"));
    const QStringList again = run(o);
    EXPECT_EQ(test::gedcomRecord(again, QStringLiteral("0 @SUBM1@ SUBM")),
              (QStringList{QStringLiteral("0 @SUBM1@ SUBM"), QStringLiteral("1 NAME O'Brien"), QStringLiteral("1 ADDR"),
                           QStringLiteral("2 CITY Moscow"), QStringLiteral("2 CTRY Russia"), QStringLiteral("1 PHON (495)123-4567"),
                           QStringLiteral("1 EMAIL a@@b.org"), QStringLiteral("1 NOTE note"), QStringLiteral("1 CHAN"),
                           QStringLiteral("2 DATE 2 JAN 2024"), QStringLiteral("3 TIME 03:04:05")}));
    // The header's contact block holds no line without a value.
    const QStringList head = test::gedcomRecord(again, QStringLiteral("0 HEAD"));
    EXPECT_TRUE(head.filter(QStringLiteral("unknown")).isEmpty()) << head.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(containsInOrder(head, {QStringLiteral("2 CORP Kinloom Software"), QStringLiteral("3 ADDR Kinloom Software"),
                                       QStringLiteral("1 DATE 5 MAR 2024")}));

    // The row a new project starts with, as older templates stamped it and
    // as the template has it now: no change date that the user never made.
    for (const char* stamp : {"'2024-01-01 00:00:00'", "NULL"}) {
        conn.exec(QStringLiteral("DELETE FROM SUBMITTER"));
        conn.exec(QStringLiteral("INSERT INTO SUBMITTER (SUBM_NAME, LANG, CREATE_DATE, MODIFY_DATE) VALUES ('', 'English', %1, %1)")
                      .arg(QLatin1String(stamp)));
        EXPECT_EQ(test::gedcomRecord(run(o), QStringLiteral("0 @SUBM1@ SUBM")),
                  (QStringList{QStringLiteral("0 @SUBM1@ SUBM"), QStringLiteral("1 NAME unknown"), QStringLiteral("1 LANG English")}))
            << stamp;
    }
}

TEST_F(ExportGedcomTest, PersonRecord)
{
    QLocale::setDefault(QLocale(QLocale::Russian));
    const QStringList lines = run();
    QLocale::setDefault(QLocale::c());
    // For checking the file with other programs by hand: KL_DUMP_GEDCOM=<folder>.
    if (qEnvironmentVariableIsSet("KL_DUMP_GEDCOM")) {
        const QString out = qEnvironmentVariable("KL_DUMP_GEDCOM");
        QDir(out + QStringLiteral("/family.ged_files")).removeRecursively();
        QFile::remove(out + QStringLiteral("/family.ged"));
        QFile::copy(target, out + QStringLiteral("/family.ged"));
        QDir().mkpath(out + QStringLiteral("/family.ged_files"));
        for (const QString& f : QDir(target + QStringLiteral("_files")).entryList(QDir::Files))
            QFile::copy(target + QStringLiteral("_files/") + f, out + QStringLiteral("/family.ged_files/") + f);
    }
    const QStringList rec = test::gedcomPerson(lines, 17);
    ASSERT_FALSE(rec.isEmpty());
    EXPECT_EQ(rec.first(), QStringLiteral("0 @I1@ INDI"));
    // The record's "_UID" is an id of its own, not the database key (RIN).
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^1 _UID [0-9A-F]{32}$")).match(rec.value(1)).hasMatch()) << rec.value(1).toStdString();
    EXPECT_TRUE(containsInOrder(rec, {QStringLiteral("1 NAME Ivan Petrovich /Ivanov/"),
                                      QStringLiteral("2 SURN Ivanov"), QStringLiteral("2 _MARNM Smirnov"),
                                      QStringLiteral("1 NAME Ivan /Ivanov/"), QStringLiteral("2 TYPE maiden"),
                                      QStringLiteral("1 SEX M")}));
    EXPECT_TRUE(containsInOrder(rec, {QStringLiteral("1 BIRT"), QStringLiteral("2 DATE 12 MAY 1881"), QStringLiteral("2 PLAC Moscow"),
                                      QStringLiteral("3 MAP"), QStringLiteral("4 LATI N55.7558"), QStringLiteral("4 LONG E37.6173"),
                                      QStringLiteral("2 CAUS fever")}));
    EXPECT_TRUE(containsInOrder(rec, {QStringLiteral("1 EVEN"), QStringLiteral("2 TYPE Ferry crossing")}));
    EXPECT_TRUE(containsInOrder(rec, {QStringLiteral("1 EVEN"), QStringLiteral("2 TYPE Участие в боевых действиях")}));
    EXPECT_TRUE(containsInOrder(rec, {QStringLiteral("1 EVEN"), QStringLiteral("2 TYPE Плен")}));
    EXPECT_TRUE(containsInOrder(rec, {QStringLiteral("1 FACT abc value"), QStringLiteral("2 TYPE Abc fact")}));
    // Height and eyes each under their own tag, as plain text.
    EXPECT_TRUE(rec.contains(QStringLiteral("1 _HEIG 180")));
    EXPECT_TRUE(rec.contains(QStringLiteral("1 _EYES grey")));
    EXPECT_TRUE(rec.filter(QStringLiteral("DESC>")).isEmpty());
    EXPECT_TRUE(containsInOrder(rec, {QStringLiteral("1 RESI"), QStringLiteral("2 PHON +7 495 1234567"),
                                      QStringLiteral("3 _TYPE Mobile")}));
    EXPECT_TRUE(containsInOrder(rec, {QStringLiteral("1 OBJE"), QStringLiteral("2 FILE family.ged_files/PERS_17_AVATAR.jpg"),
                                      QStringLiteral("3 FORM jpg"), QStringLiteral("3 TITL PERS_17_AVATAR.jpg"),
                                      QStringLiteral("2 _PRIM Y")}));
    for (const QString& l : rec) {
        EXPECT_FALSE(l.startsWith(QLatin1String("1 CAPTIVE")) || l.startsWith(QLatin1String("1 BATTLE"))
                     || l.startsWith(QLatin1String("1 ABC")) || l.startsWith(QLatin1String("1 MARR")));
    }
    EXPECT_EQ(fileBytes(target + QStringLiteral("_files/PERS_17_AVATAR.jpg")), p.portrait);
}

TEST_F(ExportGedcomTest, FamiliesChildrenAndSources)
{
    const QStringList lines = run();
    const QStringList fam = test::gedcomFamily(lines, p.famMain);
    ASSERT_FALSE(fam.isEmpty());
    const QString husb = test::gedcomPerson(lines, 17).first().section(QLatin1Char(' '), 1, 1);
    const QString wife = test::gedcomPerson(lines, p.wife).first().section(QLatin1Char(' '), 1, 1);
    const QString natural = test::gedcomPerson(lines, p.childNatural).first().section(QLatin1Char(' '), 1, 1);
    const QString adopted = test::gedcomPerson(lines, p.childAdopted).first().section(QLatin1Char(' '), 1, 1);
    const QString famRef = fam.first().section(QLatin1Char(' '), 1, 1);
    EXPECT_TRUE(containsInOrder(fam, {QStringLiteral("1 HUSB ") + husb, QStringLiteral("1 WIFE ") + wife,
                                      QStringLiteral("1 CHIL ") + natural, QStringLiteral("1 CHIL ") + adopted,
                                      QStringLiteral("1 NCHI 2"), QStringLiteral("1 MARR"), QStringLiteral("2 DATE 1905")}));
    const QStringList nat = test::gedcomPerson(lines, p.childNatural);
    EXPECT_TRUE(nat.contains(QStringLiteral("1 FAMC ") + famRef));
    EXPECT_FALSE(nat.contains(QStringLiteral("2 PEDI adopted")));
    EXPECT_TRUE(containsInOrder(test::gedcomPerson(lines, p.childAdopted),
                                {QStringLiteral("1 FAMC ") + famRef, QStringLiteral("2 PEDI adopted")}));
    // A husband of sex "N" keeps his family.
    const QString neutralFam = test::gedcomFamily(lines, p.famNeutral).first().section(QLatin1Char(' '), 1, 1);
    EXPECT_TRUE(test::gedcomPerson(lines, p.neutral).contains(QStringLiteral("1 FAMS ") + neutralFam));
    // An unknown sex says nothing a reader does not take without a line.
    EXPECT_TRUE(test::gedcomPerson(lines, p.neutral).filter(QStringLiteral("1 SEX")).isEmpty());

    // Sources in order of first citation, each once; the whole project's
    // uncited ones after them, so that none is lost.
    QStringList sourceRecords;
    for (const QString& l : lines)
        if (l.startsWith(QLatin1String("0 @S")) && l.endsWith(QLatin1String(" SOUR")))
            sourceRecords << l;
    EXPECT_EQ(sourceRecords, (QStringList{QStringLiteral("0 @S1@ SOUR"), QStringLiteral("0 @S2@ SOUR"), QStringLiteral("0 @S3@ SOUR"),
                                          QStringLiteral("0 @S4@ SOUR")}));
    EXPECT_TRUE(test::gedcomRecord(lines, QStringLiteral("0 @S1@ SOUR")).contains(QStringLiteral("1 TITL First register")));
    EXPECT_TRUE(test::gedcomRecord(lines, QStringLiteral("0 @S1@ SOUR")).contains(QStringLiteral("1 REPO @R1@")));
    EXPECT_TRUE(test::gedcomRecord(lines, QStringLiteral("0 @S4@ SOUR")).contains(QStringLiteral("1 TITL Uncited register")));
    EXPECT_EQ(lines.filter(QStringLiteral("1 TITL First register")).size(), 1);
    EXPECT_TRUE(containsInOrder(test::gedcomRecord(lines, QStringLiteral("0 @R1@ REPO")),
                                {QStringLiteral("1 NAME State archive"), QStringLiteral("1 ADDR"), QStringLiteral("2 CITY Moscow"),
                                 QStringLiteral("2 CTRY Russia"), QStringLiteral("1 PHON (495)123-4567")}));
}

TEST_F(ExportGedcomTest, SelectedPersonsKeepFamiliesWithoutLinks)
{
    auto o = test::exportOptions(target);
    o.includeMedia = false;
    o.persons = QSet<qint64>{p.childNatural};
    const QStringList lines = run(o);
    const QStringList fam = test::gedcomFamily(lines, p.famMain);
    ASSERT_FALSE(fam.isEmpty());
    EXPECT_TRUE(fam.filter(QRegularExpression(QStringLiteral("^1 (HUSB|WIFE) "))).isEmpty());
    EXPECT_EQ(fam.filter(QStringLiteral("1 CHIL ")).size(), 1);
    EXPECT_TRUE(fam.contains(QStringLiteral("1 NCHI 2")));
    EXPECT_EQ(lines.filter(QStringLiteral(" INDI")).size(), 1);

    // Both partners and the children outside the choice: the family stays, without links.
    o.persons = QSet<qint64>{p.neutral};
    const QStringList other = run(o);
    const QStringList bare = test::gedcomFamily(other, p.famMain);
    ASSERT_FALSE(bare.isEmpty());
    EXPECT_TRUE(bare.filter(QRegularExpression(QStringLiteral("^1 (HUSB|WIFE|CHIL) "))).isEmpty());
    EXPECT_TRUE(bare.contains(QStringLiteral("1 MARR")));
}

TEST_F(ExportGedcomTest, OnePartnerFamilyKeepsItsEvents)
{
    conn.exec(QStringLiteral("INSERT INTO FAM (PERS1_ID, PERS2_ID, TYPE_ID, IS_RAZVOD) VALUES (?, NULL, 1, 0)"),
              {{{}, p.resn2}});
    const int famId = static_cast<int>(conn.lastInsertId());
    conn.exec(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID, PERS_ID2) VALUES (85, ?, NULL)"), {{{}, p.resn2}});
    auto o = test::exportOptions(target);
    o.includeMedia = false;
    const QStringList fam = test::gedcomFamily(run(o), famId);
    EXPECT_TRUE(fam.contains(QStringLiteral("1 DIV")));
    EXPECT_TRUE(fam.filter(QStringLiteral("1 WIFE")).isEmpty());
}

TEST_F(ExportGedcomTest, MediaFolder)
{
    const QStringList lines = run();
    const QString folder = target + QStringLiteral("_files");
    QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(files, (QStringList{QStringLiteral("PERS_17_AVATAR.jpg"), QStringLiteral("photo(Copy 1).jpg"),
                                  QStringLiteral("photo.jpg"), QStringLiteral("shared.jpg"), QStringLiteral("x.jpg")}));
    EXPECT_EQ(fileBytes(folder + QStringLiteral("/photo.jpg")), fileBytes(p.documents + QStringLiteral("/a/photo.jpg")));
    EXPECT_EQ(fileBytes(folder + QStringLiteral("/photo(Copy 1).jpg")), fileBytes(p.documents + QStringLiteral("/b/photo.jpg")));
    // Each document is one media record, the records link to it.
    EXPECT_EQ(lines.filter(QStringLiteral("1 FILE family.ged_files/photo(Copy 1).jpg")).size(), 1);
    EXPECT_EQ(test::gedcomPerson(lines, p.wife).filter(QRegularExpression(QStringLiteral("^1 OBJE @O[0-9]+@$"))).size(), 1);
    // The shared document is linked twice and copied once.
    EXPECT_EQ(lines.filter(QStringLiteral("FILE family.ged_files/shared.jpg")).size(), 1);
    // A gone file's document is left out, links and all (the dialog lists
    // it), and the media folder names only what was written into it; a
    // document without a file name is a record of its own.
    EXPECT_TRUE(lines.filter(QStringLiteral("gone.jpg")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/gone.jpg")));
    for (const QString& l : lines.filter(QStringLiteral("FILE family.ged_files/")))
        EXPECT_TRUE(QFileInfo::exists(QFileInfo(target).absolutePath() + QLatin1Char('/') + l.section(QLatin1Char(' '), 2))) << l.toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("TITL No file")).size(), 1);
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("x.jpg"))));

    // An existing folder answered No: nothing is written, the folder is left alone.
    QFile::remove(target);
    auto o = test::exportOptions(target);
    EXPECT_FALSE(exchange::ExportGedcom(conn, o));
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 5);
    // Yes: the folder is emptied first.
    QFile stray(folder + QStringLiteral("/stray.txt"));
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.close();
    o.clearMediaFolder = true;
    run(o);
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/stray.txt")));

    // Without media no folder is made and no OBJE is written.
    const QString plain = dir.file(QStringLiteral("out/plain.ged"));
    auto none = test::exportOptions(plain);
    none.includeMedia = false;
    EXPECT_TRUE(run(none).filter(QStringLiteral("OBJE")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(plain + QStringLiteral("_files")));
}

TEST_F(ExportGedcomTest, PrivacyOptions)
{
    struct Case {
        bool includePrivate;
        bool hideLiving;
    };
    for (const Case c : {Case{true, false}, Case{false, false}, Case{true, true}, Case{false, true}}) {
        SCOPED_TRACE(testing::Message() << "private " << c.includePrivate << " hide " << c.hideLiving);
        auto o = test::exportOptions(target);
        o.includePrivate = c.includePrivate;
        o.hideLiving = c.hideLiving;
        o.includeMedia = false;
        const QStringList lines = run(o);
        const bool privateOut = !c.includePrivate;
        EXPECT_EQ(test::gedcomPerson(lines, p.privateOne).isEmpty(), privateOut);
        EXPECT_EQ(test::gedcomFamily(lines, p.famPrivate).isEmpty(), privateOut);
        const QStringList ivan = test::gedcomPerson(lines, 17);
        EXPECT_EQ(!ivan.contains(QStringLiteral("1 DEAT")), privateOut);
        EXPECT_EQ(!ivan.contains(QStringLiteral("1 NATI secret nation")), privateOut);
        if (!c.hideLiving) {
            EXPECT_EQ(!test::gedcomFamily(lines, p.famMain).contains(QStringLiteral("1 ENGA")), privateOut);
        }
        for (int kept : {p.wife, p.resn2, p.resn3, p.childNatural})
            EXPECT_FALSE(test::gedcomPerson(lines, kept).isEmpty()) << kept;

        const QStringList vera = test::gedcomPerson(lines, p.livingCited);
        if (c.hideLiving) {
            EXPECT_EQ(vera.filter(QRegularExpression(QStringLiteral("^1 NAME"))),
                      QStringList(3, QStringLiteral("1 NAME Living People")));
            for (const QString& l : vera) {
                const QString tag = l.section(QLatin1Char(' '), 1, 1);
                if (l.startsWith(QLatin1String("1 "))) {
                    EXPECT_TRUE(QStringList({QStringLiteral("_UID"), QStringLiteral("RESN"), QStringLiteral("NAME"),
                                             QStringLiteral("SEX"), QStringLiteral("RIN"), QStringLiteral("CHAN"),
                                             QStringLiteral("FAMS"), QStringLiteral("FAMC")})
                                    .contains(tag))
                        << l.toStdString();
                }
            }
            EXPECT_EQ(lines.filter(QStringLiteral("Living register")).size(), 0);
            // The wife is living: her family keeps only its links.
            const QStringList fam = test::gedcomFamily(lines, p.famMain);
            EXPECT_FALSE(fam.contains(QStringLiteral("1 MARR")));
            EXPECT_TRUE(fam.filter(QStringLiteral("1 SOUR")).isEmpty());
            EXPECT_TRUE(fam.contains(QStringLiteral("1 NCHI 2")));
        } else {
            EXPECT_TRUE(vera.contains(QStringLiteral("1 BIRT")));
            EXPECT_EQ(lines.filter(QStringLiteral("Living register")).size(), 1);
        }
    }
}

TEST_F(ExportGedcomTest, FailureLeavesTheEarlierFile)
{
    run();
    const QByteArray before = fileBytes(target);
    conn.exec(QStringLiteral("DROP TABLE PERS_FACT"));
    auto o = test::exportOptions(target);
    o.clearMediaFolder = true;
    EXPECT_THROW(exchange::ExportGedcom(conn, o), std::exception);
    EXPECT_EQ(fileBytes(target), before);
}

TEST_F(ExportGedcomTest, HugeKeysOfADamagedProjectAreExportedToo)
{
    // Keys far beyond the row count (a hand-edited file) must neither fail nor
    // make the writer reserve memory for every key below them.
    conn.exec(QStringLiteral("INSERT INTO DATES (DATE_ID, STYLE_ID, TYPE_ID, TYPE_D1, D1, M1, Y1, DATE_STR) "
                             "VALUES (3000000000, 0, 1, 1, 1, 2, 1903, '1.2.1903')"));
    conn.exec(QStringLiteral("INSERT INTO PERS (PERS_ID, SEX, GIVN, SURN, IS_LIFE) VALUES (5000000000, 'M', 'Big', 'Key', 0)"));
    conn.exec(QStringLiteral("INSERT INTO PERS_EVEN (PERS_EVEN_ID, EVEN_TYPE_ID, PERS_ID, DATE_ID) "
                             "VALUES (4000000000, 67, 5000000000, 3000000000)"));
    conn.exec(QStringLiteral("INSERT INTO PERS_SOUR (PERS_ID, SOUR_ID, PAGE) VALUES (5000000000, ?, 'p. 9')"), {{{}, p.sourceUncited}});
    auto o = test::exportOptions(target);
    o.includeMedia = false;
    const QStringList lines = run(o);
    const QStringList rec = test::gedcomPerson(lines, 5000000000);
    ASSERT_FALSE(rec.isEmpty());
    EXPECT_TRUE(rec.contains(QStringLiteral("2 DATE 1 FEB 1903")));
    EXPECT_TRUE(rec.contains(QStringLiteral("2 PAGE p. 9")));
}
