/*
 * Builds small events in a test project and checks the texts made from them: field values joined
 * in one plain line, the same line as HTML for a site, and the names, ages and elapsed years in
 * the person event lists. The fixture's helpers insert rows straight by SQL, and the new ids are
 * then passed to GetEventValuesText or looked up in the data module's queries. Rows must therefore
 * exist before the call that reads them. A test that fixes the date clock leaves its reset to
 * TearDown.
 */
#include "support/DmTestProject.h"

#include "common/dates/DateClock.h"
#include "common/strings/UIStrings.h"
#include "database/panels/PersonDetails.h"
#include "platform/db/Query.h"

#include <QFile>

namespace kl::test {

namespace {

class EventTexts : public DmTestProject {
protected:
    void TearDown() override
    {
        // The clock is set through a free function, not a member, so without this reset a later
        // test in the same process could still see the fixed day.
        setDateClock(std::nullopt);
        DmTestProject::TearDown();
    }
    // The field belongs to event type 83, so the tests give its values to events of that type. In
    // the calls below dict 1 goes with rows of REWARD and 10 with MILI_RANK; other field types
    // leave it null.
    int field(const QString& name, const QString& type, QVariant dict = {}, int sort = 1)
    {
        exec(QStringLiteral("INSERT INTO EVEN_TYPE_FIELD (EVEN_TYPE_ID, FIELD_NAME, FIELD_TYPE, DICT_ID, SORT_NO) "
                            "VALUES (83, ?, ?, ?, ?)"),
             {{{}, name}, {{}, type}, {{}, dict}, {{}, sort}});
        // Read the id right after the insert: the next insert on this connection replaces it.
        return static_cast<int>(conn().lastInsertId());
    }
    // DICT, PLACE and INTEGER values go in number, BOOL and TEXT values in text; the unused column
    // stays null.
    void value(int event, int field, QVariant number, QVariant text = {})
    {
        exec(QStringLiteral("INSERT INTO PERS_EVEN_VALUE (PERS_EVEN_ID, EVEN_TYPE_FIELD_ID, VALUE_NUMBER, VALUE_TEXT) "
                            "VALUES (?, ?, ?, ?)"),
             {{{}, event}, {{}, field}, {{}, number}, {{}, text}});
    }
    // The parameters put date before pers2, while the SQL has PERS_ID2 before DATE_ID; the
    // bindings below follow the SQL order.
    int event(int type, QVariant pers, QVariant date = {}, QVariant pers2 = {})
    {
        exec(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID, PERS_ID2, DATE_ID) VALUES (?, ?, ?, ?)"),
             {{{}, type}, {{}, pers}, {{}, pers2}, {{}, date}});
        return static_cast<int>(conn().lastInsertId());
    }
};

} // namespace

TEST_F(EventTexts, FieldValuesBecomeOneLine)
{
    const int e = event(83, addPerson(QStringLiteral("P")));
    // GOOGLE_NAME is a single blank, and the expected text shows LONG_NAME.
    exec(QStringLiteral("INSERT INTO PLACE (PARENT_ID, PLACE_TYPE_ID, LONG_NAME, GOOGLE_NAME) VALUES (1, 1, 'Long', ' ')"));
    const int place = static_cast<int>(conn().lastInsertId());
    exec(QStringLiteral("INSERT INTO MILI_RANK (MILI_RANK_NAME) VALUES ('Captain')"));
    const int rank = static_cast<int>(conn().lastInsertId());
    value(e, field(QStringLiteral("Where"), QStringLiteral("PLACE"), {}, 1), place);
    value(e, field(QStringLiteral("Rank"), QStringLiteral("DICT"), 10, 2), rank);
    value(e, field(QStringLiteral("Note"), QStringLiteral("TEXT"), {}, 3), {}, QString());
    // A field left empty says nothing (no "Note: ?").
    EXPECT_EQ(dm->GetEventValuesText(e), QStringLiteral("Where: Long, Rank: Captain"));

    const int e2 = event(83, {});
    // An event without values gives an empty text. QString compares null and empty as equal, so
    // either passes.
    EXPECT_EQ(dm->GetEventValuesText(e2), QString());
    const int flag = field(QStringLiteral("Done"), QStringLiteral("BOOL"), {}, 4);
    value(e2, flag, {}, QStringLiteral("true"));
    EXPECT_EQ(dm->GetEventValuesText(e2), QStringLiteral("Done: Yes"));
    // Only the text "true" is shown to give "Yes" here; with "yes" the whole field is left out, so
    // Count stands alone without a leading comma.
    const int e3 = event(83, {});
    value(e3, flag, {}, QStringLiteral("yes"));
    value(e3, field(QStringLiteral("Count"), QStringLiteral("INTEGER"), {}, 5), 1);
    EXPECT_EQ(dm->GetEventValuesText(e3), QStringLiteral("Count: 1"));
}

