// A received project holds markup in every column, numbers, dates and flags
// included: no report shows it as markup.
#include "RegistersFixture.h"

#include "database/dates/DateCacheSync.h"
#include "support/MarkedProject.h"

#include <QRegularExpression>

using namespace kl;
using namespace kl::test;

namespace {

class MarkupFromDataTest : public RegistersFixture {
protected:
    // Builds `code` for `id` with every section of its list (hidden ones
    // included) and `extra` in view `flag`.
    QString buildInView(const QString& code, int id, int flag, const QString& extra)
    {
        QString sections = defaultReportSections(code) + extra;
        sections.replace(QRegularExpression(QStringLiteral("_\\d")), QStringLiteral("_%1").arg(flag));
        return build(code, id, QStringLiteral("M"), sections);
    }
};

} // namespace

TEST_F(MarkupFromDataTest, NoReportKindShowsMarkupFromAnyColumn)
{
    ctx.locale = QLocale(QLocale::English, QLocale::UnitedStates);
    const MarkedProject::Ids ids = MarkedProject(conn()).build();
    cache->clear();
    LoadDateCache(conn(), *cache);

    struct Kind {
        const char* code;
        int id;
        const char* extra; // sections beyond the default list
    };
    const Kind kinds[] = {
        {"PERS", ids.ivan, ""},
        {"PERS1", ids.petr, ""},
        {"PERS2", ids.father, ""},
        {"PERS3", -1, ""},
        {"PERS_CHRONO", ids.ivan, ""},
        {"PERS_BOOK", -1, ""},
        {"PERS_BIRTHDAY", -1, ""},
        {"FAM", ids.fam, ""},
        {"EVEN", ids.event, ""},
        {"DOC", ids.doc, ""},
        {"SOUR", ids.sour, ";CITAT_1"},
        {"REPO", ids.repo, ";SOURC_1"},
        {"EVENT_TYPE", ids.type, ""},
        {"PLACE", ids.place, ";NOTE_1"},
        {"DYNA", ids.dynasty, ""},
        {"REWARD", ids.reward, ""},
        {"CEMETERY", ids.cemetery, ""},
        {"CHURCH", ids.church, ""},
        {"TASK", ids.task, ""},
        {"STAT", -1, ""},
    };
    for (const Kind& k : kinds) {
        const QString code = QString::fromLatin1(k.code);
        for (int flag = 1; flag <= 3; ++flag) {
            SCOPED_TRACE(std::string(k.code) + " in view " + std::to_string(flag));
            const QString text = buildInView(code, k.id, flag, QString::fromLatin1(k.extra));
            ASSERT_FALSE(text.isEmpty());
            EXPECT_EQ(MarkedProject::elementsIn(text), QStringList());
            // The marked rows do reach the report (as text); the statistics
            // show their tables in the first view only.
            if (code != QLatin1String("STAT") || flag == 1) {
                EXPECT_TRUE(text.contains(MarkedProject::escapedStart())) << text.left(3000).toStdString();
            }
        }
    }
}

// A count of members is shown as the number it is; anything else stored
// there is shown as nothing.
TEST_F(MarkupFromDataTest, EventTypeMemberCountIsANumberOrNothing)
{
    ctx.locale = QLocale(QLocale::English, QLocale::UnitedStates);
    exec(QStringLiteral("INSERT INTO EVEN_TYPE (EVEN_TYPE_ID, EVEN_CAT_ID, EVEN_TYPE_NAME, IS_SHOW) VALUES (900, 1, 'Burial', 1)"));
    struct Case {
        QVariant stored;
        const char* shown;
    };
    const Case cases[] = {
        {3, "3"},
        {QStringLiteral("12"), "12"},
        {2.0, "2"},
        {QStringLiteral("<script>klmark()</script>"), ""},
        {QStringLiteral("4<b>"), ""},
        {QVariant(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        exec(QStringLiteral("DELETE FROM EVEN_TYPE_MEM"));
        exec(QStringLiteral("INSERT INTO EVEN_TYPE_MEM (EVEN_TYPE_ID, MEM_NAME_MEN, MEM_NAME_MISS, MEM_COUNT, IS_MAIN) VALUES "
                            "(900, 'Deceased', 'Deceased', ?, 1)"),
             {{{}, c.stored}});
        const QString table = build(QStringLiteral("EVENT_TYPE"), 900, QStringLiteral("M"), QStringLiteral("MEMBER_1"));
        EXPECT_TRUE(table.contains(QStringLiteral("<td class=\"st2\">Deceased</td><td class=\"st2\">%1</td></tr>")
                                       .arg(QString::fromLatin1(c.shown))))
            << table.toStdString();
        const QString list = build(QStringLiteral("EVENT_TYPE"), 900, QStringLiteral("M"), QStringLiteral("MEMBER_2"));
        EXPECT_TRUE(list.contains(QStringLiteral("</strong><em>%1</em>").arg(QString::fromLatin1(c.shown)))) << list.toStdString();
        EXPECT_FALSE(list.contains(QStringLiteral("klmark")));
    }
}
