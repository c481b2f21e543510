// The fixed rows of the shipped databases: every id, code and row the program
// and the upgrades look up. Each case is a query returning a number.
#include "common/names/DisplayName.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "support/ProjectFixture.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace kl;

namespace {

// One expectation about a database file: a label, a query and the number the query must give.
// Typical queries count the listed rows, so the number is how many are listed, or count the rows
// that break a rule, so the number is 0. A comparison such as COUNT(*) > 0 gives 1 or 0 in SQLite
// and serves where the exact count does not matter.
struct SeedCase {
    const char* what;
    // Held as UTF-8, because some queries contain Cyrillic literals such as 'Иван'. It has to be
    // converted with fromUtf8: fromLatin1 would turn each such letter into two wrong ones, and the
    // row would not be found.
    const char* sql;
    // Has to follow the list inside its query: the fixed event types name 26 keys, so one missing
    // row gives 25 and fails.
    int expected;
};

// These hold for both languages; translated texts are left to LanguageOfTheTexts. A tuple such as
// (EVEN_TYPE_ID, GED_CODE) IN (VALUES ...) matches only when all its columns agree, so a right key
// with a wrong code lowers the count. In the case of the fields after the upgrades, char(1057) is
// the Cyrillic letter С, which looks like a Latin C; the Latin letter would not match field 118.
// An underscore in LIKE stands for any one character, so ESCAPE '!' is needed to find codes with a
// real underscore.
const SeedCase kProjectCases[] = {
    {"version", "SELECT PARAM_VALUE = '181041' FROM CONFIG WHERE PARAM_NAME = 'VERSION'", 1},
    {"name, notes, language rows", "SELECT COUNT(*) FROM CONFIG WHERE PARAM_NAME IN ('NAME', 'NOTES', 'LANG')", 3},
    {"one row per setting", "SELECT COUNT(*) - COUNT(DISTINCT PARAM_NAME) FROM CONFIG", 0},
    {"place 1 is the top", "SELECT COUNT(*) FROM PLACE WHERE PLACE_ID = 1 AND PARENT_ID = -1 AND PLACE_TYPE_ID = 1", 1},
    {"place type 1", "SELECT COUNT(*) FROM PLACE_TYPE WHERE PLACE_TYPE_ID = 1", 1},
    {"geocoder place types", "SELECT COUNT(DISTINCT TYPE_NAME_EN) FROM PLACE_TYPE WHERE TYPE_NAME_EN IN ('administrative_area_level_1', "
     "'administrative_area_level_2', 'administrative_area_level_3', 'locality', 'sublocality', 'premise', 'subpremise', "
     "'street_number', 'sublocality_level_1', 'country', 'route')", 11},
    {"fixed event types", "SELECT COUNT(*) FROM EVEN_TYPE WHERE EVEN_TYPE_ID IN (58, 67, 69, 83, 84, 85, 95, 11, 13, 19, 32, 35, 39, "
     "46, 50, 54, 57, 59, 68, 79, 93, 94, 100, 23, 37, 51)", 26},
    {"GEDCOM codes of birth, death, burial, marriage, divorce, adoption",
     "SELECT COUNT(*) FROM EVEN_TYPE WHERE (EVEN_TYPE_ID, GED_CODE) IN (VALUES (67, 'BIRT'), (69, 'DEAT'), (58, 'BURI'), "
     "(83, 'MARR'), (85, 'DIV'), (95, 'ADOP'))", 6},
    {"a church wedding type", "SELECT COUNT(*) FROM EVEN_TYPE WHERE GED_CODE = 'WEDD'", 1},
    {"the program's own types at their keys", "SELECT COUNT(*) FROM EVEN_TYPE WHERE (EVEN_TYPE_ID, GED_CODE, EVEN_CAT_ID, ET_COUNT) IN "
     "(VALUES (102, 'BATTLE', 10, 1000), (103, 'FUNSERV', 4, 1), (104, 'MISSING', 10, 1), (105, 'WOUND', 10, 1000), "
     "(106, 'FEAT', 10, 1000), (107, 'TRAINING', 10, 1000), (108, '', 9, 1000), (109, '', 9, 1000), (110, 'CAPTIVE', 10, 1000))", 9},
    {"the program's own types are system types not offered in the menu",
     "SELECT COUNT(*) FROM EVEN_TYPE WHERE EVEN_TYPE_ID BETWEEN 102 AND 110 AND SYSTEM = 1 AND IS_SHOW = 0", 9},
    {"the program's own types have a participant and a witness",
     "SELECT COUNT(*) FROM EVEN_TYPE T WHERE T.EVEN_TYPE_ID BETWEEN 102 AND 110 AND "
     "(SELECT COUNT(*) FROM EVEN_TYPE_MEM M WHERE M.EVEN_TYPE_ID = T.EVEN_TYPE_ID AND M.STATUS = 1 AND M.IS_MAIN = 1 AND M.MEM_COUNT = 1) = 1 AND "
     "(SELECT COUNT(*) FROM EVEN_TYPE_MEM M WHERE M.EVEN_TYPE_ID = T.EVEN_TYPE_ID AND M.STATUS = 0 AND M.MEM_COUNT = 1000) = 1", 9},
    {"fields of the program's own types", "SELECT COUNT(*) FROM EVEN_TYPE_FIELD WHERE EVEN_TYPE_ID BETWEEN 102 AND 110", 13},
    {"categories 1, 4, 9, 10", "SELECT COUNT(*) FROM EVEN_CAT WHERE EVEN_CAT_ID IN (1, 4, 9, 10)", 4},
    {"punishments: a category of key 15 or less under 1",
     "SELECT COUNT(*) FROM EVEN_CAT WHERE EVEN_CAT_ID <= 15 AND PARENT_ID = 1 AND EVEN_CAT_ID IN "
     "(SELECT PARENT_ID FROM EVEN_CAT WHERE EVEN_CAT_ID > 15)", 1},
    {"above 110 only punishment types, in categories above 15",
     "SELECT COUNT(*) FROM EVEN_TYPE WHERE EVEN_TYPE_ID > 110 AND EVEN_CAT_ID <= 15", 0},
    {"punishment types exist", "SELECT COUNT(*) > 0 FROM EVEN_TYPE WHERE EVEN_TYPE_ID > 110", 1},
    {"fixed roles", "SELECT COUNT(*) FROM EVEN_TYPE_MEM WHERE (EVEN_TYPE_MEM_ID, EVEN_TYPE_ID, STATUS) IN (VALUES (1, 67, 1), (2, 67, 0), "
     "(3, 67, 0), (5, 83, 1), (6, 83, 2), (39, 84, 1), (40, 84, 2), (132, 85, 1), (133, 85, 2), (139, 95, 1), (140, 95, 0), (141, 95, 0))", 12},
    {"every role belongs to a type", "SELECT COUNT(*) FROM EVEN_TYPE_MEM WHERE EVEN_TYPE_ID NOT IN (SELECT EVEN_TYPE_ID FROM EVEN_TYPE)", 0},
    {"every type has its owner's role", "SELECT COUNT(*) FROM EVEN_TYPE T WHERE NOT EXISTS (SELECT 1 FROM EVEN_TYPE_MEM M "
     "WHERE M.EVEN_TYPE_ID = T.EVEN_TYPE_ID AND M.STATUS = 1)", 0},
    {"fixed fields", "SELECT COUNT(*) FROM EVEN_TYPE_FIELD WHERE EVEN_TYPE_FIELD_ID IN (21, 31, 34, 83, 90, 91, 103, 104, 111, 118, 122, "
     "136, 147, 154, 155, 186, 208, 210, 212, 215)", 20},
    {"no fields 209 and 211", "SELECT COUNT(*) FROM EVEN_TYPE_FIELD WHERE EVEN_TYPE_FIELD_ID IN (209, 211)", 0},
    {"fields as after the upgrades", "SELECT COUNT(*) FROM EVEN_TYPE_FIELD WHERE (EVEN_TYPE_FIELD_ID, FIELD_TYPE, GED_CODE, SORT_NO, DICT_ID) IN "
     "(VALUES (31, 'DICT', 'DESEASE', 3, 2), (34, 'DICT', 'REWARD13', 3, 1), (83, 'DICT', 'REWARD39', 3, 1), "
     "(90, 'DICT', 'SPECIALITY', 4, 6), (111, 'DICT', 'MRANK54', 3, 10), (118, 'DICT', char(1057) || 'RANK57', 3, 11), "
     "(136, 'DICT', 'MRANK68', 4, 10), (147, 'DICT', 'ORG', 2, 9), (154, 'DICT', 'SCHOOL', 2, 5), "
     "(155, 'DICT', 'SPECIALITY', 3, 6), (215, 'DICT', 'CHURCH100', 4, 8), (212, 'DICT', 'CEMET', 1, 4))", 12},
    {"field 91 at position 5, field 186 titled", "SELECT COUNT(*) FROM EVEN_TYPE_FIELD WHERE (EVEN_TYPE_FIELD_ID = 91 AND SORT_NO = 5) "
     "OR (EVEN_TYPE_FIELD_ID = 186 AND GED_CODE = 'TITLE')", 2},
    {"cemetery fields on burial", "SELECT COUNT(*) FROM EVEN_TYPE_FIELD WHERE EVEN_TYPE_ID = 58 AND GED_CODE IN ('CEMET', 'CEMETNO')", 2},
    {"fields the upgrades insert", "SELECT COUNT(*) FROM EVEN_TYPE_FIELD WHERE (EVEN_TYPE_ID, GED_CODE) IN (VALUES (46, 'SCHOOL'), "
     "(46, 'ISDONE'), (94, 'ORG'), (59, 'DESEASE'), (19, 'MRANK19'), (32, 'CHURCH32'), (50, 'CHURCH50'), (35, 'CHURCH35'))", 8},
    {"place fields", "SELECT COUNT(*) FROM EVEN_TYPE_FIELD WHERE EVEN_TYPE_FIELD_ID IN (103, 104, 122) AND FIELD_TYPE = 'PLACE'", 3},
    {"import fields: cause of death, employer, baptism", "SELECT COUNT(*) FROM EVEN_TYPE_FIELD WHERE (EVEN_TYPE_FIELD_ID, EVEN_TYPE_ID) IN "
     "(VALUES (21, 69), (208, 94), (210, 32))", 3},
    {"every field belongs to a type", "SELECT COUNT(*) FROM EVEN_TYPE_FIELD WHERE EVEN_TYPE_ID NOT IN (SELECT EVEN_TYPE_ID FROM EVEN_TYPE)", 0},
    {"DICT fields name a dictionary", "SELECT COUNT(*) FROM EVEN_TYPE_FIELD WHERE FIELD_TYPE = 'DICT' AND DICT_ID NOT BETWEEN 1 AND 11", 0},
    {"dictionaries 1 to 11", "SELECT COUNT(*) FROM DICTS WHERE DICT_ID BETWEEN 1 AND 11", 11},
    {"dictionary tables", "SELECT COUNT(*) FROM DICTS WHERE (DICT_ID, DICT_TABLE) IN (VALUES (1, 'REWARD'), (2, 'DESEASE'), (3, 'BATTLE'), "
     "(4, 'CEMETERY'), (5, 'SCHOOL'), (6, 'SPECIALITY'), (7, 'COUNTRY'), (8, 'CHURCH'), (9, 'ORG'), (10, 'MILI_RANK'), (11, 'CHURCH_RANK'))", 11},
    {"value lists 1 to 21", "SELECT COUNT(DISTINCT DICT_TYPE) FROM DICT_VAL WHERE DICT_TYPE BETWEEN 1 AND 21", 21},
    {"no other value lists", "SELECT COUNT(*) FROM DICT_VAL WHERE DICT_TYPE NOT BETWEEN 1 AND 21", 0},
    {"family and child types 1 and 2", "SELECT COUNT(*) FROM DICT_VAL WHERE DICT_TYPE IN (10, 11) AND DICT_ID IN (1, 2)", 4},
    {"quality and restriction 0 to 3", "SELECT COUNT(*) FROM DICT_VAL WHERE DICT_TYPE IN (12, 13) AND DICT_ID BETWEEN 0 AND 3", 8},
    {"task states 0 to 4", "SELECT COUNT(*) FROM DICT_VAL WHERE DICT_TYPE = 15 AND DICT_ID BETWEEN 0 AND 4", 5},
    {"reward kinds order 1 and medal 3", "SELECT COUNT(*) FROM DICT_VAL WHERE DICT_TYPE = 5 AND DICT_ID IN (1, 3)", 2},
    {"one code once per list", "SELECT COUNT(*) FROM (SELECT DICT_TYPE, DICT_ID FROM DICT_VAL GROUP BY 1, 2 HAVING COUNT(*) > 1)", 0},
    {"tabs 1 to 8 with their column sets", "SELECT COUNT(*) FROM TABS WHERE (TAB_ID, COLUMN_SET) IN (VALUES (1, 1), (2, 1), "
     "(3, 2), (4, 3), (5, 5), (6, 1), (7, 4), (8, 1))", 8},
    {"captivity on tab 5 at 11", "SELECT COUNT(*) FROM TAB_EVEN_TYPE WHERE TAB_ID = 5 AND EVEN_TYPE_ID = 110 AND SORT_NO = 11", 1},
    {"tab entries name types", "SELECT COUNT(*) FROM TAB_EVEN_TYPE WHERE EVEN_TYPE_ID NOT IN (SELECT EVEN_TYPE_ID FROM EVEN_TYPE) "
     "OR TAB_ID NOT IN (SELECT TAB_ID FROM TABS)", 0},
    {"document types 1 to 9", "SELECT COUNT(*) FROM DOC_TYPE WHERE DOC_TYPE_ID BETWEEN 1 AND 9", 9},
    {"extensions upper case without the dot", "SELECT COUNT(*) FROM FILE_EXT WHERE FILE_EXT <> upper(FILE_EXT) OR FILE_EXT LIKE '.%'", 0},
    {"photo and document extensions", "SELECT COUNT(*) FROM FILE_EXT WHERE (FILE_EXT, DOC_TYPE_ID) IN (VALUES ('JPG', 2), ('PDF', 8))", 2},
    {"qualities 0 to 3", "SELECT COUNT(*) FROM QUAY WHERE QUAY_CODE BETWEEN 0 AND 3", 4},
    {"name kinds 1 to 7 and no others", "SELECT COUNT(*) FROM PERS_NAME_TYPE WHERE PERS_NAME_TYPE_ID BETWEEN 1 AND 7 "
     "AND PERS_NAME_TYPE_NAME <> ''", 7},
    {"only name kinds 1 to 7", "SELECT COUNT(*) FROM PERS_NAME_TYPE", 7},
    {"album 1 at the top", "SELECT COUNT(*) FROM ALBUM WHERE ALBUM_ID = 1 AND PARENT_ID = -1 AND IMAGE_INDEX = 34 AND SORT_NO = 1", 1},
    {"only album 1", "SELECT COUNT(*) FROM ALBUM", 1},
    {"patronymics", "SELECT COUNT(*) FROM NAME_O WHERE NAME_MAIN = 'Иван' AND OTCH_NAME_M = 'Иванович' AND OTCH_NAME_F = 'Ивановна'", 1},
    {"display-name templates for each sex", "SELECT (SELECT COUNT(*) > 0 FROM TEMPL WHERE SEX_M = 1) + (SELECT COUNT(*) > 0 FROM TEMPL "
     "WHERE SEX_F = 1) + (SELECT COUNT(*) > 0 FROM TEMPL WHERE SEX_N = 1)", 3},
    {"display-name templates have parts", "SELECT COUNT(*) FROM TEMPL T WHERE NOT EXISTS (SELECT 1 FROM TEMPL_ITEM I WHERE I.TEMPL_ID = T.TEMPL_ID)", 0},
    {"document kinds", "SELECT COUNT(*) > 0 FROM DOC_KIND", 1},
    {"fact types of occupation, residence, phone, e-mail", "SELECT COUNT(*) FROM FACT_TYPE WHERE FACT_TYPE_ID IN (12, 17, 18, 21)", 4},
    {"fact codes the panel, the settings and GEDCOM look up", "SELECT COUNT(*) FROM FACT_TYPE WHERE (FACT_TYPE_ID, FACT_TYPE_CODE, "
     "COLUMN_TYPE, COLUMN_SIZE) IN (VALUES (10, 'HEIGHT', 'TEXT', 50), (11, 'WEIGHT', 'TEXT', 50), (13, 'EYES', 'LIST', 50), "
     "(14, 'HAIR', 'LIST', 50), (15, 'BLOODGRP', 'LIST', 10), (18, 'PHON_M', 'TEXT', 30), (19, 'PHON_H', 'TEXT', 30), "
     "(21, 'EMAIL', 'TEXT', 100))", 8},
    {"no fact code of the program's own style", "SELECT COUNT(*) FROM FACT_TYPE WHERE FACT_TYPE_CODE LIKE '!_%' ESCAPE '!' "
     "OR FACT_TYPE_CODE LIKE '%!_1' ESCAPE '!' OR FACT_TYPE_CODE LIKE '%!_2' ESCAPE '!'", 0},
    {"fact codes unique ignoring case", "SELECT COUNT(*) FROM (SELECT UCASE(FACT_TYPE_CODE) FROM FACT_TYPE "
     "WHERE FACT_TYPE_CODE IS NOT NULL GROUP BY 1 HAVING COUNT(*) > 1)", 0},
};

// Reference books the upgrade copies by key: keyed from 1 without gaps.
const char* const kGaplessBooks[][2] = {
    {"REWARD", "REWARD_ID"}, {"COUNTRY", "COUNTRY_ID"}, {"BATTLE", "BATTLE_ID"}, {"CEMETERY", "CEMETERY_ID"},
    {"ORG", "ORG_ID"}, {"MILI_RANK", "MILI_RANK_ID"}, {"CHURCH_RANK", "CHURCH_RANK_ID"}, {"DOC_KIND", "DOC_KIND_ID"},
    {"DICT_VAL", "DICT_VAL_ID"}, {"TABS", "TAB_ID"}, {"DICTS", "DICT_ID"}, {"DESEASE", "DESEASE_ID"},
    {"SCHOOL", "SCHOOL_ID"}, {"SPECIALITY", "SPECIALITY_ID"}, {"CHURCH", "CHURCH_ID"},
};

// Opens one project template per test, chosen by the parameter, a language code. GoogleTest builds
// a new fixture object for each test, so no test works on a connection left by another.
class TemplateSeed : public ::testing::TestWithParam<const char*> {
protected:
    // Read-only, so that a test cannot change the file that the tests after it examine.
    void SetUp() override { db.open(test::templatePath(QString::fromLatin1(GetParam())), db::Connection::Mode::ReadOnly); }
    db::Connection db;
};

TEST_P(TemplateSeed, HoldsEveryFixedRow)
{
    // EXPECT rather than ASSERT lets the loop go on after a mismatch, so one run lists all the
    // wrong rows by their labels.
    for (const SeedCase& c : kProjectCases)
        EXPECT_EQ(db.scalar(QString::fromUtf8(c.sql)).toInt(), c.expected) << c.what;
}

// Compares the highest key with the number of rows. With distinct keys from 1 up, the two are
// equal only when no number is skipped: keys 1, 2, 3 give 3 and 3, while keys 1, 2, 4 give 4 and
// 3.
TEST_P(TemplateSeed, ReferenceBooksAreKeyedWithoutGaps)
{
    for (const auto& book : kGaplessBooks) {
        // Table and column names are put into the SQL with arg, as an SQL parameter can stand for
        // a value but not for a name.
        const QString table = QString::fromLatin1(book[0]);
        const QString key = QString::fromLatin1(book[1]);
        // MAX over an empty table is null. COALESCE turns it into 0, which equals the count, so an
        // empty book passes.
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COALESCE(MAX(%1), 0) FROM %2").arg(key, table)).toInt(),
                  db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt())
            << book[0];
    }
    // Battles form a tree inside their own table. A parent of 0 is accepted without a matching
    // row; any other number has to be the key of a battle, or the entry would hang under nothing.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM BATTLE WHERE PARENT_ID <> 0 AND PARENT_ID NOT IN (SELECT BATTLE_ID FROM BATTLE)")).toInt(), 0);
}