TEST_F(EventTexts, SiteModeLinksRewardsAndWritesTheirPages)
{
    exec(QStringLiteral("INSERT INTO REWARD (REWARD_NAME) VALUES ('Order <of> Glory & Honour')"));
    const int reward = static_cast<int>(conn().lastInsertId());
    const int e = event(83, addPerson(QStringLiteral("P")));
    value(e, field(QStringLiteral("Award \"1\""), QStringLiteral("DICT"), 1), reward);
    // No reward has this id, so the field must appear neither in the text nor among the written
    // pages.
    value(e, field(QStringLiteral("Missing"), QStringLiteral("DICT"), 1, 2), 99999);
    const QString templ = tempDir->path() + QStringLiteral("/templ");
    const QString site = tempDir->path() + QStringLiteral("/site");
    // The template page has to be in place before the call, since the site page for a reward is
    // expected to exist by the time the callback runs.
    QDir().mkpath(templ + QStringLiteral("/ref"));
    QFile page(templ + QStringLiteral("/ref/reward_0.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html>@REWARD_NAME@</html>");
    page.close();

    QStringList written;
    // The callback gets the raw record, so the name recorded in written is unescaped, while the
    // returned text has it escaped for HTML.
    const QString text = dm->GetEventValuesText(
        e, templ, site, [&](const QString& kind, const db::Dataset& record, const QString& file, const QString& folder) {
            written << kind + QLatin1Char('|') + record.fieldByName(QStringLiteral("REWARD_NAME")).asString() + QLatin1Char('|')
                    + QFileInfo(file).fileName() + QLatin1Char('|') + (folder == site ? QStringLiteral("site") : folder);
            EXPECT_TRUE(QFile::exists(file));
        });
    EXPECT_EQ(text, QStringLiteral("Award &quot;1&quot;: <a href=\"../ref/reward_%1.html\" title=\"%2\">Order &lt;of&gt; "
                                   "Glory &amp; Honour</a>")
                        .arg(reward)
                        .arg(GetUIString(sOpenLink)));
    EXPECT_EQ(written, QStringList{QStringLiteral("REWARD|Order <of> Glory & Honour|reward_%1.html|site").arg(reward)});
}

TEST_F(EventTexts, PersonEventListsAndAges)
{
    // With today fixed at 1 January 2020, the years passed since an event do not depend on the day
    // the test runs.
    setDateClock(QDateTime(QDate(2020, 1, 1), QTime(12, 0)));
    const int father = addPerson(QStringLiteral("Father"), QStringLiteral("M"), true, addDate(1950, 6, 2));
    const int daughter = addPerson(QStringLiteral("Daughter name"), QStringLiteral("F"));
    // The event belongs to the daughter; the father is linked only through the member row below,
    // yet it must show up in his list, named from his side.
    const int birth = event(67, daughter);
    exec(QStringLiteral("INSERT INTO PERS_EVEN_MEM (PERS_EVEN_ID, EVEN_TYPE_MEM_ID, PERS_ID) VALUES (?, 3, ?)"),
         {{{}, birth}, {{}, father}});
    dm->preparePersQuery();
    dm->qryPers->open();
    dm->qryPers->locate(QStringLiteral("PERS_ID"), father);
    ReopenPersDetails(*dm, father, QStringLiteral("M"));
    // The field checks below read the current row, so the test stops here if the event is not
    // found.
    ASSERT_TRUE(dm->qryPersEven->locate(QStringLiteral("PERS_EVEN_ID"), birth));
    EXPECT_EQ(dm->qryPersEven->fieldByName(QStringLiteral("EVEN_INFO")).asString(),
              QStringLiteral("Daughter: Daughter name"));
    // In the project's language (no translation loaded here: English).
    EXPECT_EQ(dm->qryPersEven->fieldByName(QStringLiteral("EVEN_TYPE_NAME")).asString(),
              QStringLiteral("Birth of a daughter"));

    // Age at an event: a single birth date and a birth between two years give 39.
    const int at1990 = event(83, father, addDate(1990, 6, 1));
    // The father, born 2 June 1950, is one day short of 40 on 1 June 1990. This person has only
    // the range 1950 to 1951 and must get the same 39.
    const int rangeBorn = addPerson(QStringLiteral("R"), QStringLiteral("M"), true, addDate(1950, -1, -1, 2, 1951));
    const int at1990b = event(83, rangeBorn, addDate(1990, 6, 1));
    const int decade = event(83, father, addDate(1900, -1, -1, 2, 1910));
    dm->qryEvenPers->open();
    // The lambda returns a value, so it can't use ASSERT; after a failed locate it still reads
    // whatever row is current.
    auto age = [&](int id, const char* name) {
        EXPECT_TRUE(dm->qryEvenPers->locate(QStringLiteral("PERS_EVEN_ID"), id));
        return dm->qryEvenPers->fieldByName(QString::fromLatin1(name)).value();
    };
    EXPECT_EQ(age(at1990, "YEAR_AGE_1").toInt(), 39);
    EXPECT_EQ(age(at1990b, "YEAR_AGE_1").toInt(), 39);
    EXPECT_EQ(age(decade, "YEAR_PASS").toInt(), 114); // from 16 June 1905
    // The decade 1900 to 1910 lies before the father's birth in 1950, so there is no age.
    EXPECT_TRUE(age(decade, "YEAR_AGE_1").isNull());
}


// Names holding "%1" or "%3" are text: the link is filled in one pass.
TEST_F(EventTexts, SiteModePlaceholdersInNamesStayText)
{
    exec(QStringLiteral("INSERT INTO REWARD (REWARD_NAME) VALUES ('Star %3 of %1')"));
    const int reward = static_cast<int>(conn().lastInsertId());
    const int e = event(83, addPerson(QStringLiteral("P")));
    value(e, field(QStringLiteral("Award %2%4"), QStringLiteral("DICT"), 1), reward);
    const QString templ = tempDir->path() + QStringLiteral("/templ");
    QDir().mkpath(templ + QStringLiteral("/ref"));
    const QString text = dm->GetEventValuesText(e, templ, tempDir->path() + QStringLiteral("/site"),
                                                [](const QString&, const db::Dataset&, const QString&, const QString&) {});
    // The expected text is joined with + because arg() would replace the "%2" and "%1" that belong
    // to the names.
    EXPECT_EQ(text, QStringLiteral("Award %2%4: <a href=\"../ref/reward_") + QString::number(reward)
                        + QStringLiteral(".html\" title=\"") + GetUIString(sOpenLink) + QStringLiteral("\">Star %3 of %1</a>"));
}

} // namespace kl::test
