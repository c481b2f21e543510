// The register of all persons, the chronology, the birthdays and the family book.
#include "RegistersFixture.h"

#include "platform/core/Error.h"
#include "support/InterfaceLanguages.h"

#include <QDirIterator>

using namespace kl;
using namespace kl::test;

namespace {

// The helpers here write rows straight into the project tables by SQL, on top of those the fixture
// offers. Each test fills the tables, calls build() with a report code and compares pieces of the
// returned HTML, so the expected strings fix tabs, blanks and \r\n as well as the wording. The
// page's file name is read from path, and the files written beside it from the folder out.
class RegisterReportsTest : public RegistersFixture {
protected:
    // Sets SURN alone, leaving the display name given to person() as it was. The two may differ,
    // as in the escaping test, where the mother's SURN is "Parent" but her display name is markup.
    void surname(int persId, const QString& surn)
    {
        exec(QStringLiteral("UPDATE PERS SET SURN = ? WHERE PERS_ID = ?"), {{{}, surn}, {{}, persId}});
    }
    // Both name columns get the same text, so a report shows that text whichever of the two it
    // reads. Parent and place type are fixed at 1.
    int place(const QString& name)
    {
        exec(QStringLiteral("INSERT INTO PLACE (PARENT_ID, PLACE_TYPE_ID, LONG_NAME, GOOGLE_NAME) VALUES (1, 1, ?, ?)"),
             {{{}, name}, {{}, name}});
        // The id must be read before another insert on this connection, which would replace it.
        return static_cast<int>(conn().lastInsertId());
    }
    // A fact type shown in statistics, of a column type.
    int factType(const QString& name, const QString& type)
    {
        // SHOW_IN_STAT and ACTIVE are 1 and SHOW_IN_TBL is 0, so the type is offered to the
        // statistics and catalogues but not marked for tables. The column type decides how the
        // value of a fact is later read.
        exec(QStringLiteral("INSERT INTO FACT_TYPE (FACT_TYPE_NAME, COLUMN_TYPE, SHOW_IN_TBL, SHOW_IN_STAT, ACTIVE, "
                            "FACT_TYPE_CAT_ID, SORT_NO) VALUES (?, ?, 0, 1, 1, 1, 1)"),
             {{{}, name}, {{}, type}});
        return static_cast<int>(conn().lastInsertId());
    }
    // The value goes into one of two columns, by the column type of the fact type. URL text goes
    // into text; the id of a date or a place, or 1 and 0 for a BOOL, goes into number. The column
    // left out is stored as NULL.
    void fact(int persId, int type, QVariant text, QVariant number = {})
    {
        exec(QStringLiteral("INSERT INTO PERS_FACT (PERS_ID, FACT_TYPE_ID, VALUE_TEXT, VALUE_NUMBER) VALUES (?, ?, ?, ?)"),
             {{{}, persId}, {{}, type}, {{}, text}, {{}, number}});
    }
    // Gives bare names of files, without folders. A folder that does not exist gives an empty list
    // too.
    QStringList filesIn(const QString& folder) const
    {
        return QDir(folder).entryList(QDir::Files);
    }
};

} // namespace

// --- register of all persons ---

TEST_F(RegisterReportsTest, RegisterOfAnEmptyProject)
{
    const QString text = build(QStringLiteral("PERS3"));
    // One unbroken string from the heading to the closing tags proves that nothing stands between
    // them when there are no persons. The date is the fixture's fixed time, 15.06.2025 10:00:00,
    // on which the ages and file names in these tests also rest.
    EXPECT_TRUE(text.contains(QStringLiteral("<h1 align=\"center\">Table of family members</h1>\r\n<br>\r\n<hr />\r\n"
                                             "<p>Number of persons:  0, Date of report: 15.06.2025 10:00:00</p>\r\n"
                                             "</body></html>\r\n")));
}

