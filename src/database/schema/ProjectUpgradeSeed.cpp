// Step 181040: the rows that projects made from the 181039 templates lack or
// hold with values nothing else reads: the top album, the name kinds the
// GEDCOM exchange reads by number, the fact codes the person panel, the
// settings and the GEDCOM exchange look up, and the column sets of the event
// tabs. Rows the user made or changed stay as they are, and every rule finds
// nothing left to do when it runs a second time.
#include "database/schema/ProjectUpgradeSteps.h"

#include "platform/db/Statement.h"

#include <QLocale>

#include <utility>
#include <vector>

namespace kl::upgrade {

using db::Connection;

namespace {

// A text of the Russian and of the English template.
struct Texts {
    const char* ru;
    const char* en;
    QString text(bool russian) const { return QString::fromUtf8(russian ? ru : en); }
};

bool isNull(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

// Documents are listed through an inner join with ALBUM, and those added
// outside an album go to album 1: without that row none of them is listed.
void addTopAlbum(Connection& db, int language)
{
    if (isNull(db.scalar(QStringLiteral("SELECT ALBUM_ID FROM ALBUM WHERE ALBUM_ID = 1")))) {
        const Texts name{"Документы", "Documents"};
        db.exec(QStringLiteral("INSERT INTO ALBUM (ALBUM_ID, PARENT_ID, ALBUM_NAME, IMAGE_INDEX, SORT_NO) "
                               "VALUES (1, -1, ?, 34, 1)"),
                {{{}, name.text(language == 1)}});
    }
    db.exec(QStringLiteral("UPDATE DOC SET ALBUM_ID = 1 WHERE ALBUM_ID IS NULL "
                           "OR ALBUM_ID NOT IN (SELECT ALBUM_ID FROM ALBUM)"));
}

// Name kinds 1 to 5 of the 181039 templates, and what each became.
const Texts kOldKinds[] = {{"Имя при рождении", "Birth name"},
                           {"Имя в браке", "Married name"},
                           {"Имя в монашестве", "Religious name"},
                           {"Псевдоним", "Pseudonym"},
                           {"Прочее", "Other"}};
const int kOldKindMovesTo[] = {2, 5, 7, 1, 6};
// Kinds 1 to 5 are the GEDCOM name types; 7 has no GEDCOM word.
const Texts kKinds[] = {{"Псевдоним", "Also known as"},       {"Имя при рождении", "Birth name"},
                        {"Имя иммигранта", "Immigrant name"}, {"Девичья фамилия", "Maiden name"},
                        {"Имя в браке", "Married name"},      {"Прочее", "Other"},
                        {"Имя в монашестве", "Religious name"}};

// Which template's kinds 1 to 5 the project holds unchanged: 1 Russian,
// 2 English, 0 neither (the user's kinds are then left alone).
int templateOfNameKinds(Connection& db)
{
    QStringList names;
    db::Statement st(db, QStringLiteral("SELECT PERS_NAME_TYPE_NAME FROM PERS_NAME_TYPE "
                                        "WHERE PERS_NAME_TYPE_ID BETWEEN 1 AND 5 ORDER BY PERS_NAME_TYPE_ID"));
    while (st.step())
        names << (st.isNull(0) ? QString() : st.text(0));
    for (int language : {1, 2}) {
        bool same = names.size() == 5;
        for (int i = 0; same && i < 5; ++i)
            same = names[i] == kOldKinds[i].text(language == 1);
        if (same)
            return language;
    }
    return 0;
}

void renumberNameKinds(Connection& db)
{
    const int language = templateOfNameKinds(db);
    if (language == 0)
        return;
    const bool russian = language == 1;

    // Old key -> new key: the template's kinds by meaning, every other kind
    // after the new ones in key order, keeping its text.
    std::vector<std::pair<qint64, qint64>> moves;
    for (int i = 0; i < 5; ++i)
        moves.emplace_back(i + 1, kOldKindMovesTo[i]);
    std::vector<std::pair<qint64, QVariant>> others;
    {
        db::Statement st(db, QStringLiteral("SELECT PERS_NAME_TYPE_ID, PERS_NAME_TYPE_NAME FROM PERS_NAME_TYPE "
                                            "WHERE PERS_NAME_TYPE_ID NOT BETWEEN 1 AND 5 ORDER BY PERS_NAME_TYPE_ID"));
        while (st.step())
            others.emplace_back(st.int64(0), st.value(1));
    }
    qint64 next = static_cast<qint64>(std::size(kKinds)) + 1;
    for (const auto& other : others)
        moves.emplace_back(other.first, next++);

    // The names follow in one statement, so that no name is moved twice.
    db.exec(QStringLiteral("DROP TABLE IF EXISTS temp.KL_NAME_KIND_MAP"));
    db.exec(QStringLiteral("CREATE TEMP TABLE KL_NAME_KIND_MAP (OLD_ID INTEGER PRIMARY KEY, NEW_ID INTEGER)"));
    {
        db::Statement ins(db, QStringLiteral("INSERT INTO temp.KL_NAME_KIND_MAP (OLD_ID, NEW_ID) VALUES (?, ?)"));
        for (const auto& [from, to] : moves) {
            ins.reset();
            ins.bind(1, from);
            ins.bind(2, to);
            ins.execute();
        }
    }
    db.exec(QStringLiteral("UPDATE PERS_NAME SET TYPE_ID = (SELECT M.NEW_ID FROM temp.KL_NAME_KIND_MAP AS M "
                           "WHERE M.OLD_ID = PERS_NAME.TYPE_ID) "
                           "WHERE TYPE_ID IN (SELECT OLD_ID FROM temp.KL_NAME_KIND_MAP)"));
    db.exec(QStringLiteral("DROP TABLE temp.KL_NAME_KIND_MAP"));

    db.exec(QStringLiteral("DELETE FROM PERS_NAME_TYPE"));
    db::Statement ins(db, QStringLiteral("INSERT INTO PERS_NAME_TYPE (PERS_NAME_TYPE_ID, PERS_NAME_TYPE_NAME) VALUES (?, ?)"));
    qint64 key = 1;
    for (const Texts& kind : kKinds) {
        ins.reset();
        ins.bind(1, key++);
        ins.bind(2, kind.text(russian));
        ins.execute();
    }
    for (const auto& other : others) {
        ins.reset();
        ins.bind(1, key++);
        ins.bind(2, other.second);
        ins.execute();
    }
}

struct FactRename {
    const char* from;
    const char* to;
    // Height and weight become text, as the GEDCOM import makes them.
    bool toText = false;
    // The phones take the name that goes with their new code only while they
    // carry a template's name: a name the user gave stays.
    Texts oldName = {nullptr, nullptr};
    Texts newName = {nullptr, nullptr};
};

const FactRename kFactRenames[] = {
    {"_HEIG", "HEIGHT", true},
    {"_WEIG", "WEIGHT", true},
    {"_EYES", "EYES"},
    {"_HAIR", "HAIR"},
    {"_BLOOD", "BLOODGRP"},
    {"PHON_1", "PHON_M", false, {"Телефон", "Phone"}, {"Мобильный телефон", "Mobile phone"}},
    {"PHON_2", "PHON_H", false, {"Телефон (дополнительный)", "Phone (other)"}, {"Домашний телефон", "Home phone"}},
    {"EMAIL_1", "EMAIL"},
};

// A stored number as the text a user would have typed: C locale, shortest form.
QString numberText(double value)
{
    return QLocale::c().toString(value, 'g', QLocale::FloatingPointShortest);
}

void numbersToText(Connection& db, qint64 factType)
{
    std::vector<std::pair<qint64, double>> values;
    {
        db::Statement st(db, QStringLiteral("SELECT PERS_FACT_ID, VALUE_NUMBER FROM PERS_FACT WHERE FACT_TYPE_ID = ? "
                                            "AND typeof(VALUE_NUMBER) IN ('integer', 'real') "
                                            "AND (VALUE_TEXT IS NULL OR VALUE_TEXT = '')"));
        st.bind(1, factType);
        while (st.step())
            values.emplace_back(st.int64(0), st.value(1).toDouble());
    }
    db::Statement upd(db, QStringLiteral("UPDATE PERS_FACT SET VALUE_TEXT = ? WHERE PERS_FACT_ID = ?"));
    for (const auto& [id, number] : values) {
        upd.reset();
        upd.bind(1, numberText(number));
        upd.bind(2, id);
        upd.execute();
    }
}

void renameFactCodes(Connection& db)
{
    for (const FactRename& r : kFactRenames) {
        const QString from = QString::fromLatin1(r.from);
        const QString to = QString::fromLatin1(r.to);
        const QVariant found = db.scalar(
            QStringLiteral("SELECT MIN(FACT_TYPE_ID) FROM FACT_TYPE WHERE UCASE(FACT_TYPE_CODE) = UCASE(?)"), {{{}, from}});
        if (isNull(found))
            continue;
        const qint64 id = found.toLongLong();
        // A type of the user's may already carry the new code: codes stay unique.
        if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM FACT_TYPE WHERE UCASE(FACT_TYPE_CODE) = UCASE(?) "
                                     "AND FACT_TYPE_ID <> ?"),
                      {{{}, to}, {{}, id}})
                .toInt()
            > 0)
            continue;
        db.exec(QStringLiteral("UPDATE FACT_TYPE SET FACT_TYPE_CODE = ? WHERE FACT_TYPE_ID = ?"), {{{}, to}, {{}, id}});
        if (r.oldName.ru) {
            const QString name =
                db.scalar(QStringLiteral("SELECT FACT_TYPE_NAME FROM FACT_TYPE WHERE FACT_TYPE_ID = ?"), {{{}, id}}).toString();
            for (const bool russian : {true, false})
                if (name == r.oldName.text(russian))
                    db.exec(QStringLiteral("UPDATE FACT_TYPE SET FACT_TYPE_NAME = ? WHERE FACT_TYPE_ID = ?"),
                            {{{}, r.newName.text(russian)}, {{}, id}});
        }
        if (r.toText) {
            // No change of PERS columns: a COL_n of the type keeps its values.
            db.exec(QStringLiteral("UPDATE FACT_TYPE SET COLUMN_TYPE = 'TEXT', COLUMN_SIZE = 50 WHERE FACT_TYPE_ID = ?"),
                    {{{}, id}});
            numbersToText(db, id);
        }
    }
    // Note fact types need a size, as the settings dialog checks: those of the
    // old templates had none.
    db.exec(QStringLiteral("UPDATE FACT_TYPE SET COLUMN_SIZE = 255 WHERE COLUMN_TYPE = 'MEMO' AND coalesce(COLUMN_SIZE, 0) = 0"));
}

