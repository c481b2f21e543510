// Files of programs no one here wrote, read and written again in 5.5.1 and
// 7.0: every record, partner, note and date leaves as the file gave it, and
// nothing the file did not give is made up on the way.
#include "HeldLinesCheck.h"
#include "ImportFixture.h"
#include "support/FileBytes.h"

#include <QRegularExpression>

namespace kl::test {

namespace {

QString fixture(const char* name)
{
    return fixturesDir() + QLatin1Char('/') + QString::fromUtf8(name);
}

// The lines of one record of a file, from its level-0 line (matched as a
// pattern) to the next record.
QStringList recordLines(const QStringList& lines, const QString& level0)
{
    const QRegularExpression start(level0);
    QStringList out;
    bool in = false;
    for (const QString& l : lines) {
        if (l.startsWith(QLatin1String("0 ")))
            in = start.match(l).hasMatch();
        if (in)
            out << l;
    }
    return out;
}

// The partner lines' tags of the family record whose marriage has the
// line `date`, in their order.
QStringList partnerTags(const QStringList& lines, const char* date)
{
    QStringList out, current;
    bool wanted = false;
    auto close = [&] {
        if (wanted)
            out = current;
        current.clear();
        wanted = false;
    };
    for (const QString& l : lines) {
        if (l.startsWith(QLatin1String("0 ")))
            close();
        if (l.startsWith(QLatin1String("1 HUSB ")) || l.startsWith(QLatin1String("1 WIFE ")))
            current << l.left(6);
        wanted = wanted || l == QString::fromUtf8(date);
    }
    close();
    return out;
}

class StrangerFiles : public ImportFixture {
public:
    // The fixture imported into a project of its own name.
    void importFixture(const char* name)
    {
        const gedcom::ImportResult r = import(readAll(fixture(name)), nullptr, QFileInfo(QString::fromUtf8(name)).baseName());
        ASSERT_TRUE(r.ok) << r.error.toStdString();
    }
    QStringList exported(const QString& name, bool seven = false) { return gedcomFileLines(exportFile(name, false, seven)); }
};

} // namespace

// Each file through a project and out again, as 5.5.1 and as 7.0: the
// team's tag-by-tag comparison finds nothing lost, changed or invented
// beyond what the one form cannot say; the 7.0 file is valid; and the
// 5.5.1 file read again leaves the same file.
TEST_F(StrangerFiles, EachFileLeavesAsItCame)
{
    struct Case {
        const char* file;
        QStringList fiveKnown;
        QStringList sevenKnown;
    };
    const Case cases[] = {
        // 7.0 records that nothing points to, and so have no cross-reference.
        // (A date of another calendar leaves 5.5.1 with that calendar's
        // escape, 7.0 with its word: the one date each way.)
        {"gedcom7/records-without-xref.ged", {QStringLiteral("INDI.BIRT.DATE")}, {}},
        // Couples of two men or two women; 7.0 has one HUSB and one WIFE,
        // so two of a kind leave there as one of each.
        {"gedcom/same-sex-couples.ged", {}, {QStringLiteral("FAM.HUSB"), QStringLiteral("FAM.WIFE")}},
        // Dates of other calendars, each end of a range with its own.
        {"gedcom/calendars-escapes.ged",
         {},
         {QStringLiteral("INDI.BARM.DATE"), QStringLiteral("INDI.BIRT.DATE"), QStringLiteral("INDI.CHR.DATE"),
          QStringLiteral("INDI.DEAT.DATE"), QStringLiteral("INDI.RESI.DATE")}},
        // A name's several notes, continued in both ways programs cut lines.
        {"gedcom/names-several-notes.ged", {}, {}},
        // A shared note in HTML.
        {"gedcom7/html-shared-note.ged", {}, {}},
        // Dates in the words of the writer's language leave as GEDCOM dates.
        {"gedcom/rodovid-ukrainian.ged", {QStringLiteral("INDI.BIRT.DATE"), QStringLiteral("INDI.DEAT.DATE")},
         {QStringLiteral("INDI.BIRT.DATE"), QStringLiteral("INDI.DEAT.DATE")}},
        // Several notes of one citation.
        {"gedcom/citations-several-notes.ged", {}, {}},
        // Pictures at web addresses, with the media types programs write.
        {"gedcom/webshots-media.ged", {}, {}},
        {"gedcom7/media-types-urls.ged", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        importFixture(c.file);
        // The comparison pairs records by their cross-references: the
        // records the file left without one are named for it.
        QByteArray named = readAll(fixture(c.file));
        for (int n = 1; named.contains("\n0 INDI") || named.contains("\n0 SOUR"); ++n)
            named.replace(named.indexOf(named.contains("\n0 INDI") ? "\n0 INDI" : "\n0 SOUR") + 3, 0, QByteArray("@UNNAMED" + QByteArray::number(n) + "@ "));
        const QString original = write(QFileInfo(QString::fromUtf8(c.file)).fileName(), named);
        const QString five = exportFile(QStringLiteral("five.ged"), false);
        const QString seven = exportFile(QStringLiteral("seven.ged"), false, true);
        EXPECT_EQ(gedTagsFaults(original, five), c.fiveKnown) << gedTagsFindings(original, five).toStdString();
        EXPECT_EQ(gedTagsFaults(original, seven), c.sevenKnown) << gedTagsFindings(original, seven).toStdString();
        EXPECT_EQ(ged7CheckFindings(seven), QStringList()) << readAll(seven).toStdString();

        const QStringList first = withoutStamps(gedcomFileLines(five));
        ASSERT_TRUE(import(readAll(five), nullptr, QStringLiteral("Again") + QFileInfo(original).baseName()).ok);
        EXPECT_EQ(withoutStamps(exported(QStringLiteral("again.ged"))), first);
    }
}

// A 7.0 record without a cross-reference is read whole, under a name the
// export gives it, beside the records the file named.
TEST_F(StrangerFiles, RecordsWithoutCrossReferenceAreRead)
{
    importFixture("gedcom7/records-without-xref.ged");
    EXPECT_EQ(count(QStringLiteral("PERS")), 4);
    EXPECT_EQ(rows(QStringLiteral("SELECT SOUR_NAME, AUTH FROM SOUR ORDER BY SOUR_ID")),
              (QStringList{QStringLiteral("Registres paroissiaux de Notre-Dame de Québec|Paroisse Notre-Dame"),
                           QStringLiteral("Recensement de 1851|")}));
    const qint64 roy = scalar(QStringLiteral("SELECT PERS_ID FROM PERS WHERE SURN = 'Roy'")).toLongLong();
    ASSERT_GT(roy, 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN WHERE PERS_ID = ?"), {{{}, roy}}).toInt(), 4);
    for (const bool seven : {false, true}) {
        SCOPED_TRACE(seven ? "7.0" : "5.5.1");
        const QStringList out = exported(QStringLiteral("out.ged"), seven);
        const QStringList person = recordLines(out, QStringLiteral("^0 @I\\d+@ INDI$")).filter(QStringLiteral("Roy"));
        EXPECT_EQ(person.size(), 1) << out.join(QLatin1Char('\n')).toStdString();
        // Every record of the export has a name of its own.
        EXPECT_EQ(out.filter(QRegularExpression(QStringLiteral("^0 (INDI|FAM|SOUR|REPO|OBJE|NOTE|SNOTE)\\b"))), QStringList());
        EXPECT_EQ(out.filter(QRegularExpression(QStringLiteral("^0 @[^@]+@ INDI$"))).size(), 4);
    }
}

// Two men or two women are both partners of their family, in the file's
// order, with the family's marriage; the 5.5.1 export writes their lines as
// the file did, and an edit of the family's partners writes the family's own.
TEST_F(StrangerFiles, CouplesOfTwoMenOrTwoWomen)
{
    importFixture("gedcom/same-sex-couples.ged");
    EXPECT_EQ(rows(QStringLiteral("SELECT P1.GIVN, P2.GIVN, D.Y1 FROM FAM AS F JOIN PERS AS P1 ON P1.PERS_ID = F.PERS1_ID "
                                  "JOIN PERS AS P2 ON P2.PERS_ID = F.PERS2_ID JOIN DATES AS D ON D.DATE_ID = F.DATE_START_ID "
                                  "ORDER BY F.FAM_ID")),
              (QStringList{QStringLiteral("Thomas|Daniel|2014"), QStringLiteral("Ruth|Clara|2004"),
                           QStringLiteral("Julian|Oscar|2017")}));
    // Each partner's marriage is the couple's own.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN WHERE EVEN_TYPE_ID = 83 AND PERS_ID IS NOT NULL "
                                    "AND PERS_ID2 IS NOT NULL"))
                  .toInt(),
              3);