TEST_F(RegisterReportsTest, RegisterNamesParentsPartnersAndChildren)
{
    const int ivan = person(QStringLiteral("Ivan"));
    const int anna = person(QStringLiteral("Anna"), QStringLiteral("F"));
    const int olga = person(QStringLiteral("Olga"), QStringLiteral("F"));
    const int twin = person(QStringLiteral("Twin"));
    const int neutral = person(QStringLiteral("Neutral twin"), QStringLiteral("N"));
    const int taken = person(QStringLiteral("Taken"), QStringLiteral("F"));
    const int fam = family(ivan, anna, {twin, neutral});
    // Both children of the family get the same TWINS_ID, so the lines below show that the twins
    // word depends on sex too: the son is "Son-Twins", while the child of sex "N" stays plain
    // "Child".
    exec(QStringLiteral("UPDATE CHILD SET TWINS_ID = 3 WHERE FAM_ID = ?"), {{{}, fam}});
    // The last argument, 2, makes the child adoptive. That changes the wording at both ends: in
    // the child's line under the parents and in the parent lines of the child's own block.
    addChild(addFamily(ivan, olga), taken, 2);
    // PERS2_ID holds the wife, so only the family with Olga is marked. She becomes "Ex-wife" while
    // Anna stays "Wife".
    exec(QStringLiteral("UPDATE FAM SET IS_RAZVOD = 1 WHERE PERS2_ID = ?"), {{{}, olga}});
    // The picture is 30 wide and 40 high. Shown at height 120 it gets the width 120 * 30 / 40 =
    // 90, which the img tag below must carry.
    const QByteArray photo = jpeg(30, 40);
    setPhoto(anna, photo);

    const QString text = build(QStringLiteral("PERS3"));
    // The file name is the report code followed by the date as yymmdd and the time as hhmmss, here
    // 250615-100000.
    EXPECT_TRUE(path.endsWith(QStringLiteral("/PERS3250615-100000.html")));
    // By display name: Anna, Ivan, Neutral twin, Olga, Taken, Twin.
    EXPECT_LT(text.indexOf(QStringLiteral("<p><b>Anna</b></p>")), text.indexOf(QStringLiteral("<p><b>Ivan</b></p>")));
    EXPECT_LT(text.indexOf(QStringLiteral("<p><b>Taken</b></p>")), text.indexOf(QStringLiteral("<p><b>Twin</b></p>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<p>Wife: Anna</p>\r\n"
                                             "<p>&nbsp;&nbsp;&nbsp;&nbsp;Son-Twins: Twin</p>\r\n"
                                             "<p>&nbsp;&nbsp;&nbsp;&nbsp;Child: Neutral twin</p>\r\n"
                                             "<p>Ex-wife: Olga</p>\r\n"
                                             "<p>&nbsp;&nbsp;&nbsp;&nbsp;Daughter (Adoptive): Taken</p>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<p>Father (adoptive): Ivan</p>\r\n<p>Mother (Adoptive): Olga</p>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<p>Father: Ivan</p>\r\n<p>Mother: Anna</p>")));
    // Sex "N" lists no families.
    const QString neutralBlock = text.mid(text.indexOf(QStringLiteral("<p><b>Neutral twin</b></p>")));
    // The block is cut at its first <br>, so later persons do not count. The lines for children
    // are indented with &nbsp;, so a block without any lists no children.
    EXPECT_FALSE(neutralBlock.left(neutralBlock.indexOf(QStringLiteral("<br>"))).contains(QStringLiteral("&nbsp;")));
    // The photo is written as stored.
    const QString name = QStringLiteral("PERS_7_%1.jpg").arg(anna);
    EXPECT_TRUE(text.contains(QStringLiteral("\t\t\t<img height=\"120\" width=\"90\" src='%1' border=\"0\" "
                                             "alt=\"Photo Anna\" vspace=\"0\" hspace=\"20\">")
                                  .arg(name)));
    // The bytes must match exactly: the scaling to 90 by 120 is left to the attributes of the img
    // tag, and the file is not encoded again.
    EXPECT_EQ(fileBytes(out + name), photo);
    EXPECT_TRUE(text.contains(QStringLiteral("<p>Number of persons:  6, ")));
}

TEST_F(RegisterReportsTest, CancelledRegisterLeavesNoFileAndTheNextBuildSucceeds)
{
    // Far more persons than the ten after which the callback cancels, so the build is stopped well
    // before its end.
    for (int i = 0; i < 200; ++i)
        person(QStringLiteral("Person %1").arg(i));
    ctx.progress = std::make_shared<ReportProgress>();
    int reports = 0;
    // The callback runs inside build() and raises the flag itself, which makes the point of the
    // stop the same in each run. It captures the local counter by reference, so it must be
    // detached before the counter goes out of scope.
    ctx.progress->report = [&](int done, int total) {
        ++reports;
        EXPECT_EQ(total, 200);
        if (done >= 10)
            ctx.progress->cancelled = true;
    };
    EXPECT_TRUE(build(QStringLiteral("PERS3")).isEmpty());
    EXPECT_TRUE(path.isEmpty());
    // The whole folder is checked, not just the page, so a half-written file under another name
    // would show up as well. On failure the names found are printed.
    EXPECT_TRUE(filesIn(out).isEmpty()) << qPrintable(filesIn(out).join(u' '));
    // Eleven calls fit a done value running from 0 to 10, with no further report once the flag is
    // up.
    EXPECT_EQ(reports, 11);
    // ctx keeps the same progress object for the next build, so the flag must be lowered first or
    // that build would be stopped as well.
    ctx.progress->cancelled = false;
    ctx.progress->report = nullptr;
    EXPECT_TRUE(build(QStringLiteral("PERS3")).contains(QStringLiteral("Number of persons:  200,")));
}

// --- chronology ---