struct TabSet {
    int tab;
    int columnSet;
    Texts name;
};

// The column sets: 1 standard, 2 education, 3 work place, 4 residence,
// 5 military, 6 award, 7 illnesses, 8 membership.
const TabSet kTabSets[] = {
    {1, 1, {"Основные", "Vital"}},
    {2, 1, {"Семья", "Family"}},
    {3, 2, {"Образование", "Education"}},
    {4, 3, {"Работа", "Career"}},
    {5, 5, {"Военная служба", "Military"}},
    {6, 1, {"Церковь", "Church"}},
    {7, 4, {"Места жительства", "Residence"}},
    {8, 1, {"Прочее", "Other"}},
};

// Step 181039 set every tab's COLUMN_SET to its key; only the template's tabs
// as it made them are corrected, a renamed or re-set tab keeps its set.
void setTabColumnSets(Connection& db)
{
    for (const TabSet& t : kTabSets)
        db.exec(QStringLiteral("UPDATE TABS SET COLUMN_SET = ? WHERE TAB_ID = ? AND COLUMN_SET = TAB_ID "
                               "AND COLUMN_SET <> ? AND TAB_NAME IN (?, ?)"),
                {{{}, t.columnSet}, {{}, t.tab}, {{}, t.columnSet}, {{}, t.name.text(true)}, {{}, t.name.text(false)}});
}

