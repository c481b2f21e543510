// The printable project statistics.
#include "RegistersFixture.h"

#include "database/statistics/PersStatistics.h"

using namespace kl;
using namespace kl::test;

namespace {

// Builds the project statistics report over a small database and searches the HTML text that comes
// back. Rows go in before build is called, so that the report can count them; then the tests look
// for exact pieces of markup, or have fieldRows cut one field's table into "value=count" strings.
// The second test also runs personStatistics and frequencyTable on the same connection and expects
// the report to agree with them. As markup is compared as text, a changed attribute or line break
// in the report fails these tests.
class StatReportTest : public RegistersFixture {
protected:
    void set(int persId, const QString& column, QVariant value)
    {
        // A column name cannot be bound as a parameter, so it is pasted into the SQL and must be a
        // plain PERS column. The two values bind in the order of the question marks: the value,
        // then the id.
        exec(QStringLiteral("UPDATE PERS SET %1 = ? WHERE PERS_ID = ?").arg(column), {{{}, value}, {{}, persId}});
    }
    // The value rows under a field's heading, as "value=count" pairs.
    static QStringList fieldRows(const QString& text, const QString& caption)
    {
        QStringList rows;
        // The closing tags are part of the search, so a caption that only begins like a longer one
        // does not match it. A caption that is not found gives an empty list.
        qsizetype at = text.indexOf(QStringLiteral("Statistics in the field ") + caption + QStringLiteral("</td></tr>"));
        if (at < 0)
            return rows;
        at = text.indexOf(QStringLiteral("\r\n"), at) + 2;
        while (text.mid(at, 6) == QStringLiteral("<tr>\r\n")) {
            // Skips the 6 characters of "<tr>\r\n" and the 16 of the opening st2 cell tag. The
            // value stays raw HTML, so expected strings carry entities such as &lt;.
            const qsizetype v = at + 6 + 16;
            const qsizetype vEnd = text.indexOf(QStringLiteral("</td>"), v);
            const qsizetype c = text.indexOf(QStringLiteral("<td class=\"st2\">"), vEnd) + 16;
            const qsizetype cEnd = text.indexOf(QStringLiteral("</td>"), c);
            rows << text.mid(v, vEnd - v) + QLatin1Char('=') + text.mid(c, cEnd - c);
            at = text.indexOf(QStringLiteral("</tr>\r\n"), cEnd) + 7;
        }
        return rows;
    }
};

} // namespace

TEST_F(StatReportTest, SectionsInTheOrderOfTheList)
{
    person(QStringLiteral("Ivan"));
    QString text = build(QStringLiteral("STAT"));
    EXPECT_TRUE(path.endsWith(QStringLiteral("/STAT250615-100000.html")));
    EXPECT_TRUE(text.contains(QStringLiteral("<body>\r\n<!-- Statistic project -->\r\n<H1 ALIGN=\"CENTER\">Statistics "
                                             "project</H1>\r\n<H3 ALIGN=\"LEFT\">Project properties</H3>")));
    const qsizetype proj = text.indexOf(QStringLiteral("Project properties"));
    const qsizetype general = text.indexOf(QStringLiteral("General Statistics"));
    const qsizetype fields = text.indexOf(QStringLiteral("Statistics on fields"));
    // indexOf gives -1 for a missing heading, so this chain proves that all three are present as
    // well as in order.
    EXPECT_TRUE(proj > 0 && proj < general && general < fields);
    EXPECT_TRUE(text.contains(QStringLiteral("<tr><td class=\"st2\" width=\"30%\">Number of persons:</td>"
                                             "<td class=\"st2\" width=\"70%\">1</td></tr>")));

    text = build(QStringLiteral("STAT"), -1, QString(), QStringLiteral("PROJ_0;STATC_1;STATF_0"));
    EXPECT_FALSE(text.contains(QStringLiteral("Project properties")));
    EXPECT_FALSE(text.contains(QStringLiteral("Statistics on fields")));
    EXPECT_TRUE(text.contains(QStringLiteral("<H3 ALIGN=\"LEFT\">General Statistics</H3>")));
}