TEST_F(RegisterReportsTest, ChronologyOfRelativesWithAgesAndBirthPictures)
{
    const int me = person(QStringLiteral("Me"), QStringLiteral("M"), true, date(1990, 3, 1, QStringLiteral("01.03.1990")));
    const int father = person(QStringLiteral("Father"), QStringLiteral("M"), true, date(1964, 1, 1, QStringLiteral("1964")));
    const int brother = person(QStringLiteral("Brother"), QStringLiteral("M"), true, date(1992, 1, 1, QStringLiteral("1992")));
    const int sister = person(QStringLiteral("Sister"), QStringLiteral("F"), true, date(1994, 1, 1, QStringLiteral("1994")));
    // The null QVariant stands for a family without a mother.
    family(father, QVariant(), {me, brother, sister});
    // The rows of the chronology come from events, so each birth is entered as event 67 besides
    // the birth date on the person. These four and the event of 2010 make up the five counted at
    // the end of the page.
    event(me, 67, date(1990, 3, 1, QStringLiteral("01.03.1990")));
    event(father, 67, date(1964, 1, 1, QStringLiteral("1964")));
    event(brother, 67, date(1992, 1, 1, QStringLiteral("1992")));
    event(sister, 67, date(1994, 1, 1, QStringLiteral("1994")));
    const int blank = event(me, 74, date(2010, 5, 5, QStringLiteral("2010")));
    exec(QStringLiteral("UPDATE PERS_EVEN SET PLACE_ID = ? WHERE PERS_EVEN_ID = ?"), {{{}, place(QStringLiteral("   "))}, {{}, blank}});
    setPhoto(brother, jpeg(300, 400));
    // With the brother's picture this covers both shapes; the longer side becomes 60. 300 by 400
    // gives 45 by 60, and 240 by 21 gives a height of 60 * 21 / 240 = 5.25, written as 5.
    setPhoto(sister, jpeg(240, 21));

    const QString text = build(QStringLiteral("PERS_CHRONO"), me);
    EXPECT_TRUE(path.endsWith(QStringLiteral("/PERS_CHRONO250615-100000.html")));
    EXPECT_TRUE(text.contains(QStringLiteral("<h1 align=\"center\">Chronology for Me</h1>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<tr><th>Date</th><th>Age</th><th colspan=2>Event</th></tr>")));
    // The father, 61, without a photo: the old man's silhouette.
    EXPECT_TRUE(text.contains(QStringLiteral("src='PERS_GM.png' border=\"0\" alt=\"Photo Father\"")));
    // The page names the silhouette by a relative path, so the picture must also be written next
    // to it, with the bytes of the built-in one.
    EXPECT_EQ(fileBytes(out + QStringLiteral("PERS_GM.png")), ctx.picture(BuiltInPicture::GrandMen));
    EXPECT_TRUE(text.contains(QStringLiteral("<img height=\"60\" width=\"45\" src='PERS_7_%1.jpg'").arg(brother)));
    EXPECT_TRUE(text.contains(QStringLiteral("<img height=\"5\" width=\"60\" src='PERS_7_%1.jpg'").arg(sister)));
    // The own birth has an empty age cell; a brother's birth the age at it.
    EXPECT_TRUE(text.contains(QStringLiteral("<tr>\r\n  <td class=\"st2\">01.03.1990</td>\r\n  <td class=\"st2\"></td>")));
    // Full years are counted: from 01.03.1990 to 01.01.1992 the second birthday has not come yet,
    // so the age is 1 and not 2. The cell shows the date's own text "1992", though the age comes
    // from the full date.
    EXPECT_TRUE(text.contains(QStringLiteral("<tr>\r\n  <td class=\"st2\">1992</td>\r\n  <td class=\"st2\">1 year</td>")));
    // A blank place gives no "in " and no double blank.
    const qsizetype at = text.indexOf(QStringLiteral("<td class=\"st2\">2010</td>"));
    // Stops the test if the row is missing, since the checks below cut the row out from this
    // position. They would say nothing about the right row otherwise.
    ASSERT_GT(at, 0);
    const QString row = text.mid(at, text.indexOf(QStringLiteral("</tr>"), at) - at);
    EXPECT_FALSE(row.contains(QStringLiteral("</b> in")));
    EXPECT_FALSE(row.contains(QStringLiteral("  <b>")));
    EXPECT_TRUE(row.contains(QStringLiteral("<td class=\"st2\">20 years</td>")));
    // This report gives the time without seconds, unlike the register of all persons.
    EXPECT_TRUE(text.contains(QStringLiteral("<p>Number of events: 5, Date of report: 15.06.2025 10:00</p>")));

    // Nothing dated: an empty table and no events.
    const int lone = person(QStringLiteral("Lone"));
    const QString empty = build(QStringLiteral("PERS_CHRONO"), lone);
    EXPECT_TRUE(empty.contains(QStringLiteral("colspan=2>Event</th></tr>\r\n</table>\r\n<hr />\r\n<p>Number of events: 0,")));
}