// The 181039 templates gave their name items a blank suffix (and the birth
// surname a blank prefix) although the display-name rule already puts one
// blank after every item, so every name read "Иванов  Пётр  Сергеевич". Only
// the template's own items as it made them are corrected, and the names built
// from them lose the doubled blanks.
void singleBlankNameItems(Connection& db)
{
    const int items = db.exec(QStringLiteral(
        "UPDATE TEMPL_ITEM SET SPFX = '' WHERE TEMPL_ITEM_ID BETWEEN 1 AND 10 AND TEMPL_ID BETWEEN 1 AND 3 "
        "AND ITEM_NAME IN ('SURN', 'GIVN', 'MIDN') AND PRFX = '' AND SPFX = ' '"), db::Params{});
    const int birthSurname = db.exec(QStringLiteral(
        "UPDATE TEMPL_ITEM SET PRFX = '(' WHERE TEMPL_ITEM_ID = 7 AND TEMPL_ID = 2 AND ITEM_NAME = 'MAR_SURN' "
        "AND PRFX = ' (' AND SPFX = ')'"), db::Params{});
    if (items + birthSurname > 0)
        db.exec(QStringLiteral("UPDATE PERS SET DISPLAY_NAME = trim(replace(replace(DISPLAY_NAME, '  ', ' '), '  ', ' '), ' ') "
                               "WHERE DISPLAY_NAME LIKE '%  %'"), db::Params{});
}

} // namespace

void step181040(Connection& db)
{
    addTopAlbum(db, projectLanguage(db));
    renumberNameKinds(db);
    renameFactCodes(db);
    setTabColumnSets(db);
    singleBlankNameItems(db);
}

} // namespace kl::upgrade