// Checks texts that differ between the two templates. Each one is found by a key or code that both
// templates share, not by its wording, so the same query serves both languages and only the
// expected text changes.
TEST_P(TemplateSeed, LanguageOfTheTexts)
{
    // Any parameter other than "ru" takes the English branch, so a third language would need its
    // own expected texts here and in the display name test.
    const bool ru = QString::fromLatin1(GetParam()) == QLatin1String("ru");
    // The setting is stored as text and holds the LANG_ID that kMasterCases expects for the same
    // language: 1 for Russian, 2 for English.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT PARAM_VALUE FROM CONFIG WHERE PARAM_NAME = 'LANG'")).toString(),
              ru ? QStringLiteral("1") : QStringLiteral("2"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT EVEN_TYPE_NAME FROM EVEN_TYPE WHERE EVEN_TYPE_ID = 39")).toString(),
              ru ? QStringLiteral("Награждение") : QStringLiteral("Award"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT TYPE_NAME FROM PLACE_TYPE WHERE TYPE_NAME_EN = 'locality'")).toString(),
              ru ? QStringLiteral("Город/Населенный пункт") : QStringLiteral("City/Settlement"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT ALBUM_NAME FROM ALBUM WHERE ALBUM_ID = 1")).toString(),
              ru ? QStringLiteral("Документы") : QStringLiteral("Documents"));
    QStringList kinds;
    // The order by key matters, because the expected list is compared by position: its second
    // entry is kind 2, the birth name. Without ORDER BY the rows could come in another order.
    db::Statement st(db, QStringLiteral("SELECT PERS_NAME_TYPE_NAME FROM PERS_NAME_TYPE ORDER BY PERS_NAME_TYPE_ID"));
    while (st.step())
        kinds << st.text(0);
    const QStringList expectedKinds = ru ? QStringList{QStringLiteral("Псевдоним"), QStringLiteral("Имя при рождении"),
                                      QStringLiteral("Имя иммигранта"), QStringLiteral("Девичья фамилия"),
                                      QStringLiteral("Имя в браке"), QStringLiteral("Прочее"),
                                      QStringLiteral("Имя в монашестве")}
                        : QStringList{QStringLiteral("Also known as"), QStringLiteral("Birth name"),
                                      QStringLiteral("Immigrant name"), QStringLiteral("Maiden name"),
                                      QStringLiteral("Married name"), QStringLiteral("Other"),
                                      QStringLiteral("Religious name")};
    // Comparing whole lists makes a missing, extra or swapped kind fail as well as a wrong word.
    EXPECT_EQ(kinds, expectedKinds);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT FACT_TYPE_NAME FROM FACT_TYPE WHERE FACT_TYPE_ID = 18")).toString(),
              ru ? QStringLiteral("Мобильный телефон") : QStringLiteral("Mobile phone"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT FACT_TYPE_NAME FROM FACT_TYPE WHERE FACT_TYPE_ID = 19")).toString(),
              ru ? QStringLiteral("Домашний телефон") : QStringLiteral("Home phone"));
}

// The templates' names read with one blank between the parts, the birth
// surname of a married woman in brackets after them.
TEST_P(TemplateSeed, DisplayNamesHaveSingleBlanks)
{
    // Reads the parts of one name template in the order they are printed. SORT_ID thus decides
    // whether the surname comes first, as in the Russian templates, or after the given name, as in
    // the English ones. A template without parts gives an empty list.
    const auto items = [&](int templ) {
        QList<TNameItem> list;
        // The column order matters: TNameItem is filled by position, so name, prefix, suffix and
        // empty value have to follow the order of its members.
        db::Statement st(db, QStringLiteral("SELECT ITEM_NAME, PRFX, SPFX, EMPTY_VALUE FROM TEMPL_ITEM WHERE TEMPL_ID = ? ORDER BY SORT_ID"));
        // Parameters are counted from 1, while the result columns read below are counted from 0.
        st.bind(1, templ);
        while (st.step())
            list.append(TNameItem{st.text(0), st.text(1), st.text(2), st.text(3)});
        return list;
    };
    // The man has neither MAR_SURN nor NSFX, so his name must show no brackets and no blank at its
    // end.
    const QHash<QString, QString> man{{QStringLiteral("SURN"), QStringLiteral("Ivanov")}, {QStringLiteral("GIVN"), QStringLiteral("Pyotr")},
                                      {QStringLiteral("MIDN"), QStringLiteral("Sergeyevich")}};
    // There is no MIDN here, so a template that lists the middle name must not leave a second
    // blank in its place. MAR_SURN is the part that appears in brackets.
    const QHash<QString, QString> wife{{QStringLiteral("SURN"), QStringLiteral("Ivanova")}, {QStringLiteral("GIVN"), QStringLiteral("Maria")},
                                       {QStringLiteral("MAR_SURN"), QStringLiteral("Smirnova")}};
    const bool ru = QString::fromLatin1(GetParam()) == QLatin1String("ru");
    // The templates are taken by fixed key, and the last argument goes with the template: 2 for
    // templates 1 and 2, -1 for template 3. The loop over the suffixed names keeps the same
    // pairing.
    EXPECT_EQ(BuildDisplayName(items(1), man, 2), ru ? QStringLiteral("Ivanov Pyotr Sergeyevich") : QStringLiteral("Pyotr Sergeyevich Ivanov"));
    EXPECT_EQ(BuildDisplayName(items(2), wife, 2), ru ? QStringLiteral("Ivanova Maria (Smirnova)") : QStringLiteral("Maria Ivanova (Smirnova)"));
    EXPECT_EQ(BuildDisplayName(items(3), man, -1), ru ? QStringLiteral("Ivanov Pyotr Sergeyevich") : QStringLiteral("Pyotr Sergeyevich Ivanov"));

    // The name's suffix follows the name, before a woman's birth surname, so
    // that a father and his son of the same name read apart.
    auto withSuffix = [](QHash<QString, QString> parts, const QString& nsfx) {
        // The map is passed by value, so adding NSFX here leaves man and wife as they were, and
        // each row of the table starts from the plain names.
        parts.insert(QStringLiteral("NSFX"), nsfx);
        return parts;
    };
    // Each row holds the expected name for both languages, and the loop picks one. The names use
    // Latin letters alone, which is why fromLatin1 is enough here, unlike for the queries.
    const struct {
        int templ;
        QHash<QString, QString> parts;
        const char* ru;
        const char* en;
    } suffixed[] = {
        {1, withSuffix(man, QStringLiteral("Sr.")), "Ivanov Pyotr Sergeyevich Sr.", "Pyotr Sergeyevich Ivanov Sr."},
        {1, withSuffix(man, QStringLiteral("Jr.")), "Ivanov Pyotr Sergeyevich Jr.", "Pyotr Sergeyevich Ivanov Jr."},
        {2, withSuffix(wife, QStringLiteral("II")), "Ivanova Maria II (Smirnova)", "Maria Ivanova II (Smirnova)"},
        {3, withSuffix(man, QStringLiteral("III")), "Ivanov Pyotr Sergeyevich III", "Pyotr Sergeyevich Ivanov III"},
    };
    // In the row for template 2 the suffix stands between the name and the brackets: Maria Ivanova
    // II (Smirnova). The failure message shows the English name even when the Russian template is
    // tested.
    for (const auto& c : suffixed)
        EXPECT_EQ(BuildDisplayName(items(c.templ), c.parts, c.templ == 3 ? -1 : 2), QString::fromLatin1(ru ? c.ru : c.en)) << c.en;
}

// Runs each TEST_P of the fixture once per code. The code selects the file in SetUp and the
// expected texts in the tests, so a new value here needs both a template file and texts for it.
INSTANTIATE_TEST_SUITE_P(Languages, TemplateSeed, ::testing::Values("ru", "en"));

// Expectations for KL.kldb, which serves both languages. Its TEMPL table is not that of the
// project templates: rows here describe cards, with font size, width and background, while rows
// there describe display names by sex. The picture check adds two counts, so it is 0 only when
// neither TEMPL nor TEMPL_C has a background picture. The thumbnail check takes bytes 2 to 4 of
// the image, as substr counts from 1; in a PNG file these are the letters PNG, 504E47 in hex.
const SeedCase kMasterCases[] = {
    {"version", "SELECT COUNT(*) FROM CONFIG WHERE PARAM_NAME = 'VERSION' AND PARAM_VALUE = '180112'", 1},
    {"no projects folder yet", "SELECT COUNT(*) FROM CONFIG WHERE PARAM_NAME = 'PROJ_PATH'", 0},
    {"no projects", "SELECT COUNT(*) FROM PROJ", 0},
    {"languages", "SELECT COUNT(*) FROM LANG WHERE (LANG_ID, LANG_NAME, LOCALE_ID, LANG_CODE, FILE_DB) IN (VALUES "
     "(1, 'Русский', 1049, 'RU', 'KL_RU.kldb'), (2, 'English', 1033, 'EN', 'KL_EN.kldb'))", 2},
    {"only those languages", "SELECT COUNT(*) FROM LANG", 2},
    {"my templates", "SELECT COUNT(*) FROM CATEGORY WHERE CAT_ID = 6 AND CAT_NAME = 'Мои шаблоны' AND CAT_NAME_EN = 'My templates'", 1},
    {"built-in card templates", "SELECT COUNT(*) FROM TEMPL WHERE TEMPL_ID IN (76, 77, 78) AND IS_MAIN = 1 AND CARD_FONT_SIZE = 9 "
     "AND CARD_WIDTH = 140", 3},
    {"the first default template", "SELECT COUNT(*) FROM TEMPL WHERE TEMPL_NAME = 'Стандарт (Портрет)' AND IS_MAIN = 1", 1},
    {"templates in listed categories", "SELECT COUNT(*) FROM TEMPL WHERE CAT_ID NOT IN (SELECT CAT_ID FROM CATEGORY)", 0},
    {"fan templates 1 and 76", "SELECT COUNT(*) FROM TEMPL_C WHERE TEMPL_ID IN (1, 76) AND IS_MAIN = 1", 2},
    {"fan templates in listed categories", "SELECT COUNT(*) FROM TEMPL_C WHERE CAT_ID NOT IN (SELECT CAT_ID FROM CATEGORY)", 0},
    {"no picture backgrounds", "SELECT (SELECT COUNT(*) FROM TEMPL WHERE BGR_TYPE = 3 OR BGR_IMAGE_FILE IS NOT NULL) + "
     "(SELECT COUNT(*) FROM TEMPL_C WHERE BGR_TYPE = 3 OR BGR_IMAGE_FILE IS NOT NULL)", 0},
    {"thumbnails are PNG pictures", "SELECT COUNT(*) FROM TEMPL WHERE hex(substr(TEMPL_IMAGE, 2, 3)) = '504E47'", 3},
    {"a frame", "SELECT COUNT(*) > 0 FROM FRAME WHERE SVG_CODE LIKE '%frame_graph%'", 1},
    {"frames of templates exist", "SELECT COUNT(*) FROM TEMPL WHERE CARD_FRM2_STYLE IS NOT NULL AND CARD_FRM2_STYLE NOT IN (SELECT FRAME_ID FROM FRAME)", 0},
    {"card fields", "SELECT COUNT(*) > 0 FROM CARD_FIELDS", 1},
    {"report template 1", "SELECT COUNT(*) FROM TEMPLR WHERE TEMPLR_ID = 1", 1},
    {"report styles 1 to 9", "SELECT COUNT(*) FROM TEMPLR_STYLE WHERE TEMPLR_ID = 1 AND (ELEM_ID, TAG_NAME, ELEM_CSS) IN (VALUES "
     "(1, 'body', 'font-family:Verdana, Arial; font-size:10pt;'), (2, 'h1', 'font-family:Verdana,arial; font-size:12pt'), "
     "(3, 'h3', 'font-family:Verdana,arial; font-size:12pt'), (4, 'p', 'margin:4'), "
     "(5, 'table', 'font-family:Verdana,arial; font-size:10pt;'), (6, 'th', 'border:solid windowtext 1pt;background-color:#e6e6e6'), "
     "(7, 'td', 'padding:1 4 1 4;spacing:0 0 0 0'), "
     "(8, '.st1', 'border-collapse:collapse;border:none;mso-border-alt:solid windowtext .5pt'), "
     "(9, '.st2', 'border:solid windowtext 1pt; vertical-align:top'))", 9},
    {"report styles have names", "SELECT COUNT(*) FROM TEMPLR_STYLE WHERE ELEM_NAME IS NULL OR ELEM_NAME_EN IS NULL", 0},
    {"report sections", "SELECT COUNT(*) FROM TEMPLR_ITEMS WHERE TEMPLR_ID = 1 AND (REPORT_CODE, SECTIONS) IN (VALUES "
     "('PLACE', 'HEAD_1;NAME_1;EVEN_1;DOCS_1;NOTE_1'), ('REWARD', 'HEAD_1;EVEN_1;NOTE_1'), ('CEMETERY', 'HEAD_1;EVEN_1;NOTE_1'), "
     "('CHURCH', 'HEAD_1;EVEN_1;NOTE_1'))", 4},
};

TEST(MasterSeed, HoldsEveryFixedRow)
{
    db::Connection db;
    // The file name is joined on directly, so binDir has to end with a separator.
    db.open(test::binDir() + QStringLiteral("KL.kldb"), db::Connection::Mode::ReadOnly);
    for (const SeedCase& c : kMasterCases)
        EXPECT_EQ(db.scalar(QString::fromUtf8(c.sql)).toInt(), c.expected) << c.what;
}

// Ties the master database to the files beside it: LANG names one template file per language, and
// a renamed or missing file would leave that language without a template.
TEST(MasterSeed, EveryLanguageNamesAnExistingTemplate)
{
    db::Connection db;
    db.open(test::binDir() + QStringLiteral("KL.kldb"), db::Connection::Mode::ReadOnly);
    db::Statement st(db, QStringLiteral("SELECT FILE_DB FROM LANG"));
    // That LANG has rows at all is checked by the test above, which expects exactly two. isFile is
    // false for a missing path and also for a folder, so an empty FILE_DB, which leaves just the
    // folder, fails too.
    while (st.step())
        EXPECT_TRUE(QFileInfo(test::binDir() + st.text(0)).isFile()) << st.text(0).toStdString();
}

} // namespace