// A man who is not living and has no death date is not aged past his
// burial, and without one past the longest life, at his relatives' events.
TEST_F(RegisterReportsTest, ChronologyOfAManWithoutADeathDateEnds)
{
    struct Case {
        const char* what;
        // The burial year is also the switch: at 0 no burial event is entered.
        int burialYear; // 0: none
        // An empty string means an empty age cell, not a missing row. The event itself must still
        // be listed.
        const char* ageAt1860;
        const char* ageAtSonsDeath; // 1911
    };
    // At 1860 the man would be 60 and at his son's death 111. With no burial known 60 is shown and
    // 111 is not, so the limit for the longest life lies between them. A burial in 1850 already
    // empties the cell for 1860; one in 1870 leaves it and empties the one for 1911.
    const Case cases[] = {{"nothing known of his end", 0, "60 years", ""}, {"buried in 1850", 1850, "", ""},
                          {"buried in 1870", 1870, "60 years", ""}};
    for (const Case& k : cases) {
        // The living flag is off and no death event is entered, which is the state under test.
        // Each pass adds a new pair without removing the earlier ones; they are not related, so
        // they do not enter this man's chronology.
        const int man = person(QStringLiteral("Man"), QStringLiteral("M"), false, date(1800, 1, 1, QStringLiteral("1800")));
        const int son = person(QStringLiteral("Son"), QStringLiteral("M"), false, date(1830, 1, 1, QStringLiteral("1830")));
        family(man, QVariant(), {son});
        event(man, 67, date(1800, 1, 1, QStringLiteral("1800")));
        event(son, 67, date(1830, 1, 1, QStringLiteral("1830")));
        event(man, 74, date(1860, 1, 1, QStringLiteral("1860")));
        event(son, 69, date(1911, 1, 1, QStringLiteral("1911")));
        if (k.burialYear)
            event(man, 58, date(k.burialYear, 1, 1, QString::number(k.burialYear)));
        const QString text = build(QStringLiteral("PERS_CHRONO"), man);
        // The son's birth comes before each of the possible ends, so the age of 30 must stand in
        // all three cases. This shows that the limit does not empty more than it should.
        EXPECT_TRUE(text.contains(QStringLiteral("<td class=\"st2\">1830</td>\r\n  <td class=\"st2\">30 years</td>"))) << k.what;
        EXPECT_TRUE(text.contains(QStringLiteral("<td class=\"st2\">1860</td>\r\n  <td class=\"st2\">%1</td>")
                                      .arg(QString::fromUtf8(k.ageAt1860))))
            << k.what;
        EXPECT_TRUE(text.contains(QStringLiteral("<td class=\"st2\">1911</td>\r\n  <td class=\"st2\">%1</td>")
                                      .arg(QString::fromUtf8(k.ageAtSonsDeath))))
            << k.what << qPrintable(text);
        // The card's events end the same way.
        const QString cardText = card(QStringLiteral("EVEN_1"), man);
        // The first character tells whether an age is expected: an empty string starts with the
        // terminating zero, so the card must then not show 60 years.
        EXPECT_EQ(cardText.contains(QStringLiteral("align=\"center\">60 years</i></td>")), *k.ageAt1860 != 0) << k.what;
    }
}

// --- words of the report's language ---

