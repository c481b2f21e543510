/*
 * Checks which anniversaries are announced on a given day, and how the announcements are cut to a
 * limit, worded, linked to mail and closed for the day. The database tests share a new project
 * with one person and no notification settings; they store a rule, add events and pass the day to
 * CollectReminders, so the results do not depend on the clock. The closed reminders are tested
 * apart, on a stored text that each call takes and returns.
 */
#include "database/reminders/Reminders.h"

#include "platform/core/Error.h"
#include "platform/db/Connection.h"
#include "support/ProjectFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace kl::test {
namespace {

class RemindersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        c.open(makeProject(dir.path(), QStringLiteral("en")));
        // Removes the settings a new project may bring, so a test that sets no rule sees what
        // happens when the rows are missing.
        c.exec(QStringLiteral("DELETE FROM CONFIG WHERE PARAM_NAME LIKE 'NOTIFICATION%'"));
        c.exec(QStringLiteral("INSERT INTO PERS (SEX, DISPLAY_NAME, IS_LIFE) VALUES ('F', 'Anna', 1)"));
        pers = c.lastInsertId();
    }
    // Replaces both settings, so calling it again in one test leaves no second row. A rule is an
    // event type and the number of days ahead, as in "67_3"; several are parted by semicolons.
    void setRule(const QString& rule, const QString& type = QStringLiteral("OPEN"))
    {
        c.exec(QStringLiteral("DELETE FROM CONFIG WHERE PARAM_NAME LIKE 'NOTIFICATION%'"));
        c.exec(QStringLiteral("INSERT INTO CONFIG (PARAM_NAME, PARAM_VALUE) VALUES ('NOTIFICATION_TYPE', ?), "
                              "('NOTIFICATION', ?)"),
               {{{}, type}, {{}, rule}});
    }
    // Writes the date first, because the event row needs its id; each id is read straight after
    // its own insert, before another one replaces it. Returns the id of the event, not of the
    // date.
    qint64 event(int d, int m, int y, int type = 67, int dateType = 1)
    {
        c.exec(QStringLiteral("INSERT INTO DATES (TYPE_ID, D1, M1, Y1) VALUES (?, ?, ?, ?)"),
               {{{}, dateType}, {{}, d}, {{}, m}, {{}, y}});
        const qint64 date = c.lastInsertId();
        c.exec(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID, DATE_ID) VALUES (?, ?, ?)"),
               {{{}, type}, {{}, pers}, {{}, date}});
        return c.lastInsertId();
    }
    // Declared before the connection, so it is destroyed after it: the database is let go before
    // its directory.
    TempDir dir;
    db::Connection c;
    qint64 pers = 0;
};

struct Case {
    QDate today;
    int d, m, y;
    const char* rule;
    // The expected values from daysLeft on are compared only when alerts is not 0; in the other
    // cases they are filler.
    int alerts, daysLeft, years;
    const char* when;
};

TEST_F(RemindersTest, AnniversaryTable)
{
    // The limit counts inclusively: with "67_3" on 10 June, the 13th is announced and the 14th is
    // not. Over the new year the coming date counts: from 30 December 2025 to 1 January 2026 is 2
    // days, and 2026 - 1950 gives 76 years. The empty part in "67_10;;68_1" is skipped.
    const Case cases[] = {
        {QDate(2025, 6, 10), 10, 6, 1980, "67_0", 1, 0, 45, "Today"},
        {QDate(2025, 6, 10), 13, 6, 1980, "67_3", 1, 3, 45, "After 3 days"},
        {QDate(2025, 6, 10), 14, 6, 1980, "67_3", 0, 0, 0, ""},
        {QDate(2025, 6, 10), 11, 6, 1980, "67_1", 1, 1, 45, "After 1 day"},
        {QDate(2025, 12, 30), 1, 1, 1950, "67_5", 1, 2, 76, "After 2 days"},
        {QDate(2025, 6, 10), 9, 6, 1980, "67_3", 0, 0, 0, ""},        // just past: next year's is far
        {QDate(2023, 2, 27), 29, 2, 2000, "67_5", 0, 0, 0, ""},       // no 29 February in 2023
        {QDate(2024, 2, 27), 29, 2, 2000, "67_5", 1, 2, 24, "After 2 days"},
        {QDate(2025, 6, 10), 12, 6, 2030, "67_5", 0, 0, 0, ""},       // an event still to come
        {QDate(2025, 6, 10), 12, 6, 1980, "68_5", 0, 0, 0, ""},       // another type's rule
        {QDate(2025, 6, 10), 12, 6, 1980, "67_10;;68_1", 1, 2, 45, "After 2 days"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2.%3.%4 %5").arg(k.today.toString(Qt::ISODate)).arg(k.d).arg(k.m).arg(k.y)
                         .arg(QString::fromUtf8(k.rule)).toStdString());
        // Only the links to the person are cleared. The DATES rows of earlier cases stay, but no
        // event points to them any more.
        c.exec(QStringLiteral("DELETE FROM PERS_EVEN"));
        setRule(QString::fromUtf8(k.rule));
        const qint64 ev = event(k.d, k.m, k.y);
        const auto r = CollectReminders(c, k.today);
        // Guards r[0] below; a wrong count ends the whole table, not just this case.
        ASSERT_EQ(static_cast<int>(r.size()), k.alerts);
        if (k.alerts) {
            EXPECT_EQ(r[0].PERS_EVEN_ID, ev);
            EXPECT_EQ(r[0].PERS_ID, pers);
            EXPECT_EQ(r[0].daysLeft, k.daysLeft);
            EXPECT_EQ(r[0].years, k.years);
            EXPECT_EQ(reminderWhenText(r[0].daysLeft), QString::fromUtf8(k.when));
            EXPECT_FALSE(r[0].typeName.isEmpty());
        }
    }
}

