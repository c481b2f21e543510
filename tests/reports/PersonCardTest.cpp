// The person card and its sections, each built on a small project.
#include "ReportFixture.h"

#include "platform/core/Error.h"
#include "reports/builders/CardBlocks.h"
#include "reports/builders/ReportFile.h"

using namespace kl;
using namespace kl::test;

namespace {

// Adds the table writes these tests need beyond what the fixture offers. They go straight to the
// database, so each call must come before the card() call whose output is to show it.
class PersonCardTest : public ReportFixture {
protected:
    // Table and key column are spliced into the statement because placeholders can bind values
    // only, so both must be literals of the tests. The default page "p" is what the expected "Page
    // or position: p" texts come from.
    int cite(const char* table, const char* key, int id, int sourId, const QString& page = QStringLiteral("p"))
    {
        return exec(QStringLiteral("INSERT INTO %1 (%2, SOUR_ID, PAGE) VALUES (?, ?, ?)")
                        .arg(QString::fromLatin1(table), QString::fromLatin1(key)),
                    {{{}, id}, {{}, sourId}, {{}, page}});
    }
    void setPhoto(int persId, const QByteArray& bytes)
    {
        exec(QStringLiteral("UPDATE PERS SET IMAGE_FOTO = ? WHERE PERS_ID = ?"), {{{}, bytes}, {{}, persId}});
    }
    // Only the tabs the test names hold event types.
    void tabs(std::initializer_list<std::pair<int, int>> tabAndType)
    {
        // Rows already in the table would put other event types on the tabs, so the table is
        // emptied and then holds just the given pairs.
        exec(QStringLiteral("DELETE FROM TAB_EVEN_TYPE"));
        // A type may appear under more than one tab, as 94 does under 3 and 5. SORT_NO is 0
        // throughout, so it gives no order among the types of a tab.
        for (auto [tab, type] : tabAndType)
            exec(QStringLiteral("INSERT INTO TAB_EVEN_TYPE (TAB_ID, EVEN_TYPE_ID, SORT_NO) VALUES (?, ?, 0)"),
                 {{{}, tab}, {{}, type}});
    }
};

} // namespace

TEST_F(PersonCardTest, EmptySectionListWritesTheFrameAlone)
{
    const int ivan = addPerson(QStringLiteral("Ivan"));
    // The body is compared as a whole, so one stray line or a bare \n in place of \r\n fails here.
    // Most other checks look for fragments only.
    EXPECT_EQ(body(card(QString(), ivan)),
              QStringLiteral("<!-- PersonID = %1 -->\r\n<h1 align=\"center\">Person Card</h1>\r\n"
                             "<h2 align=\"center\">Ivan</h2>\r\n<br>\r\n</body></html>\r\n")
                  .arg(ivan));
    EXPECT_TRUE(path.endsWith(QStringLiteral("/PERS240203-140509.html")));
    EXPECT_TRUE(loaded.empty());
    // No PERS row: an empty name line.
    EXPECT_TRUE(card(QStringLiteral("head_1"), 999).contains(QStringLiteral("<h2 align=\"center\"></h2>\r\n<br>\r\n</body>")));
}

// The event section cites Census first, so Census is 1. The document then cites Parish book, which
// becomes 2, and Census again, which keeps 1. The person's own citation of Census shows 1 once
// more.
TEST_F(PersonCardTest, FootnotesKeepTheirNumbersAcrossSections)
{
    const int ivan = addPerson(QStringLiteral("Ivan"));
    // Parish book is stored before Census but cited after it, so numbering by record order would
    // give other footnotes than numbering by first citation.
    const int s1 = source(QStringLiteral("Parish book")), s2 = source(QStringLiteral("Census"));
    const int ev = event(ivan, 74, date(1900, 1, 1, QStringLiteral("1900")));
    cite("PERS_EVEN_SOUR", "PERS_EVEN_ID", ev, s2);
    const int doc = document(QStringLiteral("Letter"));
    exec(QStringLiteral("INSERT INTO PERS_DOC (PERS_ID, DOC_ID) VALUES (?, ?)"), {{{}, ivan}, {{}, doc}});
    cite("DOC_SOUR", "DOC_ID", doc, s1);
    // The document's citations are stored as Parish book, then Census, and must print in that
    // order, as [2] followed by [1]. Footnotes are thus not sorted by number inside a section.
    cite("DOC_SOUR", "DOC_ID", doc, s2);
    cite("PERS_SOUR", "PERS_ID", ivan, s2);

    const QString all = card(QStringLiteral("EVEN_1;DOCS_2;SOUR_1"), ivan);
    const qsizetype docs = all.indexOf(QStringLiteral("Documents:"));
    EXPECT_EQ(all.indexOf(QStringLiteral("<p><small>[1]. Page or position: p</small></p>")) < docs, true);
    EXPECT_TRUE(all.mid(docs).contains(QStringLiteral("<p><small>[2]. Page or position: p</small></p>\r\n"
                                                      "<p><small>[1]. Page or position: p</small></p>")));
    // The sources section puts its number and text in two table cells, unlike the paragraphs under
    // events and documents, yet draws on the same numbering.
    EXPECT_TRUE(all.contains(QStringLiteral("<tr><td valign=\"top\"><small>[1].</small></td><td valign=\"top\" "
                                            "align=\"left\"><small>Page or position: p</small></td></tr>")));
    // The closing list in first-citation order.
    const qsizetype list = all.indexOf(QStringLiteral("<p><b>Sources:</b></p>"));
    // The searches below start at this position, so the test stops if the closing list is missing.
    ASSERT_GT(list, 0);
    EXPECT_LT(all.indexOf(QStringLiteral(">Census Type: "), list), all.indexOf(QStringLiteral(">Parish book Type: "), list));
    // indexOf gives -1 for a missing text, which would pass the comparison above. This line makes
    // sure that Census really is in the list.
    EXPECT_GT(all.indexOf(QStringLiteral(">Census Type: "), list), list);
    EXPECT_TRUE(all.contains(QStringLiteral("<td valign=\"top\">2.</td>\r\n<td valign=\"top\" align=\"left\">Parish book")));

    // The sources row hidden: no citations, no references, no closing list.
    const QString hidden = card(QStringLiteral("SOUR_0;DOCS_1;DOCS_2"), ivan);
    // The citations are still in the database and the document they belong to is still shown, so
    // their absence comes from SOUR_0 alone.
    EXPECT_FALSE(hidden.contains(QStringLiteral("<small>")));
    EXPECT_FALSE(hidden.contains(QStringLiteral("Sources:")));
    // Shows that the documents were written at all; an empty card would pass the two checks above.
    EXPECT_TRUE(hidden.contains(QStringLiteral("Documents:")));
}