    const QStringList five = exported(QStringLiteral("five.ged"));
    EXPECT_EQ(partnerTags(five, "2 DATE 21 JUN 2014"), (QStringList{QStringLiteral("1 HUSB"), QStringLiteral("1 HUSB")}));
    EXPECT_EQ(partnerTags(five, "2 DATE 17 MAY 2004"), (QStringList{QStringLiteral("1 WIFE"), QStringLiteral("1 WIFE")}));
    EXPECT_EQ(partnerTags(five, "2 DATE 9 SEP 2017"), (QStringList{QStringLiteral("1 HUSB"), QStringLiteral("1 WIFE")}));
    const QStringList seven = exported(QStringLiteral("seven.ged"), true);
    for (const char* date : {"2 DATE 21 JUN 2014", "2 DATE 17 MAY 2004", "2 DATE 9 SEP 2017"})
        EXPECT_EQ(partnerTags(seven, date), (QStringList{QStringLiteral("1 HUSB"), QStringLiteral("1 WIFE")})) << date;

    // Another man in Daniel's place: the family's own lines.
    target.exec(QStringLiteral("UPDATE FAM SET PERS2_ID = (SELECT PERS_ID FROM PERS WHERE GIVN = 'Oscar') "
                               "WHERE PERS1_ID = (SELECT PERS_ID FROM PERS WHERE GIVN = 'Thomas')"));
    const QStringList edited = exported(QStringLiteral("edited.ged"));
    EXPECT_EQ(partnerTags(edited, "2 DATE 21 JUN 2014"), (QStringList{QStringLiteral("1 HUSB"), QStringLiteral("1 WIFE")}))
        << edited.join(QLatin1Char('\n')).toStdString();
}