TEST_F(RemindersTest, OnlyFullSingleDatesAndOpenType)
{
    setRule(QStringLiteral("67_3"));
    event(0, 6, 1980);            // unknown day
    event(11, 6, 1980, 67, 2);    // a range or period
    EXPECT_TRUE(CollectReminders(c, QDate(2025, 6, 10)).empty());
    // The same day as a single date is announced, so the silence before came from the kind of date
    // and not from the rule.
    event(11, 6, 1980);
    EXPECT_EQ(CollectReminders(c, QDate(2025, 6, 10)).size(), 1u);
    // Rule and event stay as they were; the type alone switches the reminders off.
    setRule(QStringLiteral("67_3"), QStringLiteral("NEVER"));
    EXPECT_TRUE(CollectReminders(c, QDate(2025, 6, 10)).empty());
}

TEST_F(RemindersTest, MissingRowsAreAddedAndUsed)
{
    event(11, 6, 1980);
    // With no settings stored, the call writes the defaults to CONFIG and already uses them in the
    // same run: 11 June is one day ahead.
    const auto r = CollectReminders(c, QDate(2025, 6, 10));
    EXPECT_EQ(r.size(), 1u); // "67_1": births one day ahead
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT PARAM_VALUE FROM CONFIG WHERE PARAM_NAME = 'NOTIFICATION'")).toString(),
              QStringLiteral("67_1"));
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT PARAM_VALUE FROM CONFIG WHERE PARAM_NAME = 'NOTIFICATION_TYPE'")).toString(),
              QStringLiteral("OPEN"));
    // A number of days that cannot be read is an error, while an empty part of a rule is passed
    // over.
    setRule(QStringLiteral("67_x"));
    EXPECT_THROW(CollectReminders(c, QDate(2025, 6, 10)), Error);
}

TEST_F(RemindersTest, LimitKeepsTheNearestInFoundOrder)
{
    std::vector<TNotifyData> all;
    for (int i = 0; i < 25; ++i) {
        TNotifyData d;
        d.PERS_EVEN_ID = i;
        // The first five get 3 days, the other twenty 0 to 2, so a limit of 20 has one right
        // answer: cutting off the end of the list would keep the wrong ones.
        d.daysLeft = i < 5 ? 3 : (i % 3);
        all.push_back(d);
    }
    int more = 0;
    const auto shown = limitReminders(all, 20, more);
    EXPECT_EQ(more, 5);
    ASSERT_EQ(shown.size(), 20u);
    for (const TNotifyData& d : shown)
        EXPECT_GE(d.PERS_EVEN_ID, 5); // the five with 3 days left are dropped
    // The ids were given in rising order, so sorted ids mean that the choice by days left did not
    // reorder the list.
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end(),
                               [](const TNotifyData& a, const TNotifyData& b) { return a.PERS_EVEN_ID < b.PERS_EVEN_ID; }));
}