// The few words the reports write around data follow the interface language;
// the Russian lines stay exactly as they always were.
TEST_F(RegisterReportsTest, WordsAroundDataFollowTheLanguage)
{
    // Born exactly 50 years before the fixed day, so this one person serves both the anniversary
    // title and the "Age: 50" in the register.
    const int me = person(QStringLiteral("Me"), QStringLiteral("M"), true, date(1975, 6, 15, QStringLiteral("15.06.1975")));
    const int wife = person(QStringLiteral("Wife"), QStringLiteral("F"), true, date(1980, 3, 12, QStringLiteral("12.03.1980")));
    person(QStringLiteral("Gone"), QStringLiteral("M"), false, date(1900, 7, 1, QStringLiteral("01.07.1900")));
    const int fam = family(me, wife);
    // The wife is passed as the second person of the event, which is what makes the chronology
    // join the two names with the word for "and".
    const int wedding = event(me, 74, date(2000, 5, 5, QStringLiteral("05.05.2000")), {}, wife);
    const int tula = place(QStringLiteral("Tula"));
    exec(QStringLiteral("UPDATE PERS_EVEN SET PLACE_ID = ? WHERE PERS_EVEN_ID = ?"), {{{}, tula}, {{}, wedding}});
    exec(QStringLiteral("INSERT INTO DYNASTY (DYNASTY_NAME) VALUES ('Rurik')"));
    exec(QStringLiteral("UPDATE PERS SET DYNASTY_ID = ? WHERE PERS_ID = ?"), {{{}, conn().lastInsertId()}, {{}, me}});
    // Schooling left unfinished, on the schooling tab.
    exec(QStringLiteral("INSERT INTO TAB_EVEN_TYPE (TAB_ID, EVEN_TYPE_ID, SORT_NO) VALUES (2, 46, 0)"));
    const int school = event(me, 46, date(1992, 9, 1, QStringLiteral("1992")));
    // The value is the text 'False', not a number, and must come out as the words for an
    // unfinished schooling.
    exec(QStringLiteral("INSERT INTO PERS_EVEN_VALUE (PERS_EVEN_ID, EVEN_TYPE_FIELD_ID, VALUE_TEXT) VALUES (?, 217, 'False')"),
         {{{}, school}});
    // A citation of a source of no known kind, with a page and no text.
    exec(QStringLiteral("INSERT INTO PERS_EVEN_SOUR (PERS_EVEN_ID, SOUR_ID, PAGE) VALUES (?, ?, 'p.5')"),
         {{{}, wedding}, {{}, source(QStringLiteral("Letters"), QVariant())}});
    // An earlier name of the place, of unknown dates.
    exec(QStringLiteral("INSERT INTO PLACE_NAME (PLACE_ID, SHORT_NAME, LONG_NAME) VALUES (?, '', 'Old Tula')"), {{{}, tula}});

    struct Case {
        // The others are Windows language ids: 1049 is Russian and 1058 is Ukrainian.
        int locale; // 0: the built-in English texts
        const char* ageHeader;
        const char* together; // "<b>Me</b> <and> <b>Wife</b> <in> Tula"
        const char* wouldHaveTurned;
        const char* anniversary;
        const char* wifeInTheCard;
        const char* wifeInTheFamilyCard;
        const char* familyLine; // in the register's life line
        const char* notGraduated;
        const char* pageOnly;
        const char* placePeriod;
    };
    // Names, dates and numbers are the same in each case and only the words around them change. A
    // failure thus points at a text of that language and not at the data.
    const Case cases[] = {
        {0, "<th>Age</th>", "<b>Me</b> and <b>Wife</b> in Tula", "125<br>(would have turned)</td>", "title=\"Anniversary\">",
         "<em>Wife (b. 12.03.1980)</em>", "<b>Wife</b><br> (b. 12.03.1980)</td>", ", Age: 50, Family line: Rurik</p>",
         "<i>Did not graduate</i>", "Page/position: p.5", "<p><strong>From - to -</strong>: <em>Old Tula</em></p>"},
        {1049, "<th>Возраст</th>", "<b>Me</b> и <b>Wife</b> в Tula", "125<br>(исполнилось бы)</td>", "title=\"Юбилей\">",
         "<em>Wife (д.р 12.03.1980)</em>", "<b>Wife</b><br> (д.р 12.03.1980)</td>", ", Возраст: 50, Род: Rurik</p>",
         "<i>Не закончил(а)</i>", "Страница/позиция: p.5", "<p><strong>C - по -</strong>: <em>Old Tula</em></p>"},
        {1058, "<th>Вік</th>", "<b>Me</b> і <b>Wife</b> в Tula", "125<br>(виповнилося б)</td>", "title=\"Ювілей\">",
         "<em>Wife (д.н. 12.03.1980)</em>", "<b>Wife</b><br> (д.н. 12.03.1980)</td>", ", Вік: 50, Рід: Rurik</p>",
         "<i>Не закінчив(ла)</i>", "Сторінка/позиція: p.5", "<p><strong>З - по -</strong>: <em>Old Tula</em></p>"},
    };
    ShippedLanguages shipped;
    // An assertion that ends the test, since the cases below mean nothing unless the language
    // texts were read.
    ASSERT_TRUE(shipped.loaded());
    // Needed for "Gone", who is not living: without it the birthday list leaves him out and there
    // is no "would have turned" line to check.
    ctx.BirthdayShowAll = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        // The language must be set before the builds, as the words are chosen while a report is
        // being written.
        shipped.use(c.locale);
        const QString chrono = build(QStringLiteral("PERS_CHRONO"), me);
        EXPECT_TRUE(chrono.contains(QString::fromUtf8(c.ageHeader)));
        EXPECT_TRUE(chrono.contains(QString::fromUtf8(c.together))) << qPrintable(chrono);
        const QString birthdays = build(QStringLiteral("PERS_BIRTHDAY"));
        EXPECT_TRUE(birthdays.contains(QString::fromUtf8(c.wouldHaveTurned)));
        EXPECT_TRUE(birthdays.contains(QString::fromUtf8(c.anniversary)));
        EXPECT_TRUE(build(QStringLiteral("PERS"), me, QStringLiteral("M"), QStringLiteral("FAM_2"))
                        .contains(QString::fromUtf8(c.wifeInTheCard)));
        EXPECT_TRUE(build(QStringLiteral("FAM"), fam, QStringLiteral("M"), QStringLiteral("HEAD_1"))
                        .contains(QString::fromUtf8(c.wifeInTheFamilyCard)));
        EXPECT_TRUE(build(QStringLiteral("PERS3")).contains(QString::fromUtf8(c.familyLine)));
        // The fourth argument names the parts of the card, separated by a semicolon. One build
        // with both parts serves the check of the schooling and that of the citation.
        const QString events = build(QStringLiteral("PERS"), me, QStringLiteral("M"), QStringLiteral("SOUR_1;EVEN_2"));
        EXPECT_TRUE(events.contains(QString::fromUtf8(c.notGraduated))) << qPrintable(events);
        EXPECT_TRUE(events.contains(QString::fromUtf8(c.pageOnly)));
        EXPECT_TRUE(build(QStringLiteral("PLACE"), tula, QString(), QStringLiteral("NAME_2"))
                        .contains(QString::fromUtf8(c.placePeriod)));
    }
}

// --- birthdays ---