TEST_F(PersonCardTest, HeadPortraitAndLifeSpan)
{
    const int ivan = addPerson(QStringLiteral("Ivan"), QStringLiteral("M"), false);
    const QByteArray photo = jpeg(300, 400);
    setPhoto(ivan, photo);
    const QString layout1 = card(QStringLiteral("HEAD_1"), ivan);
    // Later cards in this test reuse the same file name, so the picture is read back before the
    // next card is built.
    QFile written(out + QStringLiteral("PERS240203-140509.jpg"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The stored bytes are written out unchanged; the display size is set only by the attributes
    // of the img tag.
    EXPECT_EQ(written.readAll(), photo);
    // The portrait is scaled to a height of 200 with its proportions kept: 300 × 200 / 400 gives
    // the width of 150.
    EXPECT_TRUE(layout1.contains(QStringLiteral("  <td width=\"40%\" align=\"center\"><img src='PERS240203-140509.jpg' "
                                                "height=\"200\" width=\"150\" border=\"0\" alt=\"Photo Ivan\" "
                                                "hspace=\"20\"></td>")));
    // Layout 2 states the height alone and leaves the width to the browser.
    EXPECT_TRUE(card(QStringLiteral("HEAD_2"), ivan)
                    .contains(QStringLiteral("<img src='PERS240203-140509.jpg' height=\"200\" border=\"0\" alt=\"Photo Ivan\"")));

    // One stored life span and the row it must give. The first two fields are variants so that a
    // missing type can be bound as NULL.
    struct Case {
        // Whole years stand before the decimal point and months in the hundredths: 0.03 is 3
        // months, 0.01 is 1 month and 72 is 72 years.
        QVariant life;
        QVariant type;
        const char* row; // empty: no life expectancy row
    };
    // The type decides how the value prints. NULL and -1 show it plainly, -2 puts a tilde before
    // it, and 4 replaces the number with an age band, so the 45 does not appear. With 0 or 9 the
    // row is left out although a value is stored.
    const Case cases[] = {
        {0.03, QVariant(), "Life expectancy: 3 months"},
        {0.01, QVariant(), "Life expectancy: 1 month"},
        {0.03, -2, "Life expectancy: ~ 3 months"},
        {0.03, 0, ""},
        {72, -1, "Life expectancy: 72"},
        {45, 9, ""},
        {45, 4, "Life expectancy: Died at a young age (20 to 40 years old)"},
    };
    setPhoto(ivan, {});
    // The SQL NULL clears the column whatever the empty byte array above was bound as. With a
    // stored photo left, the checks further down could not find the built-in picture.
    exec(QStringLiteral("UPDATE PERS SET IMAGE_FOTO = NULL"));
    for (const Case& c : cases) {
        exec(QStringLiteral("UPDATE PERS SET LIFE_TIME = ?, LIFE_TIME_TYPE = ? WHERE PERS_ID = ?"),
             {{{}, c.life}, {{}, c.type}, {{}, ivan}});
        // The card is built anew in each pass, after the update, because the row depends on what
        // the database holds at that moment.
        const QString text = card(QStringLiteral("HEAD_3"), ivan);
        if (*c.row)
            EXPECT_TRUE(text.contains(QStringLiteral("<tr><td class=\"st2\" width=\"100%\">") + QString::fromLatin1(c.row)
                                      + QStringLiteral("</td></tr>")))
                << c.row;
        else
            EXPECT_FALSE(text.contains(QStringLiteral("Life expectancy"))) << c.life.toString().toStdString();
    }
    // 72 years: the old man's silhouette, shown 150 wide.
    exec(QStringLiteral("UPDATE PERS SET LIFE_TIME = 72, LIFE_TIME_TYPE = -1"));
    // Without a photo the picture file ends in .png instead of .jpg, and the tag refers to it
    // under that name.
    EXPECT_TRUE(card(QStringLiteral("HEAD_1"), ivan).contains(QStringLiteral("<img src='PERS240203-140509.png' height=\"200\" width=\"150\"")));
    QFile png(out + QStringLiteral("PERS240203-140509.png"));
    ASSERT_TRUE(png.open(QIODevice::ReadOnly));
    EXPECT_EQ(png.readAll(), ctx.picture(BuiltInPicture::GrandMen));

    // A hidden head writes no line, but its portrait file.
    QFile::remove(out + QStringLiteral("PERS240203-140509.png"));
    // The picture of the earlier HEAD_1 card was deleted just before, so a file found after this
    // call must have been written by the HEAD_0 card.
    EXPECT_FALSE(card(QStringLiteral("HEAD_0"), ivan).contains(QStringLiteral("<table")));
    EXPECT_TRUE(QFile::exists(out + QStringLiteral("PERS240203-140509.png")));
}

TEST_F(PersonCardTest, HeadRowsByLayout)
{
    const int anna = addPerson(QStringLiteral("Anna"), QStringLiteral("F"), true, date(1950, 6, 1, QStringLiteral("01.06.1950")));
    exec(QStringLiteral("UPDATE PERS SET MAR_SURN = 'Petrova' WHERE PERS_ID = ?"), {{{}, anna}});
    // All three cards are built from the same unchanged data, so any difference between them comes
    // from the layout number.
    const QString l1 = card(QStringLiteral("HEAD_1"), anna), l2 = card(QStringLiteral("HEAD_2"), anna),
                  l3 = card(QStringLiteral("HEAD_3"), anna);
    // Both captions show the same MAR_SURN value. Layout 1 prints only the birth name, layout 3
    // only the maiden name and layout 2 both.
    const QString maiden = QStringLiteral("Maiden Name: Petrova"), birth = QStringLiteral("Birth Name: Petrova");
    EXPECT_FALSE(l1.contains(maiden));
    EXPECT_TRUE(l1.contains(birth));
    EXPECT_TRUE(l2.contains(maiden) && l2.contains(birth));
    EXPECT_TRUE(l3.contains(maiden));
    EXPECT_FALSE(l3.contains(birth));
    EXPECT_FALSE(l1.contains(QStringLiteral("Family line")));
    // The cell closes right after the caption: layout 2 keeps the row even when there is no value
    // to show, while layout 1 has no such row.
    EXPECT_TRUE(l2.contains(QStringLiteral("Family line: </td>")));
    // Full years since 1 June 1950 make 73 only while today lies between 1 June 2023 and 31 May
    // 2024, so this check needs the fixture's date to stay fixed.
    EXPECT_TRUE(l1.contains(QStringLiteral("Age: 73</td>")));
    EXPECT_TRUE(l1.contains(QStringLiteral("Sex: Female</td>")));
    EXPECT_FALSE(l1.contains(QStringLiteral("Date of Death")));
    QFile png(out + QStringLiteral("PERS240203-140509.png"));
    ASSERT_TRUE(png.open(QIODevice::ReadOnly));
    // The built-in picture follows both sex and age: a woman of 73 gets this one, where the man of
    // 72 in the test above gets GrandMen.
    EXPECT_EQ(png.readAll(), ctx.picture(BuiltInPicture::GrandMiss));
}

TEST_F(PersonCardTest, NamesFactsAndFamily)
{
    const int ivan = addPerson(QStringLiteral("Ivan"));
    // Facts: an e-mail address becomes a mail link; a web address only for http and https.
    exec(QStringLiteral("INSERT INTO FACT_TYPE_CAT (FACT_TYPE_CAT_NAME, SORT_NO) VALUES ('Contacts', 1)"));
    const int cat = static_cast<int>(conn().lastInsertId());
    exec(QStringLiteral("INSERT INTO FACT_TYPE (FACT_TYPE_NAME, COLUMN_TYPE, FACT_TYPE_CAT_ID, SORT_NO) VALUES "
                        "('Mail', 'EMAIL', ?, 1), ('Site', 'URL', ?, 2), ('Bad', 'URL', ?, 3)"),
         {{{}, cat}, {{}, cat}, {{}, cat}});
    // The three types went in with one statement, and lastInsertId gives the last of them. With
    // consecutive ids, a last id of 12 makes Mail 10, Site 11 and Bad 12, hence the -2 here and
    // the +1 and +2 below.
    const int mail = static_cast<int>(conn().lastInsertId()) - 2;
    exec(QStringLiteral("INSERT INTO PERS_FACT (PERS_ID, FACT_TYPE_ID, VALUE_TEXT) VALUES (?, ?, 'a@b.c'), "
                        "(?, ?, 'https://e.org/a'), (?, ?, 'javascript:alert(1)')"),
         {{{}, ivan}, {{}, mail}, {{}, ivan}, {{}, mail + 1}, {{}, ivan}, {{}, mail + 2}});
    const QString facts = card(QStringLiteral("FACT_1"), ivan);
    EXPECT_TRUE(facts.contains(QStringLiteral("<td class=\"st2\" width=\"60%\"><a target=\"_blank\" title= \"Open\" "
                                              "href=\"mailto:a@b.c\">a@b.c</a></td></tr>")));
    EXPECT_TRUE(facts.contains(QStringLiteral("href=\"https://e.org/a\">https://e.org/a</a>")));
    // The value is not dropped: it stays readable as plain text in the same cell, and only the
    // link is withheld.
    EXPECT_TRUE(facts.contains(QStringLiteral("<td class=\"st2\" width=\"60%\">javascript:alert(1)</td></tr>")));
    EXPECT_FALSE(facts.contains(QStringLiteral("href=\"javascript")));

    // Family: a divorced wife, twins, and the siblings of a person whose only known parent is the mother.
    const int wife1 = addPerson(QStringLiteral("Olga"), QStringLiteral("F")), wife2 = addPerson(QStringLiteral("Vera"), QStringLiteral("F"));
    // This marriage keeps its default state, so the card must show "Wife" and "Ex-wife" side by
    // side and take the word from each family's own row.
    addFamily(ivan, wife1);
    const int f2 = addFamily(ivan, wife2);
    exec(QStringLiteral("UPDATE FAM SET IS_RAZVOD = 1 WHERE FAM_ID = ?"), {{{}, f2}});
    const int daughter = addPerson(QStringLiteral("Dasha"), QStringLiteral("F"));
    // addChild runs first, and the id it returns picks the CHILD row to update. No second child
    // carries the number 3, so the "-Twins" ending depends on the child's own field and not on
    // finding the other twin.
    exec(QStringLiteral("UPDATE CHILD SET TWINS_ID = 3 WHERE CHILD_ID = ?"), {{{}, addChild(f2, daughter)}});
    const int mother = addPerson(QStringLiteral("Mother"), QStringLiteral("F"));
    // Ivan's parental family has no father. The second family shares only the mother, so a sibling
    // in it can be found through her alone.
    const int m1 = addFamily(QVariant(), mother), m2 = addFamily(addPerson(QStringLiteral("Other man")), mother);
    addChild(m1, ivan);
    addChild(m2, addPerson(QStringLiteral("Half brother")));
    // This family lacks the mother, as Ivan's lacks the father. An empty parent must not match
    // anything, or this child would turn up among his siblings.
    addChild(addFamily(addPerson(QStringLiteral("Stranger")), QVariant()), addPerson(QStringLiteral("Not a brother")));
    const QString fam = card(QStringLiteral("FAM_1"), ivan);
    EXPECT_TRUE(fam.contains(QStringLiteral("<tr><td class=\"st2\">Mother</td>\r\n    <td class=\"st2\">Mother</td>")));
    // A child of the mother's other family is labelled plain "Brother"; the card makes no
    // difference between full and half siblings.
    EXPECT_TRUE(fam.contains(QStringLiteral("<tr><td class=\"st2\">Brother</td>\r\n    <td class=\"st2\">Half brother</td>")));
    EXPECT_FALSE(fam.contains(QStringLiteral("Not a brother")));
    EXPECT_TRUE(fam.contains(QStringLiteral("<tr><td class=\"st2\">Wife</td>\r\n    <td class=\"st2\">Olga</td>")));
    EXPECT_TRUE(fam.contains(QStringLiteral("<tr><td class=\"st2\">Ex-wife</td>\r\n    <td class=\"st2\">Vera</td>")));
    EXPECT_TRUE(fam.contains(QStringLiteral("<tr><td class=\"st2\" align=\"right\">Daughter-Twins</td>\r\n    <td class=\"st2\">Dasha</td>")));
    EXPECT_TRUE(card(QStringLiteral("FAM_2"), ivan).contains(QStringLiteral("<p><strong>Ex-wife: </strong><em>Vera</em></p>")));
    // Layout 3 writes the heading and then nothing up to the end of the body, although this person
    // has relatives to list.
    EXPECT_TRUE(body(card(QStringLiteral("FAM_3"), ivan)).contains(QStringLiteral("<br>\r\n<H3 ALIGN=\"LEFT\">Family:</H3>\r\n</body>")));

    // Names: the table lists every part, the list the filled ones.
    exec(QStringLiteral("UPDATE PERS SET SURN = 'Petrov', NICK = 'Vanya' WHERE PERS_ID = ?"), {{{}, ivan}});
    // Every filled part ends in a comma and a space, the last one too, so the expected text has ",
    // " after the nickname as well.
    const QString names = card(QStringLiteral("NAME_2"), ivan);
    EXPECT_TRUE(names.contains(QStringLiteral("<p>\r\n<strong>Person Name: </strong><em>Ivan, </em>\r\n<strong>Last Name: "
                                              "</strong><em>Petrov, </em>\r\n<strong>Nickname: </strong><em>Vanya, </em>\r\n</p>")));
    EXPECT_FALSE(names.contains(QStringLiteral("History of person names")));
    // Ten rows are expected although the test fills only the person name, last name and nickname:
    // the table prints the empty parts too.
    EXPECT_EQ(count(card(QStringLiteral("NAME_1"), ivan), QStringLiteral("<tr><td class=\"st2\" width=\"40%\">")), 10);
}

// All children are put in one family and shown on one card, so each word must come from the
// child's own tie and sex.
TEST_F(PersonCardTest, EachChildHasTheWordOfItsTie)
{
    const int ivan = addPerson(QStringLiteral("Ivan"));
    const int fam = addFamily(ivan, addPerson(QStringLiteral("Anna"), QStringLiteral("F")));
    struct {
        const char* name;
        const char* sex;
        // Ties 1, 2, 3 and 5 give words that depend on the sex: 2 and 3 add a note in brackets,
        // and 5 changes the word itself. Ties 6, 7 and 8 print "Child" with a note, whatever the
        // sex.
        int tie;
        const char* word;
    } cases[] = {
        {"Born", "M", 1, "Son"},          {"Adopted", "F", 2, "Daughter (Adoptive)"}, {"Fostered", "M", 3, "Son (foster)"},
        {"StepSon", "M", 5, "Stepson"},   {"StepDau", "F", 5, "Stepdaughter"},       {"Unknown", "M", 6, "Child (tie not known)"},
        {"Private", "F", 7, "Child (tie private)"}, {"Related", "M", 8, "Child (related)"},
    };
    for (const auto& c : cases)
        addChild(fam, addPerson(QString::fromLatin1(c.name), QString::fromLatin1(c.sex)), c.tie);
    const QString table = card(QStringLiteral("FAM_1"), ivan);
    const QString list = card(QStringLiteral("FAM_2"), ivan);
    for (const auto& c : cases) {
        // Word and name are checked as neighbouring cells of one row, so a correct word beside the
        // wrong child fails.
        EXPECT_TRUE(table.contains(QStringLiteral("<tr><td class=\"st2\" align=\"right\">%1</td>\r\n    <td class=\"st2\">%2</td>")
                                       .arg(QString::fromUtf8(c.word), QString::fromLatin1(c.name))))
            << c.name;
        // The pattern ends right after the name and leaves open what the list prints behind it.
        EXPECT_TRUE(list.contains(QStringLiteral("<p><strong>%1: </strong><em>%2").arg(QString::fromUtf8(c.word), QString::fromLatin1(c.name))))
            << c.name;
    }
}

// Another program's sources have no kind of ours: their citations keep their
// page, the closing list their author, publication, archive and web address.
TEST_F(PersonCardTest, CitationsOfImportedSourcesShowPageAndSourceFields)
{
    const int ivan = addPerson(QStringLiteral("Ivan"));
    // The id has to be read directly after the insert, before another insert replaces it. The
    // lambda keeps the two steps together and lets repo be const.
    const int repo = [&] {
        exec(QStringLiteral("INSERT INTO REPO (REPO_NAME) VALUES ('Hamilton County Archive')"));
        return static_cast<int>(conn().lastInsertId());
    }();
    // The same source is tried without a kind and with kind 3; page, text and source fields must
    // come out alike in both rounds.
    for (const QVariant& media : {QVariant(), QVariant(QStringLiteral("3"))}) {
        SCOPED_TRACE(media.isNull() ? "no kind" : "kind 3");
        const int s = source(QStringLiteral("1850 census"), media);
        exec(QStringLiteral("UPDATE SOUR SET AUTH = 'US Census Bureau', PUBL = 'NARA, 1850', REPO_ID = ?, LINK = 'https://e.org/c', "
                            "NOTES = 'courtesy of www.vitalsearch-worldwide.com' WHERE SOUR_ID = ?"),
             {{{}, repo}, {{}, s}});
        // Removes the citation of the round before. Left in place, it would put the first source
        // on the second card, and the checks could pass on its text.
        exec(QStringLiteral("DELETE FROM PERS_SOUR"));
        exec(QStringLiteral("INSERT INTO PERS_SOUR (PERS_ID, SOUR_ID, PAGE, SOUR_TEXT) VALUES (?, ?, 'sheet 4, line 12', 'Ivan, 34')"),
             {{{}, ivan}, {{}, s}});
        const QString text = card(QStringLiteral("SOUR_1"), ivan);
        EXPECT_TRUE(text.contains(QStringLiteral("<small>Page or position: sheet 4, line 12, Text from source: Ivan, 34</small>")))
            << text.toStdString();
        // The fields run on in one text, each closed by a comma and a space, while the notes come
        // last and end the cell.
        for (const char* part : {"Author: US Census Bureau, ", "Publication: NARA, 1850, ", "Archive: Hamilton County Archive, ",
                                 "href=\"https://e.org/c\"", " courtesy of www.vitalsearch-worldwide.com</td>"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part;
        // This can fail only in the round without a kind: such a source must not be given that
        // name. For kind 3 the condition holds whatever the card shows.
        EXPECT_FALSE(text.contains(QStringLiteral("Electronic resource")) && media.isNull());
    }
}

TEST_F(PersonCardTest, EventsInTheUsersOrderWithAgesAndPictures)
{
    const int ivan = addPerson(QStringLiteral("Ivan"), QStringLiteral("M"), true, date(1900, 1, 1, QStringLiteral("1900")));
    const int anna = addPerson(QStringLiteral("Anna"), QStringLiteral("F"));
    const int a = event(ivan, 67, date(1900, 1, 1, QStringLiteral("1900"))); // own birth
    const int b = event(ivan, 74, date(1920, 1, 1, QStringLiteral("1920")));
    const int c = event(ivan, 74, date(1930, 1, 1, QStringLiteral("1930")), QStringLiteral("line 1\r\nline 2\nrest"));
    const int son = addPerson(QStringLiteral("Petr"), QStringLiteral("M"));
    const int fam = addFamily(ivan, anna);
    addChild(fam, son);
    const int d = event(son, 67, date(1935, 6, 1, QStringLiteral("1935")));
    // The birth is stored as Petr's event. This row makes Ivan a member of it, which is how an
    // event of another person is tied to him.
    exec(QStringLiteral("INSERT INTO PERS_EVEN_MEM (PERS_EVEN_ID, PERS_ID, EVEN_TYPE_MEM_ID) VALUES (?, ?, 3)"),
         {{{}, d}, {{}, ivan}});
    // D after B, then A after C: A B C D becomes D B C A.
    exec(QStringLiteral("INSERT INTO EVEN_SORT (PERS_ID, EVEN_ID, PREV_EVEN_ID) VALUES (?, ?, ?), (?, ?, ?)"),
         {{{}, ivan}, {{}, d}, {{}, b}, {{}, ivan}, {{}, a}, {{}, c}});
    // An event picture 300 × 200 and one without a stored picture.
    const int pic = document(QStringLiteral("Wedding"), jpeg(300, 200));
    exec(QStringLiteral("INSERT INTO PERS_EVEN_DOC (PERS_EVEN_ID, DOC_ID) VALUES (?, ?), (?, ?)"),
         {{{}, b}, {{}, pic}, {{}, b}, {{}, document(QStringLiteral("Empty"))}});

    const QString text = card(QStringLiteral("EVEN_1"), ivan);
    // Each event has its own year, so the position of its date cell tells where its row stands on
    // the card.
    const qsizetype pa = text.indexOf(QStringLiteral("<td class=\"st2\" width=\"20%\">1900<br>")),
                    pb = text.indexOf(QStringLiteral("<td class=\"st2\" width=\"20%\">1920<br>")),
                    pc = text.indexOf(QStringLiteral("<td class=\"st2\" width=\"20%\">1930<br>")),
                    pd = text.indexOf(QStringLiteral("<td class=\"st2\" width=\"20%\">1935<br>"));
    // Stops on a missing row, since the checks below cut the text at these positions and -1 would
    // make them meaningless.
    ASSERT_TRUE(pa > 0 && pb > 0 && pc > 0 && pd > 0);
    // By date the rows would run 1900, 1920, 1930, 1935. With the two EVEN_SORT rows they must run
    // 1935, 1920, 1930, 1900.
    EXPECT_TRUE(pd < pb && pb < pc && pc < pa) << text.toStdString();
    // The own birth has an empty age cell; the son's birth the age and the son.
    EXPECT_TRUE(text.mid(pa - 80, 80).contains(QStringLiteral("align=\"center\"></i></td>")));
    // The age cell stands just before the date cell, so the 80 characters ahead of the date belong
    // to the same row. From January 1900 to June 1935 makes 35 full years.
    EXPECT_TRUE(text.mid(pd - 80, 80).contains(QStringLiteral("align=\"center\">35 years</i></td>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<br>Son: Petr")));
    // In the event text only \r\n becomes a <br>; the bare \n before "rest" stays as it is.
    EXPECT_TRUE(text.contains(QStringLiteral(" <br><br>line 1<br>line 2\nrest")));
    const QString img = QStringLiteral("<img src=\"PERSEVENDOC_7_%1_").arg(ivan);
    // Two documents hang on the event but only one has a stored picture, so a single image is
    // written.
    EXPECT_EQ(count(text, img), 1);
    // Event pictures are scaled to a height of 80: 300 × 80 / 200 gives 120.
    EXPECT_TRUE(text.contains(QStringLiteral("\" height=\"80\" width=\"120\" border=\"0\" title=\"Wedding\" alt=\"Wedding\">")));
    // Switched off last, because the picture checks above need it on.
    ctx.EventShowDoc = false;
    EXPECT_EQ(count(card(QStringLiteral("EVEN_1"), ivan), img), 0);
}

// A marriage is an event of both partners: each card lists it with the other.
TEST_F(PersonCardTest, MarriageListedOnBothPartnersCards)
{
    const int man = addPerson(QStringLiteral("Jan"), QStringLiteral("M"), false, date(1900, 1, 1, QStringLiteral("1900")));
    const int wife = addPerson(QStringLiteral("Eva"), QStringLiteral("F"), false, date(1902, 1, 1, QStringLiteral("1902")));
    addFamily(man, wife);
    // The marriage is stored once, under the man, with the wife passed as the second member. Her
    // card must find it through that reference.
    event(man, 83, date(1925, 6, 1, QStringLiteral("1925")), {}, wife);
    for (auto [persId, other, age] : {std::tuple{man, "Eva", "25 years"}, std::tuple{wife, "Jan", "23 years"}}) {
        const QString text = card(QStringLiteral("EVEN_1"), persId);
        EXPECT_TRUE(text.contains(QStringLiteral("<td class=\"st2\" width=\"20%\">1925<br>"))) << other;
        // The caption is the same from both sides: Eva's card calls Jan the second member although
        // the event is stored under him. The age is that of the card's own person: 25 for him, 23
        // for her.
        EXPECT_TRUE(text.contains(QStringLiteral("<br>Second member: %1").arg(QLatin1String(other)))) << other;
        EXPECT_TRUE(text.contains(QStringLiteral("align=\"center\">%1</i></td>").arg(QLatin1String(age)))) << other;
    }
}

TEST_F(PersonCardTest, EventTabsShareFootnotesAndShowAwards)
{
    const int ivan = addPerson(QStringLiteral("Ivan"));
    const int work = event(ivan, 94, date(1950, 1, 1, QStringLiteral("1950")));
    const int award = event(ivan, 39, date(1960, 1, 1, QStringLiteral("1960")));
    // Gives tab 1 an event to show; its id is not needed afterwards.
    const int plain = event(ivan, 74, date(1970, 1, 1, QStringLiteral("1970")));
    Q_UNUSED(plain);
    tabs({{3, 94}, {5, 94}, {6, 39}, {1, 74}});
    cite("PERS_EVEN_SOUR", "PERS_EVEN_ID", work, source(QStringLiteral("Book")));
    exec(QStringLiteral("INSERT INTO REWARD (REWARD_NAME, FOTO_REWARD) VALUES ('Medal', ?)"), {{{}, jpeg(200, 400)}});
    // The next insert replaces the last id, so the award's id is kept here for use as the field's
    // value.
    const int reward = static_cast<int>(conn().lastInsertId());
    exec(QStringLiteral("INSERT INTO EVEN_TYPE_FIELD (EVEN_TYPE_ID, FIELD_TYPE, FIELD_NAME, GED_CODE, DICT_ID) VALUES "
                        "(39, 'DICT', 'Award', 'REWARD13', 1)"));
    // The arguments are worked out before the statement runs, so lastInsertId still means the
    // field added just above. The value stored for that field is the id of the REWARD row, which
    // leads the card to the medal's name and picture.
    exec(QStringLiteral("INSERT INTO PERS_EVEN_VALUE (PERS_EVEN_ID, EVEN_TYPE_FIELD_ID, VALUE_NUMBER) VALUES (?, ?, ?)"),
         {{{}, award}, {{}, conn().lastInsertId()}, {{}, reward}});

    const QString text = card(QStringLiteral("EVEN_2"), ivan);
    // The work event has one citation but stands on two tabs. The footnote is printed under both,
    // and the repeated source keeps number 1.
    EXPECT_EQ(count(text, QStringLiteral("<p><small>[1]. Page or position: p</small></p>")), 2);
    EXPECT_TRUE(text.contains(QStringLiteral("<H3 ALIGN=\"LEFT\">Main Events:</H3>")));
    // Award pictures are scaled to a height of 250: 200 × 250 / 400 gives 125.
    const QString rewardImg = QStringLiteral("<img src=\"REWARD_%1.jpg\" height=\"250\" width=\"125\" border=\"0\" "
                                             "alt=\"Medal\" title=\"Medal\"></td>")
                                  .arg(reward);
    EXPECT_TRUE(text.contains(QStringLiteral("\t\t\t\t<td width=\"20%\" align=\"center\">") + rewardImg));
    // Work (tab 3) and the standard layout (tab 5) each list the work event.
    EXPECT_EQ(count(text, QStringLiteral("<td class=\"st2\" width=\"20%\">1950<br>")), 1);
    // The two tabs are told apart by their date cells. The 20% cell with a break after the year is
    // the form EVEN_1 uses too; this 10% cell, with the year alone, is the other one.
    EXPECT_EQ(count(text, QStringLiteral("\t\t<td class=\"st2\" width=\"10%\">1950</td>")), 1);
}

TEST_F(PersonCardTest, DocumentsGalleryTableAndList)
{
    const int ivan = addPerson(QStringLiteral("Ivan"));
    for (int i = 0; i < 7; ++i) {
        const int doc = document(QStringLiteral("Doc %1").arg(i), jpeg(160, 90));
        exec(QStringLiteral("INSERT INTO PERS_DOC (PERS_ID, DOC_ID) VALUES (?, ?)"), {{{}, ivan}, {{}, doc}});
    }
    const int plain = document(QStringLiteral("Unpictured"));
    exec(QStringLiteral("INSERT INTO PERS_DOC (PERS_ID, DOC_ID) VALUES (?, ?)"), {{{}, ivan}, {{}, plain}});
    const QString gallery = card(QStringLiteral("DOCS_1"), ivan);
    // Thumbnails are scaled to a width of 120: 90 × 120 / 160 is 67.5, rounded up to 68. The
    // eighth document has no picture and is not counted.
    EXPECT_EQ(count(gallery, QStringLiteral("\t\t\t<img height=\"68\" width=\"120\" src='PERSDOC_7_")), 7);
    // The gallery breaks after five pictures, so seven make a row of five and a row of two.
    // Cutting the text at the break lets each row be counted alone.
    const qsizetype secondRow = gallery.indexOf(QStringLiteral("</tr>\r\n<tr>\r\n"));
    ASSERT_GT(secondRow, 0);
    EXPECT_EQ(count(gallery.left(secondRow), QStringLiteral("<td width=\"120px\"")), 5);
    EXPECT_EQ(count(gallery.mid(secondRow), QStringLiteral("<td width=\"120px\"")), 2);
    // A document without a picture is missing from the gallery only; the table and the list below
    // still name it.
    EXPECT_FALSE(gallery.contains(QStringLiteral("Unpictured")));
    EXPECT_TRUE(card(QStringLiteral("DOCS_2"), ivan).contains(QStringLiteral("<tr><td class=\"st2\">Unpictured")));
    EXPECT_TRUE(card(QStringLiteral("DOCS_3"), ivan)
                    .contains(QStringLiteral("<p><strong>Name: </strong><em>Unpictured</em></p>\r\n<p><strong>File name: "
                                             "</strong><em>Unpictured.jpg,</em><strong>Album: </strong><em>")));

    // The family card's block: six thumbnails in rows of five and one.
    const int fam = addFamily(ivan, QVariant());
    for (int i = 0; i < 6; ++i)
        exec(QStringLiteral("INSERT INTO FAM_DOC (FAM_ID, DOC_ID) VALUES (?, ?)"),
             {{{}, fam}, {{}, document(QStringLiteral("F%1").arg(i), jpeg(400, 300))}});
    CitedSources cited;
    {
        // The inner block ends the life of the ReportFile before the result is opened for reading.
        ReportFile file(ctx, QStringLiteral("FAM"));
        // The documents block is called directly here and not through card(), and the state
        // carries the family's id because familyDocsForm() is used.
        CardState state{ctx, file, cited, true, fam};
        writeCardDocs(state, familyDocsForm(), 1);
        path = file.finish();
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString famText = QString::fromUtf8(f.readAll());
    // 400 × 300 at a width of 120 gives a height of 90.
    EXPECT_EQ(count(famText, QStringLiteral("<img height=\"90\" width=\"120\" src='FAMDOC_7_")), 6);
    const qsizetype row2 = famText.indexOf(QStringLiteral("</tr>\r\n<tr>\r\n"));
    EXPECT_EQ(count(famText.mid(row2), QStringLiteral("<td width=\"120px\"")), 1);
}

TEST_F(PersonCardTest, BadInputIsEscapedOrRefused)
{
    const int p = addPerson(QStringLiteral("<img src=x onerror=alert(1)>"));
    exec(QStringLiteral("UPDATE PERS SET NOTES = '</p><script>alert(1)</script>' WHERE PERS_ID = ?"), {{{}, p}});
    const QString text = card(QStringLiteral("HEAD_1;NOTE_1;NAME_1"), p);
    // Checks that the raw markup is gone come first, then checks that the escaped text is there,
    // so simply dropping the name or notes would not pass.
    EXPECT_FALSE(text.contains(QStringLiteral("<img src=x")));
    EXPECT_FALSE(text.contains(QStringLiteral("<script>alert")));
    EXPECT_TRUE(text.contains(QStringLiteral("<h2 align=\"center\">&lt;img src=x onerror=alert(1)&gt;</h2>")));
    // The name also lands inside an attribute, on a built-in picture, as this person has no photo
    // yet.
    EXPECT_TRUE(text.contains(QStringLiteral("alt=\"Photo &lt;img src=x onerror=alert(1)&gt;\"")));
    EXPECT_TRUE(text.contains(QStringLiteral("<p>&lt;/p&gt;&lt;script&gt;alert(1)&lt;/script&gt;</p>")));

    // Pictures that are no pictures stop the build with one error naming the record.
    struct Case {
        const char* sections;
        // Runs just before its card is built. The cases share one person, so what one of them
        // stores is still there for the next unless its own setUp replaces it.
        std::function<void()> setUp;
        const char* names;
    };
    // The document is not linked to the person yet; only the third case does that, so the first
    // two cannot fail because of it.
    const int doc = document(QStringLiteral("Scan"), QByteArray("not a picture"));
    // The third case first stores a valid portrait. The broken one left by the case before could
    // otherwise be reported in place of the document.
    const Case cases[] = {
        {"HEAD_1", [&] { setPhoto(p, QByteArray("GIF89a")); }, "the person"},
        {"HEAD_1", [&] { setPhoto(p, encodedPicture(QImage(), "png")); }, "the person"},
        {"DOCS_1", [&] { setPhoto(p, jpeg(10, 10)); exec(QStringLiteral("INSERT INTO PERS_DOC (PERS_ID, DOC_ID) VALUES (?, ?)"), {{{}, p}, {{}, doc}}); }, "the document \"Scan\""},
    };
    for (const Case& c : cases) {
        c.setUp();
        try {
            card(QString::fromLatin1(c.sections), p);
            // Reached only when card() returns without throwing. An exception of a type other than
            // Error is not caught here and fails the test by itself.
            ADD_FAILURE() << c.sections << ": no error";
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.names))) << e.message().toStdString();
        }
    }
}
