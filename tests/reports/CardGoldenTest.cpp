// Every card in each of its view flags, compared with the files kept under
// tests/fixtures/reports (fixed clock, English texts, the C locale's dates).
// KL_UPDATE_GOLDEN=1 writes the files instead.
#include "ReportFixture.h"

#include "support/ProjectFixture.h"

#include <QDir>
#include <QRegularExpression>

using namespace kl;
using namespace kl::test;

namespace {

// Compares the HTML of the twelve record cards with stored files. One test fills a project with
// linked records, then builds each card through findReportKind with section flags 1, 2 and 3 and
// reads back the file the builder wrote. Ids can show up in the cards, so the records have to be
// inserted in a fixed order; a new row placed in between may change the stored texts.
class CardGoldenTest : public ReportFixture {
protected:
    // lastInsertId belongs to the connection, so it is read right after the statement, before
    // another insert can replace it.
    int insert(const QString& sql, const db::Params& params = {})
    {
        exec(sql, params);
        return static_cast<int>(conn().lastInsertId());
    }
};

} // namespace

TEST_F(CardGoldenTest, EveryCardInEveryForm)
{
    // Set here so that dates and numbers in the cards do not follow the settings of the machine.
    ctx.locale = QLocale(QLocale::English, QLocale::UnitedStates);
    // A Windows line break inside stored text; the family's notes and the event below both carry
    // it, so the stored files show how the cards turn it into HTML.
    const QString crlf = QStringLiteral("Line one") + QChar(13) + QChar(10) + QStringLiteral("line two");
    const int ivan = addPerson(QStringLiteral("Ivan Smirnov"), QStringLiteral("M"), false, date(1852, 3, 12, QStringLiteral("12 Mar 1852")));
    const int anna = addPerson(QStringLiteral("Anna Smirnova"), QStringLiteral("F"), true, date(1858, 8, 7, QStringLiteral("7 Aug 1858")));
    const int fam = addFamily(ivan, anna);
    // Each parameter is a pair with its first part left empty; the values are bound to the
    // question marks in their order.
    exec(QStringLiteral("UPDATE FAM SET NOTES = ? WHERE FAM_ID = ?"), {{{}, crlf}, {{}, fam}});
    addChild(fam, addPerson(QStringLiteral("Petr"), QStringLiteral("M"), true, date(1880, 1, 1, QStringLiteral("1880"))), 1);
    const int sour = source(QStringLiteral("Parish book"));
    exec(QStringLiteral("UPDATE SOUR SET AUTH = 'Consistory', NOTES = 'Kept in Tula' WHERE SOUR_ID = ?"), {{{}, sour}});
    const int doc = document(QStringLiteral("Letter"), jpeg(40, 30));
    exec(QStringLiteral("INSERT INTO FAM_DOC (FAM_ID, DOC_ID) VALUES (?, ?)"), {{{}, fam}, {{}, doc}});
    exec(QStringLiteral("INSERT INTO PERS_DOC (PERS_ID, DOC_ID) VALUES (?, ?)"), {{{}, ivan}, {{}, doc}});
    exec(QStringLiteral("INSERT INTO FAM_SOUR (FAM_ID, SOUR_ID, PAGE) VALUES (?, ?, 'f. 1')"), {{{}, fam}, {{}, sour}});
    exec(QStringLiteral("INSERT INTO DOC_SOUR (DOC_ID, SOUR_ID, PAGE) VALUES (?, ?, 'f. 2')"), {{{}, doc}, {{}, sour}});
    // Zarechye (41) lies inside Tula (40). The document and the event are placed at 41 while the
    // card is built for 40, so they belong to it only through the subtree.
    exec(QStringLiteral("INSERT INTO PLACE (PLACE_ID, PARENT_ID, SHORT_NAME, LONG_NAME, GOOGLE_NAME, LATITUDE, LONGITUDE) VALUES "
                        "(40, NULL, 'Tula', 'Tula', 'Russia, Tula', 54.2, 37.6), (41, 40, 'Zarechye', 'Zarechye', 'Russia, Tula, Zarechye', NULL, NULL)"));
    exec(QStringLiteral("INSERT INTO PLACE_NAME (PLACE_ID, DATE_START, DATE_END, SHORT_NAME, LONG_NAME, NOTES) VALUES "
                        "(40, '1777-01-01', NULL, 'Tula', 'Tula Viceroyalty', 'Renamed')"));
    exec(QStringLiteral("UPDATE DOC SET PLACE_ID = 41 WHERE DOC_ID = ?"), {{{}, doc}});
    const int type = insert(QStringLiteral("INSERT INTO EVEN_TYPE (EVEN_CAT_ID, EVEN_TYPE_NAME, GED_CODE, IS_SHOW) VALUES (1, 'Burial', 'BURI', 1)"));
    exec(QStringLiteral("INSERT INTO EVEN_TYPE_MEM (EVEN_TYPE_ID, MEM_NAME_MEN, MEM_NAME_MISS, MEM_COUNT, IS_MAIN) VALUES (?, 'Deceased', 'Deceased', 1, 1)"),
         {{{}, type}});
    // The value stored for a DICT field is a row id in the table that DICT_ID picks; with 4 that
    // is CEMETERY, so the event also belongs on the cemetery's card.
    const int where = insert(QStringLiteral("INSERT INTO EVEN_TYPE_FIELD (EVEN_TYPE_ID, FIELD_TYPE, FIELD_NAME, SORT_NO, DICT_ID) VALUES (?, 'DICT', 'Cemetery', 1, 4)"),
                             {{{}, type}});
    // This field gets no value, so the event card is built with a field left blank.
    insert(QStringLiteral("INSERT INTO EVEN_TYPE_FIELD (EVEN_TYPE_ID, FIELD_TYPE, FIELD_NAME, SORT_NO) VALUES (?, 'TEXT', 'Plot', 2)"), {{{}, type}});
    const int cem = insert(QStringLiteral("INSERT INTO CEMETERY (CEMETERY_NAME, CITY_NAME, PLACE_ID, OPEN_YEAR, SQUARE, IS_COLUMB, NOTES) VALUES "
                                          "('Old cemetery', 'Tula', 40, 1771, 12.5, 0, 'Closed in 1930')"));
    const int ev = event(ivan, type, date(1921, 1, 3, QStringLiteral("3 Jan 1921")), crlf);
    exec(QStringLiteral("UPDATE PERS_EVEN SET PLACE_ID = 41 WHERE PERS_EVEN_ID = ?"), {{{}, ev}});
    exec(QStringLiteral("INSERT INTO PERS_EVEN_VALUE (PERS_EVEN_ID, EVEN_TYPE_FIELD_ID, VALUE_NUMBER) VALUES (?, ?, ?)"),
         {{{}, ev}, {{}, where}, {{}, cem}});
    exec(QStringLiteral("INSERT INTO PERS_EVEN_SOUR (PERS_EVEN_ID, SOUR_ID, PAGE) VALUES (?, ?, 'f. 3')"), {{{}, ev}, {{}, sour}});
    exec(QStringLiteral("INSERT INTO PERS_EVEN_DOC (PERS_EVEN_ID, DOC_ID) VALUES (?, ?)"), {{{}, ev}, {{}, doc}});
    const int repo = insert(QStringLiteral("INSERT INTO REPO (REPO_NAME, COUNTRY, CITY, PHONE1, NOTES) VALUES ('State archive', 'Russia', 'Tula', '123', 'Open on Mondays')"));
    exec(QStringLiteral("UPDATE SOUR SET REPO_ID = ? WHERE SOUR_ID = ?"), {{{}, repo}, {{}, sour}});
    const int reward = insert(QStringLiteral("INSERT INTO REWARD (REWARD_NAME, QTY, MOTTO, FOUNDED_DATE) VALUES ('Order of St. Anne', 500, 'Amantibus', '1735-02-14')"));
    const int church = insert(QStringLiteral("INSERT INTO CHURCH (CHURCH_NAME, CONFESSION, WEB, PLACE_ID) VALUES ('Assumption', 'Orthodox', 'https://example.org/?a=1&b=2', 40)"));
    const int dyn = insert(QStringLiteral("INSERT INTO DYNASTY (DYNASTY_NAME, DYN_MEN_NAME, DYN_MISS_NAME, NOTES) VALUES ('Smirnovs', 'Smirnov', 'Smirnova', 'Gunsmiths')"));
    const int task = insert(QStringLiteral("INSERT INTO TASK (SUBJECT, DESCRIPTION, PRIORITY, STATUS, COMPLETED, START_DATE) VALUES "
                                           "('Find the will', 'Ask the archive', 1, 2, 50, '2024-01-05T09:15:00')"));

    struct Card {
        const char* code;
        int id;
        const char* extra; // sections beyond the default list
    };
    const Card cards[] = {
        {"FAM", fam, ""},          {"EVEN", ev, ""},          {"DOC", doc, ""},       {"EVENT_TYPE", type, ""},
        {"SOUR", sour, ";CITAT_1"}, {"REPO", repo, ";SOURC_1"}, {"REWARD", reward, ""}, {"CEMETERY", cem, ""},
        {"CHURCH", church, ""},    {"PLACE", 40, ";NOTE_1"},  {"DYNA", dyn, ""},      {"TASK", task, ""},
    };
    const QString folder = fixturesDir() + QStringLiteral("/reports/");
    // Only the presence of the variable counts, so KL_UPDATE_GOLDEN=0 writes the files too.
    const bool update = qEnvironmentVariableIsSet("KL_UPDATE_GOLDEN");
    if (update)
        QDir().mkpath(folder);
    for (const Card& c : cards) {
        const QString code = QString::fromLatin1(c.code);
        for (int flag = 1; flag <= 3; ++flag) {
            QString sections = defaultReportSections(code) + QString::fromLatin1(c.extra);
            // Gives all sections the same flag: with flag 2, "HEAD_1;NOTE_1" becomes
            // "HEAD_2;NOTE_2". The extra sections are joined on first so that they change with the
            // rest.
            sections.replace(QRegularExpression(QStringLiteral("_\\d")), QStringLiteral("_%1").arg(flag));
            ReportRequest r;
            r.code = code;
            r.sections = sections;
            r.recordId = c.id;
            QFile built(findReportKind(code)->builder(ctx, r, loaded));
            ASSERT_TRUE(built.open(QIODevice::ReadOnly)) << c.code;
            const QByteArray text = built.readAll();
            // One file for each card and flag, such as event_type-2.html, 36 in all.
            QFile golden(folder + QStringLiteral("%1-%2.html").arg(code.toLower()).arg(flag));
            if (update) {
                ASSERT_TRUE(golden.open(QIODevice::WriteOnly | QIODevice::Truncate));
                golden.write(text);
                // Nothing is compared in this mode, so the changed files have to be read before
                // they are kept.
                continue;
            }
            // A missing file stops the whole test here, while a difference in the text below is
            // noted and the loop goes on.
            ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << golden.fileName().toStdString();
            EXPECT_EQ(QString::fromUtf8(text), QString::fromUtf8(golden.readAll())) << c.code << " flag " << flag;
        }
    }
}