TEST_F(RegisterReportsTest, BirthdaysFromTodayThroughTheYear)
{
    const int today = person(QStringLiteral("Jubilee"), QStringLiteral("M"), true, date(1975, 6, 15, QStringLiteral("15.06.1975")));
    person(QStringLiteral("Yesterday"), QStringLiteral("F"), true, date(1985, 6, 14, QStringLiteral("14.06.1985")));
    person(QStringLiteral("Forty"), QStringLiteral("M"), true, date(1985, 6, 20, QStringLiteral("20.06.1985")));
    person(QStringLiteral("Gone"), QStringLiteral("M"), false, date(1900, 7, 1, QStringLiteral("01.07.1900")));
    // A day of -1 means that only the month and year are known. Such a date has no birthday to
    // count to and must not be listed.
    person(QStringLiteral("No day"), QStringLiteral("M"), true, addDate(1980, 7, -1));
    // A range from 02.07.1980 to 02.07.1981 has no single year of birth to count the age from, so
    // this person must not be listed either, although the day and month agree.
    person(QStringLiteral("Range"), QStringLiteral("M"), true, addDate(1980, 7, 2, 2, 1981, 7, 2));
    Q_UNUSED(today);

    ctx.BirthdayShowAll = false;
    QString text = build(QStringLiteral("PERS_BIRTHDAY"));
    EXPECT_TRUE(path.endsWith(QStringLiteral("/FAM250615-100000.html")));
    // The string runs from the header row into row 1, so it also proves that today's birthday
    // comes first. The last cell is empty because no time is left, and 50 years bring the colour
    // and the picture.
    EXPECT_TRUE(text.contains(QStringLiteral("<tr><th>№</th><th>Date of Birth</th><th>Person Name</th><th>Age</th>"
                                             "<th>Left</th></tr>\r\n<tr>\r\n    <td class=\"st2\" align=\"center\">1</td>\r\n"
                                             "    <td class=\"st2\" align=\"center\">15.06.1975</td>\r\n"
                                             "    <td class=\"st2\">Jubilee</td>\r\n"
                                             "    <td class=\"st2\" align=\"center\" bgcolor=\"#fbe5d5\">50<br><img "
                                             "src=\"birthday-32.png\" height=\"32\" width=\"32\" border=\"0\" alt=\"\" "
                                             "title=\"Anniversary\"></td>\r\n    <td class=\"st2\"></td>")));
    EXPECT_TRUE(QFile::exists(out + QStringLiteral("birthday-32.png")));
    // The age cell is plain: 40 is a round number but does not count as an anniversary here.
    EXPECT_TRUE(text.contains(QStringLiteral("<td class=\"st2\">Forty</td>\r\n    <td class=\"st2\" align=\"center\">40</td>")));
    // The birthday was the day before, so the next one is 14.06.2026 and the age is 41. Of the
    // time left, 29 days run to 14.07.2025 and 11 months from there. The closing table tag shows
    // that this row is the last.
    EXPECT_TRUE(text.contains(QStringLiteral("<td class=\"st2\">Yesterday</td>\r\n    <td class=\"st2\" align=\"center\">41"
                                             "</td>\r\n    <td class=\"st2\">11 months 29 days</td>\r\n</tr>\r\n</table>")));
    EXPECT_FALSE(text.contains(QStringLiteral("Gone")));
    EXPECT_FALSE(text.contains(QStringLiteral("No day")));
    EXPECT_FALSE(text.contains(QStringLiteral("Range")));

    ctx.BirthdayShowAll = true;
    text = build(QStringLiteral("PERS_BIRTHDAY"));
    // The age is the one reached at the coming birthday, 01.07.2025, counted from 1900 although
    // the person is not living.
    EXPECT_TRUE(text.contains(QStringLiteral("<td class=\"st2\">Gone</td>\r\n    <td class=\"st2\" align=\"center\">"
                                             "125<br>(would have turned)</td>")));
}

TEST_F(RegisterReportsTest, BirthdayOnTheTwentyNinthOfFebruary)
{
    person(QStringLiteral("Leap"), QStringLiteral("M"), true, date(2004, 2, 29, QStringLiteral("29.02.2004")));
    person(QStringLiteral("Other"), QStringLiteral("M"), true, date(2001, 1, 10, QStringLiteral("10.01.2001")));
    // 2025 has no 29 February, so the birthday falls on the 28th: the row comes first, with 21
    // years and nothing left.
    setDateClock(QDateTime(QDate(2025, 2, 28), QTime(9, 0)));
    QString text = build(QStringLiteral("PERS_BIRTHDAY"));
    EXPECT_TRUE(text.contains(QStringLiteral("align=\"center\">1</td>\r\n    <td class=\"st2\" align=\"center\">29.02.2004"
                                             "</td>\r\n    <td class=\"st2\">Leap</td>\r\n    <td class=\"st2\" align=\"center\">"
                                             "21</td>\r\n    <td class=\"st2\"></td>")));
    setDateClock(QDateTime(QDate(2025, 3, 1), QTime(9, 0)));
    text = build(QStringLiteral("PERS_BIRTHDAY"));
    // One day later the birthday has passed. The next is 28.02.2026, with 22 years, and it comes
    // after the one of 10.01.2026, so the row moves to the end of the table.
    EXPECT_TRUE(text.contains(QStringLiteral("<td class=\"st2\">Leap</td>\r\n    <td class=\"st2\" align=\"center\">22</td>"
                                             "\r\n    <td class=\"st2\">11 months 27 days</td>\r\n</tr>\r\n</table>")));

    // No rows: the header row alone.
    exec(QStringLiteral("DELETE FROM PERS"));
    text = build(QStringLiteral("PERS_BIRTHDAY"));
    EXPECT_TRUE(text.contains(QStringLiteral("<th>Left</th></tr>\r\n</table>\r\n</body></html>")));
}