TEST_F(StatReportTest, FiguresEqualTheStatisticsPage)
{
    const int a = person(QStringLiteral("A")), b = person(QStringLiteral("B"), QStringLiteral("F"), false);
    // C has the sex code N and D gets NULL below: two stored values that the report words alike.
    const int c = person(QStringLiteral("C"), QStringLiteral("N")), d = person(QStringLiteral("D"), QString());
    set(d, QStringLiteral("SEX"), QVariant());
    set(a, QStringLiteral("SURN"), QStringLiteral("Ivanov"));
    set(b, QStringLiteral("SURN"), QStringLiteral(""));
    exec(QStringLiteral("INSERT INTO DYNASTY (DYNASTY_NAME) VALUES ('Rurik')"));
    set(a, QStringLiteral("DYNASTY_ID"), conn().lastInsertId());
    set(c, QStringLiteral("DYNASTY_ID"), 999); // deleted
    exec(QStringLiteral("INSERT INTO FACT_TYPE (FACT_TYPE_NAME, COLUMN_TYPE, SHOW_IN_TBL, SHOW_IN_STAT, ACTIVE) "
                        "VALUES ('Soldier', 'BOOL', 0, 1, 1)"));
    const qint64 soldier = conn().lastInsertId();
    exec(QStringLiteral("INSERT INTO FACT_TYPE (FACT_TYPE_NAME, COLUMN_TYPE, SHOW_IN_TBL, SHOW_IN_STAT, ACTIVE) "
                        "VALUES ('Nick', 'TEXT', 0, 1, 1)"));
    const qint64 nick = conn().lastInsertId();
    // Only A gets the two facts; the other three persons have no PERS_FACT row for either type.
    exec(QStringLiteral("INSERT INTO PERS_FACT (PERS_ID, FACT_TYPE_ID, VALUE_NUMBER) VALUES (?, ?, 1)"), {{{}, a}, {{}, soldier}});
    exec(QStringLiteral("INSERT INTO PERS_FACT (PERS_ID, FACT_TYPE_ID, VALUE_TEXT) VALUES (?, ?, '')"), {{{}, a}, {{}, nick}});

    const QString text = build(QStringLiteral("STAT"));
    // The general figures as the page computes them.
    for (const StatFigure& f : personStatistics(conn(), 2025)) {
        const QString cell = QStringLiteral("<td class=\"st2\" align=\"center\">");
        // A figure that does not apply is null and must leave its cell empty, not print a zero.
        auto v = [](const QVariant& x) { return x.isNull() ? QString() : x.toString(); };
        EXPECT_TRUE(text.contains(QStringLiteral("<tr><td class=\"st2\">") + f.name + QStringLiteral("</td>") + cell
                                  + v(f.total) + QStringLiteral("</td>") + cell + v(f.men) + QStringLiteral("</td>")
                                  + cell + v(f.women) + QStringLiteral("</td></tr>")))
            << qPrintable(f.name);
    }
    QStringList sexes = fieldRows(text, QStringLiteral("Sex"));
    // Sorted so that the order of the rows does not matter. "not defined=1" is expected twice,
    // since N and NULL are counted as separate rows.
    sexes.sort();
    EXPECT_EQ(sexes, QStringList({QStringLiteral("Female=1"), QStringLiteral("Male=1"), QStringLiteral("not defined=1"),
                                  QStringLiteral("not defined=1")}));
    // No surname and an empty one are both not specified.
    const QStringList surnames = fieldRows(text, QStringLiteral("Last Name"));
    // C and D have no surname, which makes 2; B has the empty one, which makes 1.
    EXPECT_TRUE(surnames.contains(QStringLiteral("&lt;Not specified&gt;=2")));
    EXPECT_TRUE(surnames.contains(QStringLiteral("&lt;Not specified&gt;=1")));
    EXPECT_TRUE(fieldRows(text, QStringLiteral("Alive")).contains(QStringLiteral("No=1")));
    EXPECT_TRUE(fieldRows(text, QStringLiteral("Alive")).contains(QStringLiteral("Yes=3")));
    const QStringList lines = fieldRows(text, QStringLiteral("Family line"));
    EXPECT_TRUE(lines.contains(QStringLiteral("Rurik=1")));
    EXPECT_TRUE(lines.contains(QStringLiteral("=1"))); // the deleted one
    // The whole list is compared: persons without the fact add no "No" row.
    EXPECT_EQ(fieldRows(text, QStringLiteral("Soldier")), QStringList{QStringLiteral("Yes=1")});
    EXPECT_EQ(fieldRows(text, QStringLiteral("Nick")), QStringList{QStringLiteral("=1")});
    // The page counts the yes/no fact the same way.
    StatField field;
    field.fieldType = QStringLiteral("BOOL");
    field.showInTable = false;
    field.factTypeId = static_cast<int>(soldier);
    // ASSERT leaves the test when the size is wrong, so front() below is not called on an empty
    // table.
    ASSERT_EQ(frequencyTable(conn(), field).size(), 1u);
    EXPECT_EQ(frequencyTable(conn(), field).front().value, QStringLiteral("Yes"));
}