// Dates of other calendars leave each with its own escape, once; a range
// whose ends have calendars of their own keeps them; an interpreted Julian
// date keeps INT and its words.
TEST_F(StrangerFiles, CalendarsLeaveAsWritten)
{
    importFixture("gedcom/calendars-escapes.ged");
    const QStringList five = exported(QStringLiteral("five.ged"));
    for (const char* date : {"2 DATE BET @#DHEBREW@ 1 NSN 5700 AND @#DHEBREW@ 30 ELL 5700", "2 DATE TO @#DHEBREW@ 5800",
                             "2 DATE BET 1700 AND @#DJULIAN@ 1750", "2 DATE FROM 1700 TO @#DJULIAN@ 1750",
                             "2 DATE INT @#DJULIAN@ 1700 (about seventeen hundred)",
                             "2 DATE FROM @#DJULIAN@ 3 MAR 1771 TO 1780", "2 DATE ABT @#DHEBREW@ 5750",
                             "2 DATE FROM @#DHEBREW@ TSH 5790 TO @#DHEBREW@ 5791"})
        EXPECT_TRUE(five.contains(QString::fromUtf8(date))) << date << "\n" << five.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(five.filter(QStringLiteral("@@")), QStringList());
    const QStringList seven = exported(QStringLiteral("seven.ged"), true);
    for (const char* date : {"2 DATE BET HEBREW 1 NSN 5700 AND HEBREW 30 ELL 5700", "2 DATE BET 1700 AND JULIAN 1750",
                             "2 DATE FROM 1700 TO JULIAN 1750", "2 DATE JULIAN 1700"})
        EXPECT_TRUE(seven.contains(QString::fromUtf8(date))) << date << "\n" << seven.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(seven.contains(QStringLiteral("3 PHRASE about seventeen hundred")));
}

