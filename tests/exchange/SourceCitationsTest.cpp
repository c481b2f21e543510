// The evidence of a source-rich file survives an import and an export: the
// texts of citations on every kind of record, every citation of a name, the
// citations of the main name and of lines without a place of their own,
// name suffixes, and the first of several births and deaths as the person's
// own.
#include "ImportFixture.h"

#include "exchange/export/ExportGedcom.h"
#include "support/GedcomCheck.h"

#include <QRegularExpression>

namespace kl::test {

namespace {

// Loads one shared sample file and looks its persons up by name; the tests then compare database
// rows and exported lines through the inherited helpers. Both sides matter: a citation can be
// stored well and still be written at the wrong level, or the other way round.
class SourceCitations : public ImportFixture {
public:
    // An ASSERT leaves only this helper, not the test that called it. After a failed import the
    // caller goes on, so a test that needs a person checks the id it gets before building on it.
    void importFtm()
    {
        QFile f(fixturesDir() + QStringLiteral("/gedcom/ftm-style.ged"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const gedcom::ImportResult r = import(f.readAll());
        ASSERT_TRUE(r.ok) << r.error.toStdString();
    }
    // The name is matched as the three fields joined by single spaces, so the suffix is part of
    // the key: "John Carter Sr." and "John Carter Jr." are told apart by it alone. When nothing
    // matches, the conversion gives 0, which callers can take as not found.
    qint64 persId(const QString& display)
    {
        return scalar(QStringLiteral("SELECT PERS_ID FROM PERS WHERE GIVN || ' ' || SURN || ' ' || NSFX = ?"), {{{}, display}})
            .toLongLong();
    }
};

TEST_F(SourceCitations, TextOfEveryKindOfCitationIsKeptAndWrittenBack)
{
    importFtm();
    const qint64 sr = persId(QStringLiteral("John Carter Sr."));
    // With an id of 0 each query by owner below would come back empty, and the failures would hide
    // the real cause.
    ASSERT_GT(sr, 0);
    // One kind of record that can hold citations. Each query joins its columns with '|' into a
    // single text per row, so that a whole row compares as one string.
    struct Case {
        const char* what;
        QString sql;
        QStringList texts;
    };
    // Only the queries with %1 are narrowed to this person. The family, family event and name
    // queries read every matching row, so a citation added to the sample file for another person
    // or family can change their results.
    const QString owner = QString::number(sr);
    // Joining with '||' gives NULL as soon as one part is NULL. The name query therefore wraps the
    // text in COALESCE, and its second citation, which has a page but no text, comes out as "Folio
    // 88|". The person query instead filters out citations without text. The events query skips
    // events with a second person, which the family event case looks at.
    const Case cases[] = {
        {"person", QStringLiteral("SELECT PAGE || '|' || SOUR_TEXT FROM PERS_SOUR WHERE PERS_ID = %1 AND SOUR_TEXT <> '' "
                                  "ORDER BY PERS_SOUR_ID").arg(owner),
         {QStringLiteral("Year: 1900; Census Place: Salem, Essex|Record for John Carter"),
          QStringLiteral("Household 55|Head of household")}},
        {"events, DATA/TEXT and TEXT of its own",
         QStringLiteral("SELECT ET.GED_CODE || '|' || S.SOUR_TEXT FROM PERS_EVEN_SOUR S JOIN PERS_EVEN E ON E.PERS_EVEN_ID = "
                        "S.PERS_EVEN_ID JOIN EVEN_TYPE ET ON ET.EVEN_TYPE_ID = E.EVEN_TYPE_ID WHERE E.PERS_ID = %1 AND E.PERS_ID2 IS NULL "
                        "ORDER BY S.PERS_EVEN_SOUR_ID").arg(owner),
         {QStringLiteral("BIRT|Record for John Carter"), QStringLiteral("BIRT|Baptised the same week"),
          QStringLiteral("DEAT|Buried beside his father")}},
        {"fact", QStringLiteral("SELECT S.PAGE || '|' || S.SOUR_TEXT FROM PERS_FACT_SOUR S JOIN PERS_FACT F ON "
                                "F.PERS_FACT_ID = S.PERS_FACT_ID WHERE F.PERS_ID = %1").arg(owner),
         {QStringLiteral("Education column|Attended college")}},
        {"family", QStringLiteral("SELECT PAGE || '|' || SOUR_TEXT FROM FAM_SOUR"),
         {QStringLiteral("Household 55|Household of John Carter")}},
        {"family event", QStringLiteral("SELECT S.PAGE || '|' || S.SOUR_TEXT FROM PERS_EVEN_SOUR S JOIN PERS_EVEN E ON "
                                        "E.PERS_EVEN_ID = S.PERS_EVEN_ID WHERE E.EVEN_TYPE_ID = 83"),
         {QStringLiteral("Marriages p. 4|Marriage of John Carter and Mary Hill")}},
        {"name", QStringLiteral("SELECT PAGE || '|' || COALESCE(SOUR_TEXT, '') FROM PERS_NAME_SOUR ORDER BY PERS_NAME_SOUR_ID"),
         {QStringLiteral("Nickname column|Called Johnny"), QStringLiteral("Folio 88|")}},
    };
    // EXPECT rather than ASSERT, so that one run shows every kind of record that lost its texts,
    // each by its label.
    for (const Case& c : cases)
        EXPECT_EQ(rows(c.sql), c.texts) << c.what;

    const QStringList lines = exportTarget(QStringLiteral("again.ged"));
    // Cutting out the one record keeps a block in another record from passing for this person's;
    // John Carter Jr. cites the same census page, for instance.
    const QStringList john = gedcomRecordHolding(lines, QStringLiteral("1 NAME John /Carter/ Sr."));
    // A citation below a name, an event or a fact stands at level 2, so its PAGE and DATA are at 3
    // and the TEXT at 4. The last block is the person's own citation and sits one level higher
    // throughout. Each text is expected below DATA, including the one the file gave as a TEXT
    // directly below the citation.
    const QStringList blocks[] = {
        {QStringLiteral("3 PAGE Year: 1900; Census Place: Salem, Essex"), QStringLiteral("3 DATA"),
         QStringLiteral("4 TEXT Record for John Carter")},
        {QStringLiteral("3 PAGE Folio 40"), QStringLiteral("3 DATA"), QStringLiteral("4 TEXT Baptised the same week")},
        {QStringLiteral("3 PAGE Burials p. 7"), QStringLiteral("3 DATA"), QStringLiteral("4 TEXT Buried beside his father")},
        {QStringLiteral("3 PAGE Education column"), QStringLiteral("3 DATA"), QStringLiteral("4 TEXT Attended college")},
        {QStringLiteral("2 PAGE Household 55"), QStringLiteral("2 DATA"), QStringLiteral("3 TEXT Head of household")},
    };
    for (const QStringList& block : blocks)
        EXPECT_TRUE(holdsBlock(john, block)) << block.join(QLatin1String(" / ")).toStdString() << "\n"
                                        << john.join(QLatin1Char('\n')).toStdString();
    // The family is found by its husband's key, taken from the first line of his exported record:
    // in "0 @I1@ INDI" the second word is "@I1@". Reading it from the export avoids relying on the
    // keys of the imported file.
    const QStringList family = gedcomRecordHolding(lines, QStringLiteral("1 HUSB ") + john.first().section(QLatin1Char(' '), 1, 1));
    EXPECT_TRUE(holdsBlock(family, {QStringLiteral("3 PAGE Marriages p. 4"), QStringLiteral("3 DATA"),
                               QStringLiteral("4 TEXT Marriage of John Carter and Mary Hill")}))
        << family.join(QLatin1Char('\n')).toStdString();
    // The family and the husband both cite page "Household 55" with different texts. Checking the
    // text as well as the page shows that neither took the other's citation.
    EXPECT_TRUE(holdsBlock(family, {QStringLiteral("2 PAGE Household 55"), QStringLiteral("2 DATA"),
                               QStringLiteral("3 TEXT Household of John Carter")}));
    // The block starts at the NAME line and runs through both citations, which fixes their order
    // and that they belong to this name. The second one has no text, so no DATA line is expected
    // after its page.
    const QStringList johnny = gedcomRecordHolding(lines, QStringLiteral("1 NAME Johnny /Carter/"));
    EXPECT_TRUE(holdsBlock(johnny, {QStringLiteral("1 NAME Johnny /Carter/"), QStringLiteral("2 TYPE aka"),
                               QStringLiteral("2 SOUR @S1@"),
                               QStringLiteral("3 PAGE Nickname column"), QStringLiteral("3 DATA"),
                               QStringLiteral("4 TEXT Called Johnny"), QStringLiteral("2 SOUR @S2@"),
                               QStringLiteral("3 PAGE Folio 88")}))
        << johnny.join(QLatin1Char('\n')).toStdString();
}

TEST_F(SourceCitations, EveryCitationOfANameIsKept)
{
    // Ann is the main name and Annie the additional one. The citations are appended after Annie's
    // TYPE line because those of an additional name go to PERS_NAME_SOUR, while a main name's go
    // to PERS_SOUR.
    QByteArray body = "0 @S1@ SOUR\n1 TITL Register\n0 @I1@ INDI\n1 NAME Ann /Lee/\n1 NAME Annie /Lee/\n2 TYPE aka\n";
    // All sixteen cite the same source and differ only in the page, so merging citations by source
    // alone would leave a single one.
    for (int i = 1; i <= 16; ++i)
        body += "2 SOUR @S1@\n3 PAGE p. " + QByteArray::number(i) + "\n";
    ASSERT_TRUE(import(ged(body.constData())).ok);
    EXPECT_EQ(count(QStringLiteral("PERS_NAME_SOUR")), 16);
    // Skipping 14 rows leaves the last two. Together with the count above this shows that the end
    // of the list is intact and still in the order of the file.
    EXPECT_EQ(rows(QStringLiteral("SELECT PAGE FROM PERS_NAME_SOUR ORDER BY PERS_NAME_SOUR_ID")).mid(14),
              (QStringList{QStringLiteral("p. 15"), QStringLiteral("p. 16")}));
    const QStringList lines = exportTarget(QStringLiteral("again.ged"));
    // The pattern is anchored at both ends and fixed to level 3, so it counts just the pages of
    // citations that stand below a name or an event.
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^3 PAGE p\\. \\d+$"))).size(), 16);
}

TEST_F(SourceCitations, MainNameCitationsAndLooseOnesBecomeThePersonsOwn)
{
    importFtm();
    const qint64 sr = persId(QStringLiteral("John Carter Sr."));
    const qint64 jr = persId(QStringLiteral("John Carter Jr."));
    // No name row repeats a main name: only Johnny is a name of its own.
    EXPECT_EQ(rows(QStringLiteral("SELECT TYPE_ID || '|' || GIVN FROM PERS_NAME")), QStringList{QStringLiteral("1|Johnny")});
    struct Case {
        qint64 pers;
        QStringList sources; // PAGE|SOUR_TEXT of the person's own citations, in order
    };
    const Case cases[] = {
        // The main name's two citations, then the record's own; the sex
        // line's citations repeat the name's and add nothing.
        {sr,
         {QStringLiteral("Year: 1900; Census Place: Salem, Essex|Record for John Carter"), QStringLiteral("Folio 12|"),
          QStringLiteral("Household 55|Head of household")}},
        {jr, {QStringLiteral("Year: 1900; Census Place: Salem, Essex|Record for John Carter Jr.")}},
    };
    // COALESCE keeps a citation without text visible as "Folio 12|"; a NULL text would turn the
    // whole joined row into NULL.
    for (const Case& c : cases)
        EXPECT_EQ(rows(QStringLiteral("SELECT PAGE || '|' || COALESCE(SOUR_TEXT, '') FROM PERS_SOUR WHERE PERS_ID = %1 "
                                      "ORDER BY PERS_SOUR_ID")
                           .arg(c.pers)),
                  c.sources)
            << c.pers;

    // A sex line citing what the person does not cite elsewhere is kept,
    // once however often the file repeats it; one citing the same source
    // and page as the name is not written twice.
    ASSERT_TRUE(import(ged("0 @S1@ SOUR\n1 TITL Register\n0 @I1@ INDI\n1 NAME Bo /Ek/\n2 SOUR @S1@\n3 PAGE 1\n"
                           "1 SEX M\n2 SOUR @S1@\n3 PAGE 1\n2 SOUR @S1@\n3 PAGE 2\n1 RESN locked\n2 SOUR @S1@\n3 PAGE 2\n"),
                       nullptr, QStringLiteral("Loose"))
                    .ok);
    // Page 1 comes from the name, and its repeat on the sex line is dropped. Page 2 is new on the
    // sex line, so it is added, and its repeat on the RESN line is dropped. Four citations in the
    // file thus give two rows.
    EXPECT_EQ(rows(QStringLiteral("SELECT PAGE FROM PERS_SOUR ORDER BY PERS_SOUR_ID")),
              (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    // The import above went into a project of its own, so Johnny from the sample file is not
    // counted here. A cited main name must not cause a name row either.
    EXPECT_EQ(count(QStringLiteral("PERS_NAME")), 0);
    const QStringList lines = exportTarget(QStringLiteral("again.ged"));
    // The negative lookahead passes over lines that read exactly "1 NAME unknown", so that only
    // names from the file are counted.
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^1 NAME (?!unknown$)"))).size(), 1);
    // The name's citation below the name, the sex line's as the person's.
    EXPECT_TRUE(holdsBlock(lines, {QStringLiteral("1 NAME Bo /Ek/"), QStringLiteral("2 SOUR @S1@"), QStringLiteral("3 PAGE 1")}))
        << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(holdsBlock(lines, {QStringLiteral("1 SOUR @S1@"), QStringLiteral("2 PAGE 2")}))
        << lines.join(QLatin1Char('\n')).toStdString();
    // The level is left open on purpose: page 1 is written at level 3 and page 2 at level 2, and a
    // third line at either level would be a doubled citation.
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^\\d PAGE \\d$"))).size(), 2);
}

// A US desktop program cites the main name as often as the person: those
// citations stay the name's through an import, an export and an import of
// the export, the person's stay the person's, and none is doubled.
TEST_F(SourceCitations, MainNameCitationsStayBelowTheNameThroughRoundTrips)
{
    // "Births, p. 17" is cited three times for Ellen: by her name, by her sex and by her birth.
    // The name's and the birth's are kept, each in its own place, while the sex line's repeats the
    // name's and goes. Ellen and Owen both cite "Household 12", so a citation must not be dropped
    // because another person has the same one.
    const QByteArray file = "0 HEAD\n1 SOUR FTM\n2 VERS Family Tree Maker (24.0.0.1230)\n1 CHAR UTF-8\n1 GEDC\n2 VERS 5.5.1\n"
                            "2 FORM LINEAGE-LINKED\n"
                            "0 @S1@ SOUR\n1 TITL 1880 United States Federal Census\n"
                            "0 @S2@ SOUR\n1 TITL Massachusetts, Town and Vital Records\n"
                            "0 @I1@ INDI\n1 NAME Ellen /Doyle/\n2 GIVN Ellen\n2 SURN Doyle\n"
                            "2 SOUR @S1@\n3 PAGE Year: 1880; Census Place: Lowell\n3 QUAY 3\n3 DATA\n4 TEXT Ellen Doyle, 34\n"
                            "2 SOUR @S2@\n3 PAGE Births, p. 17\n3 NOTE Spelled Doyl\n"
                            "1 NAME Helen /Doyle/\n2 TYPE aka\n2 SOUR @S2@\n3 PAGE Baptisms, p. 3\n"
                            "1 SEX F\n2 SOUR @S2@\n3 PAGE Births, p. 17\n"
                            "1 BIRT\n2 DATE 1846\n2 SOUR @S2@\n3 PAGE Births, p. 17\n"
                            "1 SOUR @S1@\n2 PAGE Household 12\n"
                            "0 @I2@ INDI\n1 NAME Owen /Doyle/\n1 SEX M\n1 SOUR @S1@\n2 PAGE Household 12\n"
                            "0 TRLR\n";
    // The person's citations (PAGE|NAME_CITED|QUAY|SOUR_TEXT|NOTES), the other
    // name's and the birth's.
    const QString persons = QStringLiteral("SELECT P.GIVN || '|' || S.PAGE || '|' || COALESCE(S.NAME_CITED, '') || '|' || "
                                           "COALESCE(S.QUAY, '') || '|' || COALESCE(S.SOUR_TEXT, '') || '|' || "
                                           "COALESCE(S.NOTES, '') FROM PERS_SOUR S JOIN PERS P ON P.PERS_ID = S.PERS_ID "
                                           "ORDER BY P.GIVN, S.PERS_SOUR_ID");
    // NAME_CITED is 1 on the citations that came from below the main name and empty on the
    // person's own, although both are rows of PERS_SOUR. In "Ellen|Births, p. 17|1|||Spelled Doyl"
    // the two empty fields are the certainty and the text, which that citation lacks.
    const QStringList expected{QStringLiteral("Ellen|Year: 1880; Census Place: Lowell|1|3|Ellen Doyle, 34|"),
                               QStringLiteral("Ellen|Births, p. 17|1|||Spelled Doyl"), QStringLiteral("Ellen|Household 12||||"),
                               QStringLiteral("Owen|Household 12||||")};
    // UNION ALL keeps equal rows, where a plain UNION would merge them and hide a citation stored
    // twice.
    const QString others = QStringLiteral("SELECT 'name|' || PAGE FROM PERS_NAME_SOUR UNION ALL SELECT 'event|' || PAGE FROM "
                                          "PERS_EVEN_SOUR");
    const QStringList otherRows{QStringLiteral("name|Baptisms, p. 3"), QStringLiteral("event|Births, p. 17")};
    // The lines of Ellen's record from her main name to her sex.
    const QStringList ellen{QStringLiteral("1 NAME Ellen /Doyle/"),
                            QStringLiteral("2 GIVN Ellen"),
                            QStringLiteral("2 SURN Doyle"),
                            QStringLiteral("2 SOUR @S1@"),
                            QStringLiteral("3 PAGE Year: 1880; Census Place: Lowell"),
                            QStringLiteral("3 DATA"),
                            QStringLiteral("4 TEXT Ellen Doyle, 34"),
                            QStringLiteral("3 QUAY 3"),
                            QStringLiteral("2 SOUR @S2@"),
                            QStringLiteral("3 PAGE Births, p. 17"),
                            QStringLiteral("3 NOTE Spelled Doyl"),
                            QStringLiteral("1 NAME Helen /Doyle/"),
                            QStringLiteral("2 TYPE aka"),
                            QStringLiteral("2 SOUR @S2@"),
                            QStringLiteral("3 PAGE Baptisms, p. 3"),
                            QStringLiteral("1 SEX F")};
    // What a second round may write otherwise: the records' keys and change
    // times, made anew by each import.
    auto stable = [](const QStringList& lines) {
        // Works on a copy without the lines that differ between rounds, so that the exports can be
        // compared as plain lists.
        QStringList out;
        bool change = false;
        for (const QString& l : lines) {
            // Stays true from "1 CHAN" over the deeper lines below it and turns false at the next
            // line of level 1 or 0. The date and time of the change are thus skipped without
            // touching DATE lines elsewhere.
            change = l == QLatin1String("1 CHAN") || (change && !l.startsWith(QLatin1String("1 ")) && !l.startsWith(QLatin1String("0 ")));
            if (!change && !l.contains(QLatin1String(" _UID ")))
                out << l;
        }
        return out;
    };
    // Holds the input of the next round: first the file above, then the bytes of the program's own
    // export.
    QByteArray read = file;
    QStringList before;
    for (int round = 1; round <= 2; ++round) {
        // Each round gets a project of its own, so the rows read afterwards come from that import
        // alone and do not add up.
        const QString project = QStringLiteral("Round%1").arg(round);
        ASSERT_TRUE(import(read, nullptr, project).ok) << round;
        EXPECT_EQ(rows(persons), expected) << round;
        EXPECT_EQ(rows(others), otherRows) << round;
        const QStringList lines = stable(exportTarget(QStringLiteral("export.ged")));
        EXPECT_TRUE(holdsBlock(lines, ellen)) << round << '\n' << lines.join(QLatin1Char('\n')).toStdString();
        // Each citation once, the person's at level 1.
        const QStringList persLevel = lines.filter(QRegularExpression(QStringLiteral("^2 PAGE ")));
        // One line each for Ellen and Owen. Should a name's citation slip to the person's level,
        // its page would show up here as well.
        EXPECT_EQ(persLevel, (QStringList{QStringLiteral("2 PAGE Household 12"), QStringLiteral("2 PAGE Household 12")})) << round;
        // Two below Ellen's main name, one below Helen and one below the birth make four; the sex
        // line's repeat would be a fifth.
        EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^3 PAGE "))).size(), 4) << round;
        if (round == 2) {
            // The first round may reorder or complete what another program wrote. From then on the
            // export must reproduce itself, so the second is compared with the first and not with
            // the original text.
            EXPECT_EQ(lines, before);
        }
        before = lines;
        // The next round reads the raw file and not the filtered lines, so the import gets the
        // record keys and change times as they were really written.
        QFile again(dir->file(QStringLiteral("export.ged")));
        ASSERT_TRUE(again.open(QIODevice::ReadOnly));
        read = again.readAll();
    }
}

TEST_F(SourceCitations, TextAfterTheSurnameIsTheSuffix)
{
    // Each case is one NAME line as a file may hold it, with the fields it must be split into and
    // the lines it must leave as.
    struct Case {
        const char* name;
        const char* below; // lines under the name
        // GIVN|SURN|NSFX|DISPLAY_NAME: the project's default templates
        // place the suffix after the name.
        const char* expected;
        const char* written;  // the NAME line written back: as it came, or
                              // anew from the fields where a reader would
                              // have to mend it
        bool nsfx;            // and an NSFX line
    };
    // Text after the closing slash counts as suffix when a given name stands before the surname,
    // or when an NSFX line says the same. "/Carter/ John" has neither, so John is the given name,
    // while "/Carter/ Jr." with its NSFX line yields a suffix and no given name. Where the two
    // disagree, as with "Jr." and "III", the field takes the NSFX line and the NAME line still
    // leaves as it came. A missing closing slash is added.
    const Case cases[] = {
        {"John /Carter/ Sr.", "", "John|Carter|Sr.|John Carter Sr.", "1 NAME John /Carter/ Sr.", false},
        {"Louis /Bourbon/ XIV", "", "Louis|Bourbon|XIV|Louis Bourbon XIV", "1 NAME Louis /Bourbon/ XIV", false},
        {"John /Carter/  Jr. ", "", "John|Carter|Jr.|John Carter Jr.", "1 NAME John /Carter/ Jr.", true},
        {"John /Carter/ Jr.", "2 NSFX III\n", "John|Carter|III|John Carter III", "1 NAME John /Carter/ Jr.", true},
        {"John /Carter/", "", "John|Carter||John Carter", "1 NAME John /Carter/", false},
        {"/Carter/ John", "", "John|Carter||John Carter", "1 NAME /Carter/ John", false},
        {"/Carter/ Jr.", "2 NSFX Jr.\n", "|Carter|Jr.|Carter Jr.", "1 NAME /Carter/ Jr.", true},
        {"John /Carter", "", "John|Carter||John Carter", "1 NAME John /Carter/", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A new project per case leaves a single person in PERS, which is why the query below
        // needs no WHERE.
        const QString project = QStringLiteral("Suffix%1").arg(++n);
        // The extra lines bring their own line break, so an empty string adds no blank line to the
        // record.
        const QByteArray body = QByteArray("0 @I1@ INDI\n1 NAME ") + c.name + "\n" + c.below + "1 SEX M\n";
        ASSERT_TRUE(import(ged(body.constData()), nullptr, project).ok) << c.name;
        EXPECT_EQ(rows(QStringLiteral("SELECT GIVN || '|' || SURN || '|' || NSFX || '|' || DISPLAY_NAME FROM PERS")),
                  QStringList{QString::fromUtf8(c.expected)})
            << c.name;
        const QStringList lines = exportTarget(QStringLiteral("again.ged"));
        EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^1 NAME (?!unknown$)"))), QStringList{QString::fromUtf8(c.written)})
            << c.name;
        // The suffix is the third field of the expected row, "Sr." in "John|Carter|Sr.|John Carter
        // Sr.". Without a suffix the search is for "2 NSFX " with nothing after it, which must not
        // be found.
        const QString suffix = QString::fromUtf8(c.expected).section(QLatin1Char('|'), 2, 2);
        EXPECT_EQ(lines.contains(QStringLiteral("2 NSFX ") + suffix), c.nsfx) << c.name;
    }
}

TEST_F(SourceCitations, FirstOfSeveralBirthsAndDeathsIsThePersons)
{
    importFtm();
    const qint64 sr = persId(QStringLiteral("John Carter Sr."));
    // These are inner joins: if the person lacks any one of the two dates and two places, no row
    // comes back and the comparison fails. The last field follows from the first dates: from 12
    // March 1850 to 3 January 1920 the seventieth birthday is not reached, hence 69. The later
    // birth of 1851 or death of 1921 must not enter into it.
    EXPECT_EQ(rows(QStringLiteral("SELECT DB.DATE_STR || '|' || PB.GOOGLE_NAME || '|' || DD.DATE_STR || '|' || PD.GOOGLE_NAME "
                                  "|| '|' || P.IS_LIFE || '|' || P.LIFE_TIME FROM PERS P "
                                  "JOIN DATES DB ON DB.DATE_ID = P.BIRTH_DATE_ID JOIN PLACE PB ON PB.PLACE_ID = P.BIRTH_PLACE_ID "
                                  "JOIN DATES DD ON DD.DATE_ID = P.DEAD_DATE_ID JOIN PLACE PD ON PD.PLACE_ID = P.DEAD_PLACE_ID "
                                  "WHERE P.PERS_ID = %1")
                       .arg(sr)),
              QStringList{QStringLiteral("12.03.1850|Salem, Essex, Massachusetts, USA|03.01.1920|Salem, Essex, Massachusetts, "
                                         "USA|0|69")});
    // The others stay events of their own, in the order of the file.
    EXPECT_EQ(rows(QStringLiteral("SELECT E.EVEN_TYPE_ID || '|' || D.DATE_STR FROM PERS_EVEN E JOIN DATES D ON D.DATE_ID = "
                                  "E.DATE_ID WHERE E.PERS_ID = %1 AND E.EVEN_TYPE_ID IN (67, 69) ORDER BY E.PERS_EVEN_ID")
                       .arg(sr)),
              (QStringList{QStringLiteral("67|12.03.1850"), QStringLiteral("67|1851"), QStringLiteral("69|03.01.1920"),
                           QStringLiteral("69|1921")}));
    // Written back in the same order, so that a reader takes the same one.
    const QStringList john = gedcomRecordHolding(exportTarget(QStringLiteral("again.ged")), QStringLiteral("1 NAME John /Carter/ Sr."));
    EXPECT_EQ(john.filter(QRegularExpression(QStringLiteral("^2 DATE "))).mid(0, 4), // the change date follows
              (QStringList{QStringLiteral("2 DATE 12 MAR 1850"), QStringLiteral("2 DATE 1851"),
                           QStringLiteral("2 DATE 3 JAN 1920"), QStringLiteral("2 DATE 1921")}));
}

} // namespace

} // namespace kl::test
