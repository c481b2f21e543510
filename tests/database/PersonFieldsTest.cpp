/*
 * Checks the computed person and family fields of the data module and the captions it sends to the
 * main window. The field tests write rows, set the date clock, open qryPers or qryFam, locate a
 * row and read AGE or AGE_TOGETHER from it. The navigation test installs a recording main view and
 * looks at what UpdateNavCounts reports for open and closed datasets. The clock and the main view
 * are set through free functions, so the fixture resets both after each test.
 */
#include "support/DmTestProject.h"

#include "common/dates/DateClock.h"
#include "database/MainView.h"
#include "platform/db/Query.h"

namespace kl::test {

namespace {

// Captions are kept in the order they arrive, so a test can check both the latest one and whether
// a call added none.
class RecordingView : public MainView {
public:
    void setNavGroupCaption(NavGroup group, const QString& caption) override
    {
        captions.append({group, caption});
    }
    int persEvenColumnSet() const override { return columnSet; }
    void setRewardImage(const QByteArray& picture) override { rewards.append(picture); }

    QList<QPair<NavGroup, QString>> captions;
    QList<QByteArray> rewards;
    int columnSet = 0;
};

class PersonFields : public DmTestProject {
protected:
    void TearDown() override
    {
        setDateClock(std::nullopt);
        // A view declared in a test body is already destroyed when TearDown runs, so the pointer
        // has to be cleared before the base class takes the project down.
        setMainView(nullptr);
        DmTestProject::TearDown();
    }
};

} // namespace

TEST_F(PersonFields, LengthOfLifeTexts)
{
    struct Case {
        QVariant value;
        QVariant type;
        bool living;
        const char* text;
    };
    // The first two digits after the point are months and the next two are days: 0.0015 is 15 days
    // and 0.0001 is 1 day. Type -2 puts "~ " in front even of a null value, type 3 replaces the
    // number with a phrase, and the unknown type 9 gives nothing. The living get no text whatever
    // the type.
    const Case cases[] = {
        {0.05, 0, false, "5 months"},
        {0.0015, 0, false, "15 days"},
        {0.0001, {}, false, "1 day"},
        {42, 0, false, "42"},
        {42.0, -1, false, "42"},
        {0, 0, false, ""},
        {42, -2, false, "~ 42"},
        {{}, -2, false, "~ "},
        {20, 3, false, "Died in adolescence (from 15 to 20 years old)"},
        {42, 9, false, ""},
        {42, -1, true, ""},
        {20, 3, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString() + " / " + c.type.toString().toStdString());
        EXPECT_EQ(DmDatasets::lifeTimeText(c.value, c.type, c.living), QString::fromUtf8(c.text));
    }
}

TEST_F(PersonFields, YearsTogetherCountWholeYears)
{
    const int husband = addPerson(QStringLiteral("H"));
    const int wife = addPerson(QStringLiteral("W"), QStringLiteral("F"));
    const int fam = addFamily(husband, wife);
    const int wedding = addDate(1950, 5, 1);
    exec(QStringLiteral("UPDATE FAM SET DATE_START_ID = ? WHERE FAM_ID = ?"), {{{}, wedding}, {{}, fam}});
    // The query is reopened so that the field is worked out anew from the changed rows and clock.
    // Reopening loses the position, hence the locate before the read.
    auto together = [&](const QDate& today) {
        setDateClock(QDateTime(today, QTime(12, 0)));
        dm->qryFam->close();
        dm->qryFam->open();
        EXPECT_TRUE(dm->qryFam->locate(QStringLiteral("FAM_ID"), fam));
        return dm->qryFam->fieldByName(QStringLiteral("AGE_TOGETHER")).value();
    };
    // One day before the fiftieth anniversary the count is still 49; on the day itself it becomes
    // 50.
    EXPECT_EQ(together(QDate(2000, 4, 30)).toInt(), 49);
    EXPECT_EQ(together(QDate(2000, 5, 1)).toInt(), 50);

    // A range start counts from its middle day; a death with an unknown year does not end it.
    const int range = addDate(1950, -1, -1, 2, 1951);
    const int death = addDate(1980, 3, 3);
    const int unknown = addDate(-1, 5, 5);
    exec(QStringLiteral("UPDATE FAM SET DATE_START_ID = ? WHERE FAM_ID = ?"), {{{}, range}, {{}, fam}});
    exec(QStringLiteral("UPDATE PERS SET IS_LIFE = 0, DEAD_DATE_ID = ? WHERE PERS_ID = ?"), {{{}, death}, {{}, husband}});
    exec(QStringLiteral("UPDATE PERS SET IS_LIFE = 0, DEAD_DATE_ID = ? WHERE PERS_ID = ?"), {{{}, unknown}, {{}, wife}});
    // 1980 - 1950 is 30, less one because 3 March comes before 16 June. The clock's 2020 plays no
    // part once a death with a known year has ended the marriage.
    EXPECT_EQ(together(QDate(2020, 1, 1)).toInt(), 29); // 16 June 1950 to 3 March 1980

    // Divorced without a divorce date: no length at all.
    exec(QStringLiteral("UPDATE FAM SET IS_RAZVOD = 1 WHERE FAM_ID = ?"), {{{}, fam}});
    EXPECT_TRUE(together(QDate(2020, 1, 1)).isNull());
}

TEST_F(PersonFields, AgeOfLivingPersons)
{
    // The clock stands one day before the fiftieth birthday, so the living person is 49. The dead
    // one has the same birth date and must still have a null AGE.
    setDateClock(QDateTime(QDate(2000, 6, 1), QTime(12, 0)));
    const int born = addDate(1950, 6, 2);
    const int living = addPerson(QStringLiteral("L"), QStringLiteral("M"), true, born);
    const int dead = addPerson(QStringLiteral("D"), QStringLiteral("M"), false, born);
    dm->preparePersQuery();
    dm->qryPers->open();
    ASSERT_TRUE(dm->qryPers->locate(QStringLiteral("PERS_ID"), living));
    EXPECT_EQ(dm->qryPers->fieldByName(QStringLiteral("AGE")).asInteger(), 49);
    ASSERT_TRUE(dm->qryPers->locate(QStringLiteral("PERS_ID"), dead));
    EXPECT_TRUE(dm->qryPers->fieldByName(QStringLiteral("AGE")).isNull());
}

TEST_F(PersonFields, NavigationCountsAfterDeleteAndForClosedDatasets)
{
    RecordingView view;
    setMainView(&view);
    const int first = addPerson(QStringLiteral("First"));
    const int second = addPerson(QStringLiteral("Second"));
    dm->preparePersQuery();
    dm->qryPers->open();
    ASSERT_TRUE(dm->qryPers->locate(QStringLiteral("PERS_ID"), second));
    // The row is deleted behind the open dataset, whose cursor still stands on it. UpdateNavCounts
    // must reload, announce that once, and land on the row with the lowest id because the old one
    // is gone.
    exec(QStringLiteral("DELETE FROM PERS WHERE PERS_ID = ?"), {{{}, second}});
    int changes = 0;
    QObject::connect(dm->qryPers, &db::Dataset::dataChanged, [&] { ++changes; });
    dm->UpdateNavCounts(dm->qryPers, QStringLiteral("PERS_ID"));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(dm->qryPers->fieldByName(QStringLiteral("PERS_ID")).asInteger(),
              scalar(QStringLiteral("SELECT MIN(PERS_ID) FROM PERS")).toInt());
    Q_UNUSED(first);
    ASSERT_EQ(view.captions.size(), 1);
    EXPECT_EQ(view.captions[0].second, QStringLiteral("Persons (%1)").arg(count(QStringLiteral("PERS"))));

    addFamily(first, {});
    // qryFam was not opened here. The count still reaches the caption, and the dataset must stay
    // closed.
    dm->UpdateNavCounts(dm->qryFam, QStringLiteral("FAM_ID"));
    EXPECT_FALSE(dm->qryFam->active());
    EXPECT_EQ(view.captions.last().second, QStringLiteral("Families (%1)").arg(count(QStringLiteral("FAM"))));

    dm->UpdateNavCounts(dm->qryDoc, QStringLiteral("DOC_ID"));
    // Qt takes a single ampersand in a caption as a shortcut mark, so a visible one is written
    // twice.
    EXPECT_EQ(view.captions.last().second, QStringLiteral("Photos && documents (%1)").arg(count(QStringLiteral("DOC"))));

    const int before = view.captions.size();
    // Places get no caption, so the call must neither open the dataset nor add a record.
    dm->UpdateNavCounts(dm->qryPlace, QStringLiteral("PLACE_ID"));
    EXPECT_FALSE(dm->qryPlace->active());
    EXPECT_EQ(view.captions.size(), before);
}

} // namespace kl::test