// Every note of a name stays the name's, whole, in its order.
TEST_F(StrangerFiles, EveryNoteOfANameStays)
{
    importFixture("gedcom/names-several-notes.ged");
    const QString notes = scalar(QStringLiteral("SELECT NOTES FROM PERS_NAME WHERE TYPE_ID = 1")).toString();
    EXPECT_EQ(notes, QStringLiteral("Known to the whole of Pella as Mina from her school days onward, as the church registers of "
                                    "the Second Reformed congregation show from 1881. The form \"Minnie\" appears only once, "
                                    "in the 1900 census, and is a mistake of the enumerator, who wrote most Dutch names in English "
                                    "forms that year. Her letters are signed \"W. Mina\"."));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COALESCE(NOTES, '') FROM PERS")).toString(), QString());
}

// A 7.0 shared note in HTML is the person's note as text, without its
// tags, and leaves in its HTML again.
TEST_F(StrangerFiles, HtmlSharedNoteIsText)
{
    importFixture("gedcom7/html-shared-note.ged");
    const QString notes = scalar(QStringLiteral("SELECT NOTES FROM PERS")).toString();
    EXPECT_TRUE(notes.contains(QStringLiteral("The family came from Haarlem in 1848."))) << notes.toStdString();
    EXPECT_FALSE(notes.contains(QLatin1Char('<'))) << notes.toStdString();
    const QStringList seven = exported(QStringLiteral("seven.ged"), true);
    EXPECT_EQ(seven.filter(QStringLiteral("<b>Haarlem</b>")).size(), 1) << seven.join(QLatin1Char('\n')).toStdString();
}

// Nothing the file did not give: no count of no children, no empty name,
// no unknown sex; a person's first sex wins over a second line, which stays
// the file's own; the header's language in English as 5.5.1 names it; dates
// in Ukrainian words read as dates.
TEST_F(StrangerFiles, InventsNothing)
{
    gedcom::ImportOptions russian = options(QString(), QStringLiteral("Rodovik"), 1);
    ASSERT_TRUE(import(readAll(fixture("gedcom/rodovid-ukrainian.ged")), &russian, QStringLiteral("Rodovik")).ok);
    EXPECT_EQ(rows(QString::fromUtf8("SELECT D.TYPE_D1, D.D1, D.M1, D.Y1 FROM PERS_EVEN AS E JOIN DATES AS D ON D.DATE_ID = E.DATE_ID "
                                     "JOIN PERS AS P ON P.PERS_ID = E.PERS_ID WHERE P.GIVN = 'Тарас' AND E.EVEN_TYPE_ID IN (67, 69) ORDER BY E.EVEN_TYPE_ID"))
                  .join(QLatin1Char(' ')),
              QStringLiteral("1|10|3|1861 2|-1|-1|1920"));

    exchange::ExportOptions o;
    o.target = dir->file(QStringLiteral("out.ged"));
    o.version = QStringLiteral("1.16.0.0");
    o.languageName = QString::fromUtf8("Русский");
    ASSERT_TRUE(exchange::ExportGedcom(target, o));
    const QStringList out = gedcomFileLines(o.target);
    EXPECT_EQ(recordLines(out, QStringLiteral("^0 HEAD$")).filter(QStringLiteral("1 LANG ")), QStringList{QStringLiteral("1 LANG Russian")});
    EXPECT_EQ(out.filter(QStringLiteral("1 NCHI")), QStringList());
    EXPECT_EQ(recordLines(out, QStringLiteral("^0 @I\\d+@ INDI$")).filter(QRegularExpression(QStringLiteral("^1 (NAME|SEX)"))),
              (QStringList{QString::fromUtf8("1 NAME Тарас /Шевчук/"), QStringLiteral("1 SEX M"),
                           QString::fromUtf8("1 NAME Ганна /Шевчук/"), QStringLiteral("1 SEX F"),
                           QString::fromUtf8("1 NAME Остап /Шевчук/"), QStringLiteral("1 SEX U"),
                           QString::fromUtf8("1 NAME Петро /Шевчук/"), QStringLiteral("1 SEX M"), QStringLiteral("1 SEX U")}))
        << out.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("2 DATE 10 MAR 1861")));
    EXPECT_TRUE(out.contains(QStringLiteral("2 DATE ABT 1920")));
}