// --- family book ---

TEST_F(RegisterReportsTest, FamilyBookOfAnEmptyProject)
{
    const QString text = build(QStringLiteral("PERS_BOOK"));
    EXPECT_TRUE(path.endsWith(QStringLiteral("/FAMBOOK_250615-100000.html")));
    EXPECT_TRUE(text.contains(QStringLiteral("ul { list-style-type: none; }\r\n.stSel { border: solid windowtext 1pt;  "
                                             "background-color: #e6e6e6; }\r\n</style>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<H1 ALIGN=\"CENTER\">Family book</H1>\r\n<br>\r\n<H3 ALIGN=\"LEFT\">")));
    // Without fact types the contents end at 2.4. A type shown in statistics adds an entry from
    // 2.5 on, as the next test checks.
    EXPECT_TRUE(text.contains(QStringLiteral("\t\t\t<li>2.4 <a href=\"#CATALOG_400\">Places of death</a></li>\r\n\t\t</ul>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<a name=\"INDI\">1. Personal records</a></H3>\r\n"
                                             "<table class=\"st1\" border=\"0\" width=\"100%\">\r\n</table>")));
    // The five empty tables are the personal records and the catalogues 2.1 to 2.4. An empty
    // project keeps the tables instead of dropping the sections.
    EXPECT_EQ(count(text, QStringLiteral("width=\"100%\">\r\n</table>")), 5);
}

TEST_F(RegisterReportsTest, FamilyBookGroupsLettersAndCatalogues)
{
    const int a1 = person(QStringLiteral("аксаков"));
    const int a2 = person(QStringLiteral("Андреев"));
    const int hooft = person(QStringLiteral("'t Hooft"));
    const int dad = person(QStringLiteral("Dad")), mum = person(QStringLiteral("Mum"), QStringLiteral("F"));
    const int other = person(QStringLiteral("Other dad"));
    // A small first letter on purpose: together with "Андреев" it must form one group under the
    // capital "А", which the rowspan of 2 below confirms.
    surname(a1, QStringLiteral("аксаков"));
    surname(a2, QStringLiteral("Андреев"));
    surname(hooft, QStringLiteral("'t Hooft"));
    // The order of the two calls matters. The child is in both families, and the book takes the
    // parents from the one with the lower id, so "Dad" must be entered before "Other dad".
    family(dad, mum, {a1});
    family(other, QVariant(), {a1});
    // Not living and without a death date, which gives the "?" at the end of the life span.
    exec(QStringLiteral("UPDATE PERS SET BIRTH_DATE_ID = ?, IS_LIFE = 0 WHERE PERS_ID = ?"),
         {{{}, date(1900, 5, 12, QStringLiteral("12.05.1900"))}, {{}, a1}});
    const int born = factType(QStringLiteral("Baptised"), QStringLiteral("DATE"));
    const int where = factType(QStringLiteral("Lived"), QStringLiteral("PLACE"));
    const int soldier = factType(QStringLiteral("Soldier"), QStringLiteral("BOOL"));
    // A DATE fact holds the id of the date row, a PLACE fact the id of the place and a BOOL fact 1
    // or 0. The headings checked below show that these numbers are turned back into words.
    fact(a1, born, QVariant(), date(1900, 5, 12, QStringLiteral("12.05.1900")));
    fact(a2, where, QVariant(), place(QStringLiteral("Tula")));
    fact(a1, soldier, QVariant(), 1);
    fact(a2, soldier, QVariant(), 0);

    const QString text = build(QStringLiteral("PERS_BOOK"));
    EXPECT_TRUE(text.contains(QStringLiteral("    <td class=\"stSel\" colspan=2><b>А</b></td>\r\n  </tr>\r\n  <tr>\r\n"
                                             "<td class=\"st2\" rowspan=2>&nbsp;</td>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<b>&#39;</b>"))); // "'t Hooft" makes its own letter
    // Parents and life span from the lowest family.
    EXPECT_TRUE(text.contains(QStringLiteral("   <td colspan=2 width=100%><a name=\"PERS_%1\"><b>аксаков (12.05.1900 - ?)"
                                             "</b></a></td>")
                                  .arg(a1)));
    EXPECT_TRUE(text.contains(QStringLiteral("  <td width=20%>Father:</td>\r\n  <td><a href=\"#PERS_%1\">Dad</a></td>").arg(dad)));
    // Looks for a link to him as a parent. The heading of his own record closes </b> before </a>,
    // so it does not match.
    EXPECT_FALSE(text.contains(QStringLiteral("Other dad</a>")));
    // Catalogue headings read what the numbers stand for.
    for (const char* heading : {"<b>12.05.1900</b>", "<b>Tula</b>", "<b>Yes</b>", "<b>No</b>"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(heading))) << heading;
    EXPECT_TRUE(text.contains(QStringLiteral("<tr><td width=\"20%\">Baptised:</td><td>12.05.1900</td></tr>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<tr><td width=\"20%\">Soldier:</td><td>Yes</td></tr>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<li>2.5 <a href=\"#CATALOG_%1\">Baptised</a></li>").arg(born)));
}