TEST_F(RemindersTest, ContactsTextAndMailLink)
{
    // Fact types 18 and 19 both end up among the phones, joined by a comma; 21 goes to the mail
    // addresses.
    c.exec(QStringLiteral("INSERT INTO PERS_FACT (PERS_ID, FACT_TYPE_ID, VALUE_TEXT) VALUES (?, 18, '+1 555'), "
                          "(?, 19, '+1 666'), (?, 21, 'anna@example.org')"),
           {{{}, pers}, {{}, pers}, {{}, pers}});
    const PersonContacts pc = personContacts(c, pers);
    EXPECT_EQ(pc.phones, QStringLiteral("+1 555, +1 666"));
    EXPECT_EQ(pc.emails, QStringLiteral("anna@example.org"));
    TNotifyData r;
    r.typeName = QStringLiteral("Birth");
    r.daysLeft = 0;
    r.years = 45;
    r.eventDate = QDate(1980, 6, 10);
    EXPECT_EQ(reminderText(r, true, pc),
              QStringLiteral("Event: Birth\r\nWhen: Today\r\nEvent date: 10.06.1980\r\n45 years later\r\n"
                             "+1 555, +1 666\r\nanna@example.org"));
    EXPECT_EQ(reminderText(r, false, pc),
              QStringLiteral("Event: Birth\r\nWhen: Today\r\nEvent date: 10.06.1980\r\n45 years later"));
    // The comma between addresses stays and the space goes, but ?, = and & inside an address are
    // encoded, so they remain part of it and add no cc or body to the link.
    EXPECT_EQ(reminderMailLink(QStringLiteral("a@b.c, x?cc=evil@d.e&body=hi")),
              QStringLiteral("mailto:a@b.c,x%3Fcc%3Devil@d.e%26body%3Dhi"));
    EXPECT_EQ(reminderMailLink(QStringLiteral("no address")), QString());
    EXPECT_EQ(reminderMailLink(QStringLiteral("mailto:a@b.c")), QStringLiteral("mailto:a@b.c"));
}


// The reminders closed today stay closed for the rest of the day, per project.
TEST(ClosedRemindersTest, KeptForTheDayAndTheProject)
{
    const QDate today(2026, 12, 15);
    // In the stored text a tab also parts the path from the ids, so the second path checks that a
    // tab of its own does not confuse the lookup.
    const QString a = QStringLiteral("/p/A.kldb"), b = QStringLiteral("/p/B\t2.kldb");
    QString stored = closedRemindersAdded(QString(), today, a, 7);
    stored = closedRemindersAdded(stored, today, a, 9);
    // Closing 7 again must do no harm: it reads back once. The 7 stored for b is kept apart from
    // it.
    stored = closedRemindersAdded(stored, today, a, 7);
    stored = closedRemindersAdded(stored, today, b, 7);
    EXPECT_EQ(closedRemindersOf(stored, today, a), (QSet<qint64>{7, 9}));
    EXPECT_EQ(closedRemindersOf(stored, today, b), (QSet<qint64>{7}));
    EXPECT_TRUE(closedRemindersOf(stored, today, QStringLiteral("/p/C.kldb")).isEmpty());
    // Another day starts afresh, and forgets the days before.
    const QDate tomorrow = today.addDays(1);
    EXPECT_TRUE(closedRemindersOf(stored, tomorrow, a).isEmpty());
    // Shows the stored form: the day on the first line, then a line with project path, tab and id.
    // The entries of both projects from the day before are gone.
    EXPECT_EQ(closedRemindersAdded(stored, tomorrow, a, 3), QStringLiteral("2026-12-16\n/p/A.kldb\t3"));
    // Damaged texts read as nothing closed.
    for (const char* bad : {"", "garbage", "2026-12-15", "2026-12-15\nno tab", "2026-12-15\n/p/A.kldb\tx,,-"})
        EXPECT_TRUE(closedRemindersOf(QString::fromLatin1(bad), today, a).isEmpty()) << bad;

    std::vector<TNotifyData> all(3);
    all[0].PERS_EVEN_ID = 7;
    all[1].PERS_EVEN_ID = 8;
    all[2].PERS_EVEN_ID = 9;
    // 7 and 9 were closed for this project, so of the three only 8 is left.
    const std::vector<TNotifyData> left = withoutClosedReminders(all, closedRemindersOf(stored, today, a));
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].PERS_EVEN_ID, 8);
}

} // namespace
} // namespace kl::test