// Every note of a citation stays at it, in its order, in 5.5.1 and in
// 7.0, its continuation lines joined as either way of cutting them means;
// the project's citation shows the first.
TEST_F(StrangerFiles, EveryNoteOfACitationStays)
{
    importFixture("gedcom/citations-several-notes.ged");
    EXPECT_EQ(scalar(QStringLiteral("SELECT NOTES FROM PERS_EVEN_SOUR")).toString(),
              QStringLiteral("The clerk wrote the father's name as Vosch; every later record of the family spells it Vos."));
    const QStringList notes = {QStringLiteral("3 NOTE The clerk wrote the father's name as Vosch; every later record of the family spells it Vos."),
                               QStringLiteral("3 NOTE Witnesses: Jan Kuiper, a carpenter, and Evert Mulder, a baker, both of Zwolle."),
                               QStringLiteral("3 NOTE Seen on microfilm 1,234,567."),
                               QStringLiteral("2 NOTE Marriage record of his parents, 1849."),
                               QStringLiteral("2 NOTE The bride signed with a mark.")};
    for (const bool seven : {false, true}) {
        SCOPED_TRACE(seven ? "7.0" : "5.5.1");
        const QStringList out = exported(QStringLiteral("notes.ged"), seven);
        // Each note's text joined again from its continuation lines.
        QStringList texts;
        for (const QString& l : out) {
            static const QRegularExpression note(QStringLiteral("^\\d+ NOTE .*$")), conc(QStringLiteral("^\\d+ CONC (.*)$"));
            if (note.match(l).hasMatch())
                texts << l;
            else if (const auto c = conc.match(l); c.hasMatch() && !texts.isEmpty())
                texts.back() += c.captured(1);
        }
        EXPECT_EQ(texts, notes) << out.join(QLatin1Char('\n')).toStdString();
    }
}

// Pictures at web addresses leave at exactly those addresses; a format
// written as a media type leaves as 5.5.1's word and 7.0's right type.
TEST_F(StrangerFiles, WebAddressesAndMediaTypesLeaveValid)
{
    for (const char* file : {"gedcom/webshots-media.ged", "gedcom7/media-types-urls.ged"}) {
        SCOPED_TRACE(file);
        importFixture(file);
        const QStringList five = gedcomFileLines(exportFile(QStringLiteral("five.ged"), true));
        const QStringList seven = gedcomFileLines(exportFile(QStringLiteral("seven.ged"), true, true));
        for (const QStringList& out : {five, seven}) {
            EXPECT_TRUE(out.contains(QStringLiteral("1 FILE https://images.example.org/view.php?with=args&id=7#frag")))
                << out.join(QLatin1Char('\n')).toStdString();
            EXPECT_TRUE(out.contains(QStringLiteral("1 FILE https://images.example.org/scans/Lee%20family%20bible.pdf")));
        }
        EXPECT_EQ(five.filter(QRegularExpression(QStringLiteral("^2 FORM "))).filter(QStringLiteral("/")), QStringList());
        EXPECT_TRUE(five.contains(QStringLiteral("2 FORM jpg"))) << five.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(seven.contains(QStringLiteral("2 FORM image/jpeg"))) << seven.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(seven.contains(QStringLiteral("2 FORM application/pdf")));
        EXPECT_EQ(seven.filter(QStringLiteral("application/x-")), QStringList());
    }
}

} // namespace kl::test