// --- bad input, in every report ---

TEST_F(RegisterReportsTest, DataIsEscapedInEveryReport)
{
    // Holds angle brackets, both kinds of quotes and an ampersand, so it tests text between tags
    // as well as text inside attributes such as the alt of a photo.
    const QString evil = QStringLiteral("<img src=x onerror=alert(1)> \"O'Brien\" & Co");
    // Living and with a full date of birth, as the birthday list would otherwise leave the person
    // out and have no name to escape.
    const int p = person(evil, QStringLiteral("M"), true, date(1975, 6, 20, QStringLiteral("20.06.1975")));
    exec(QStringLiteral("UPDATE PERS SET SURN = ?, GIVN = ?, NOTES = ? WHERE PERS_ID = ?"),
         {{{}, evil}, {{}, evil}, {{}, QStringLiteral("</p><script>alert(1)</script>")}, {{}, p}});
    const int parent = person(evil, QStringLiteral("F"));
    surname(parent, QStringLiteral("Parent"));
    family(QVariant(), parent, {p});
    event(p, 67, date(1975, 6, 20, QStringLiteral("20.06.1975")));
    const int url = factType(QStringLiteral("Site"), QStringLiteral("URL"));
    fact(p, url, QStringLiteral("javascript:alert(1)"));
    fact(parent, url, QStringLiteral("https://a.example"));
    // A column name that tries to reach SQL writes nothing and changes nothing.
    exec(QStringLiteral("INSERT INTO FACT_TYPE (FACT_TYPE_NAME, COLUMN_TYPE, COLUMN_NAME, SHOW_IN_TBL, SHOW_IN_STAT, ACTIVE) "
                        "VALUES ('Bad', 'TEXT', 'SURN FROM PERS; --', 1, 1, 1)"));
    // The qualifier picks the count of table rows, not the count of a string in a text used for
    // the family book.
    const int persons = DmTestProject::count(QStringLiteral("PERS"));

    for (const char* code : {"PERS1", "PERS2", "PERS3", "PERS_CHRONO", "PERS_BOOK", "PERS_BIRTHDAY", "STAT"}) {
        const QString text = build(QString::fromLatin1(code), p);
        EXPECT_FALSE(text.contains(QStringLiteral("<img src=x"))) << code;
        EXPECT_FALSE(text.contains(QStringLiteral("<script>alert"))) << code;
        // The escaped form must be there too. A report that simply left the name out would pass
        // the checks above without having escaped anything.
        EXPECT_TRUE(text.contains(QStringLiteral("&lt;img src=x onerror=alert(1)&gt;"))) << code;
        EXPECT_FALSE(text.contains(QStringLiteral("href=\"javascript:"))) << code;
    }
    const QString book = build(QStringLiteral("PERS_BOOK"));
    // The value is still shown, but as plain text in its cell; the https address next to it
    // becomes a link. So the scheme decides about the link and no data is dropped.
    EXPECT_TRUE(book.contains(QStringLiteral("<td>javascript:alert(1)</td></tr>")));
    EXPECT_TRUE(book.contains(QStringLiteral("href=\"https://a.example\">https://a.example</a>")));
    // The type is active and marked for statistics, so it is its column name that keeps it out of
    // the report.
    EXPECT_FALSE(build(QStringLiteral("STAT")).contains(QStringLiteral("Bad")));
    EXPECT_EQ(DmTestProject::count(QStringLiteral("PERS")), persons);
}

TEST_F(RegisterReportsTest, APhotoThatIsNoPicture)
{
    const int p = person(QStringLiteral("Broken"));
    family(person(QStringLiteral("Dad")), QVariant(), {p});
    event(p, 67, date(1990, 1, 1, QStringLiteral("1990")));
    const QByteArray junk("not a picture at all");
    setPhoto(p, junk);
    // The chronology measures it: one error naming the person, no half page.
    try {
        build(QStringLiteral("PERS_CHRONO"), p);
        // Reached only if build() returns, which means the unreadable photo was passed over in
        // silence.
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("Broken")));
    }
    // Only names with the report's code are looked for, so the check is about the page itself and
    // not about other files in the folder.
    EXPECT_TRUE(filesIn(out).filter(QStringLiteral("PERS_CHRONO")).isEmpty());
    // The registers show it as stored.
    for (const char* code : {"PERS1", "PERS3"}) {
        // Ending with the closing tags shows that the page was written to its end. The bytes
        // checked next are the unreadable ones, copied without being decoded.
        EXPECT_TRUE(build(QString::fromLatin1(code), p).endsWith(QStringLiteral("</body></html>\r\n"))) << code;
        EXPECT_EQ(fileBytes(out + QStringLiteral("PERS_7_%1.jpg").arg(p)), junk);
    }
}
