#pragma once

#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

namespace kl::test {

// A project as a stranger could send it: rows of every kind a page shows,
// linked to each other, then every column of every table that is no key, no
// link and no picture holding markup, whatever its declared type (SQLite keeps
// text in a number, date or flag column). A few cells that name a row or a
// value's kind are put back on some rows afterwards, so that the pages reach
// the rows behind them; the same columns stay marked on the other rows.
class MarkedProject {
public:
    // The markup each marked cell holds (first, as cards shorten long texts);
    // the row's key follows it, so that unique columns stay unique.
    static QString marker()
    {
        return QStringLiteral("<b id=klmark>\"'<script>klmark()</script><img src=klmark onerror=klmark()>");
    }
    // What the columns a page may link hold: a script address, then the markup.
    static QString linkMarker() { return QStringLiteral("javascript:klmark()//") + marker(); }
    // The marker's elements and links as they would stand in a page that let
    // them through.
    static QStringList elements()
    {
        return {QStringLiteral("<b id=klmark"), QStringLiteral("<script>klmark"), QStringLiteral("<img src=klmark"),
                QStringLiteral("href=\"javascript:klmark"), QStringLiteral("href='javascript:klmark"),
                QStringLiteral("href=javascript:klmark"), QStringLiteral("src=\"javascript:klmark"),
                QStringLiteral("src='javascript:klmark")};
    }
    // The marker's start as a page shows it escaped for element text and
    // attributes (quotes may or may not be escaped before it).
    static QString escapedStart() { return QStringLiteral("&lt;b id=klmark&gt;"); }

    // The marker elements a page holds, each with a little of the text around it.
    static QStringList elementsIn(const QString& text)
    {
        QStringList found;
        for (const QString& e : elements()) {
            for (qsizetype at = text.indexOf(e); at >= 0; at = text.indexOf(e, at + 1))
                found << text.mid(qMax<qsizetype>(0, at - 80), 160);
        }
        return found;
    }

    explicit MarkedProject(db::Connection& connection) : c_(connection) {}

    struct Ids {
        int father = 0, ivan = 0, anna = 0, petr = 0, olga = 0;
        int fam = 0, parentsFam = 0, type = 0, event = 0, birth = 0, doc = 0, sour = 0, repo = 0;
        int place = 0, town = 0, reward = 0, cemetery = 0, church = 0, battle = 0, dynasty = 0, task = 0;
    };

    // The rows, then the markup.
    Ids build()
    {
        fill();
        mark();
        return ids;
    }

    Ids ids;

private:
    int insert(const QString& sql, const db::Params& params = {})
    {
        c_.exec(sql, params);
        return static_cast<int>(c_.lastInsertId());
    }
    // A date; its day, month and year are put back after the marking unless
    // `marked`, so that ages and birthdays reach the marked date texts.
    int date(int y, int m, int d, bool marked = false)
    {
        const int id = insert(QStringLiteral("INSERT INTO DATES (STYLE_ID, TYPE_ID, TYPE_D1, D1, M1, Y1, DATE_STR) VALUES (0, 1, 1, ?, ?, ?, ?)"),
                              {{{}, d}, {{}, m}, {{}, y}, {{}, QStringLiteral("%1.%2.%3").arg(d).arg(m).arg(y)}});
        if (!marked) {
            for (const auto& [column, value] : {std::pair{"TYPE_D1", 1}, {"D1", d}, {"M1", m}, {"Y1", y}})
                putBack(QStringLiteral("DATES"), QString::fromLatin1(column), id, value);
        }
        return id;
    }
    int person(const char* sex, const char* name, int birthYear, bool living)
    {
        const int dyn = ids.dynasty;
        const int id = insert(QStringLiteral("INSERT INTO PERS (SEX, DISPLAY_NAME, SURN, GIVN, IS_LIFE, BIRTH_DATE_ID, BIRTH_PLACE_ID, "
                                     "DEAD_DATE_ID, DEAD_PLACE_ID, DYNASTY_ID, NOTES, CREATE_DATE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                     "'n', '2020-01-01T10:00:00')"),
                      {{{}, QString::fromLatin1(sex)},
                       {{}, QString::fromLatin1(name)},
                       {{}, QStringLiteral("Smirnov")},
                       {{}, QString::fromLatin1(name)},
                       {{}, living ? 1 : 0},
                       {{}, date(birthYear, 3, 12)},
                       {{}, ids.town},
                       {{}, living ? QVariant() : QVariant(date(birthYear + 70, 1, 3))},
                       {{}, living ? QVariant() : QVariant(ids.town)},
                       {{}, dyn}});
        // Olga keeps a marked sex and a marked living flag.
        if (QLatin1String(name) != QLatin1String("Olga")) {
            putBack(QStringLiteral("PERS"), QStringLiteral("SEX"), id, QString::fromLatin1(sex));
            putBack(QStringLiteral("PERS"), QStringLiteral("IS_LIFE"), id, living ? 1 : 0);
        }
        return id;
    }

    // Every kind of row, linked the way the program links them.
    void fill()
    {
        ids.dynasty = insert(QStringLiteral("INSERT INTO DYNASTY (DYNASTY_NAME, DYN_MEN_NAME, DYN_MISS_NAME, NOTES) VALUES ('d', 'm', 'f', 'n')"));
        ids.place = insert(QStringLiteral("INSERT INTO PLACE (PARENT_ID, SHORT_NAME, LONG_NAME, GOOGLE_NAME, LATITUDE, LONGITUDE, NOTES) "
                                          "VALUES (NULL, 'Tula', 'Tula', 'Tula', 54.2, 37.6, 'n')"));
        ids.town = insert(QStringLiteral("INSERT INTO PLACE (PARENT_ID, SHORT_NAME, LONG_NAME, GOOGLE_NAME, LATITUDE, LONGITUDE) "
                                         "VALUES (?, 'Zarechye', 'Zarechye', 'Zarechye', 54.1, 37.5)"),
                          {{{}, ids.place}});
        insert(QStringLiteral("INSERT INTO PLACE_NAME (PLACE_ID, DATE_START, DATE_END, SHORT_NAME, LONG_NAME, NOTES) VALUES "
                              "(?, '1777-01-01', '1800-01-01', 'a', 'b', 'n')"),
               {{{}, ids.place}});
        ids.father = person("M", "Petr", 1820, false);
        ids.ivan = person("M", "Ivan", 1852, false);
        ids.anna = person("F", "Anna", 1858, true);
        ids.petr = person("M", "Petr", 1880, true);
        ids.olga = person("F", "Olga", 1882, true);
        insert(QStringLiteral("INSERT INTO PERS_NAME (PERS_ID, TYPE_ID, FULL_NAME, SURN, GIVN, NOTES) VALUES (?, "
                              "(SELECT MIN(PERS_NAME_TYPE_ID) FROM PERS_NAME_TYPE), 'f', 's', 'g', 'n')"),
               {{{}, ids.ivan}});
        ids.parentsFam = family(ids.father, QVariant(), {ids.ivan});
        ids.fam = family(ids.ivan, ids.anna, {ids.petr, ids.olga});
        insert(QStringLiteral("INSERT INTO TWINS (FAM_ID, TYPE_ID) VALUES (?, 1)"), {{{}, ids.fam}});
        c_.exec(QStringLiteral("UPDATE CHILD SET TWINS_ID = ? WHERE FAM_ID = ?"), {{{}, c_.lastInsertId()}, {{}, ids.fam}});

        ids.repo = insert(QStringLiteral("INSERT INTO REPO (REPO_NAME, CITY, EMAIL, WEB1, NOTES) VALUES ('r', 'c', 'a@b.c', "
                                         "'https://example.org', 'n')"));
        ids.sour = insert(QStringLiteral("INSERT INTO SOUR (SOUR_NAME, AUTH, MEDIA_TYPE, REPO_ID, LINK, NOTES) VALUES "
                                         "('s', 'a', '1', ?, 'https://example.org', 'n')"),
                          {{{}, ids.repo}});
        ids.doc = insert(QStringLiteral("INSERT INTO DOC (ALBUM_ID, DOC_NAME, FILE_NAME, FILE_EXT, FILE_PATH, FILE_SIZE, DATE_ID, "
                                        "PLACE_ID, NOTES) VALUES ((SELECT MIN(ALBUM_ID) FROM ALBUM), 'd', 'd.txt', 'txt', '', 10, ?, ?, 'n')"),
                         {{{}, date(1900, 1, 1, true)}, {{}, ids.town}});
        insert(QStringLiteral("INSERT INTO DOC_TXT (DOC_ID, TXT) VALUES (?, 't')"), {{{}, ids.doc}});
        ids.reward = insert(QStringLiteral("INSERT INTO REWARD (REWARD_NAME, QTY, MOTTO, FOUNDED_DATE, NOTES) VALUES ('r', 5, 'm', '1735-02-14', 'n')"));
        ids.cemetery = insert(QStringLiteral("INSERT INTO CEMETERY (CEMETERY_NAME, CITY_NAME, PLACE_ID, OPEN_YEAR, SQUARE, NOTES) "
                                             "VALUES ('c', 'c', ?, 1771, 12.5, 'n')"),
                              {{{}, ids.place}});
        ids.church = insert(QStringLiteral("INSERT INTO CHURCH (CHURCH_NAME, CONFESSION, WEB, PLACE_ID, FIRST_DATE_ID, NOTES) VALUES "
                                           "('c', 'o', 'https://example.org', ?, ?, 'n')"),
                            {{{}, ids.place}, {{}, date(1700, 1, 1)}});
        ids.battle = insert(QStringLiteral("INSERT INTO BATTLE (BATTLE_NAME, START_DATE, URL, NOTES) VALUES ('b', '1812-09-07', "
                                           "'https://example.org', 'n')"));
        ids.task = insert(QStringLiteral("INSERT INTO TASK (SUBJECT, DESCRIPTION, PRIORITY, STATUS, COMPLETED, START_DATE, TASK_FOR, "
                                         "PERS_ID) VALUES ('s', 'd', 1, 2, 50, '2024-01-05T09:15:00', 'me', ?)"),
                          {{{}, ids.ivan}});
        events();
        facts();
        links();
    }
    int family(int man, QVariant woman, std::initializer_list<int> children)
    {
        const int fam = insert(QStringLiteral("INSERT INTO FAM (PERS1_ID, PERS2_ID, TYPE_ID, IS_RAZVOD, NOTES) VALUES (?, ?, 1, 0, 'n')"),
                               {{{}, man}, {{}, woman}});
        for (const int child : children)
            insert(QStringLiteral("INSERT INTO CHILD (FAM_ID, PERS_ID, TYPE_ID) VALUES (?, ?, 1)"), {{{}, fam}, {{}, child}});
        return fam;
    }

    // An event type with members and a field of every kind, its events, and
    // a birth of every person.
    void events()
    {
        ids.type = insert(QStringLiteral("INSERT INTO EVEN_TYPE (EVEN_CAT_ID, EVEN_TYPE_NAME, GED_CODE, IS_SHOW, NOTES) VALUES "
                                         "((SELECT MIN(EVEN_CAT_ID) FROM EVEN_CAT), 'Burial', 'BURI', 1, 'n')"));
        const int main = insert(QStringLiteral("INSERT INTO EVEN_TYPE_MEM (EVEN_TYPE_ID, MEM_NAME_MEN, MEM_NAME_MISS, MEM_COUNT, IS_MAIN) "
                                               "VALUES (?, 'Deceased', 'Deceased', 1, 1)"),
                                {{{}, ids.type}});
        const int witness = insert(QStringLiteral("INSERT INTO EVEN_TYPE_MEM (EVEN_TYPE_ID, MEM_NAME_MEN, MEM_NAME_MISS, MEM_COUNT, IS_MAIN) "
                                                  "VALUES (?, 'Witness', 'Witness', 3, 0)"),
                                   {{{}, ids.type}});
        const int tab = insert(QStringLiteral("INSERT INTO TABS (TAB_NAME, TAB_HINT, SORT_NO) VALUES ('t', 'h', 1)"));
        insert(QStringLiteral("INSERT INTO TAB_EVEN_TYPE (TAB_ID, EVEN_TYPE_ID, SORT_NO) VALUES (?, ?, 1)"), {{{}, tab}, {{}, ids.type}});
        ids.event = insert(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID, DATE_ID, PLACE_ID, NOTES, SORT_NO) VALUES "
                                          "(?, ?, ?, ?, 'n', 1)"),
                           {{{}, ids.type}, {{}, ids.ivan}, {{}, date(1921, 1, 3)}, {{}, ids.town}});
        insert(QStringLiteral("INSERT INTO PERS_EVEN_MEM (PERS_EVEN_ID, EVEN_TYPE_MEM_ID, PERS_ID) VALUES (?, ?, ?)"),
               {{{}, ids.event}, {{}, main}, {{}, ids.ivan}});
        insert(QStringLiteral("INSERT INTO PERS_EVEN_MEM (PERS_EVEN_ID, EVEN_TYPE_MEM_ID, PERS_ID) VALUES (?, ?, ?)"),
               {{{}, ids.event}, {{}, witness}, {{}, ids.petr}});
        // The fields: references first (the value names a row), then the other kinds.
        const std::pair<int, int> references[] = {{1, ids.reward}, {3, ids.battle}, {4, ids.cemetery}, {8, ids.church}};
        int sort = 0;
        for (const auto& [dict, record] : references) {
            const int field = insert(QStringLiteral("INSERT INTO EVEN_TYPE_FIELD (EVEN_TYPE_ID, FIELD_TYPE, FIELD_NAME, SORT_NO, DICT_ID) "
                                                    "VALUES (?, 'DICT', 'f', ?, ?)"),
                                     {{{}, ids.type}, {{}, ++sort}, {{}, dict}});
            const int value = insert(QStringLiteral("INSERT INTO PERS_EVEN_VALUE (PERS_EVEN_ID, EVEN_TYPE_FIELD_ID, VALUE_NUMBER) VALUES (?, ?, ?)"),
                                     {{{}, ids.event}, {{}, field}, {{}, record}});
            putBack(QStringLiteral("EVEN_TYPE_FIELD"), QStringLiteral("FIELD_TYPE"), field, QStringLiteral("DICT"));
            putBack(QStringLiteral("PERS_EVEN_VALUE"), QStringLiteral("VALUE_NUMBER"), value, record);
        }
        for (const char* kind : {"TEXT", "MEMO", "BOOL", "INTEGER", "NUMBER", "DATE", "PLACE", "URL", "EMAIL"}) {
            const int field = insert(QStringLiteral("INSERT INTO EVEN_TYPE_FIELD (EVEN_TYPE_ID, FIELD_TYPE, FIELD_NAME, SORT_NO) "
                                                    "VALUES (?, ?, 'f', ?)"),
                                     {{{}, ids.type}, {{}, QString::fromLatin1(kind)}, {{}, ++sort}});
            insert(QStringLiteral("INSERT INTO PERS_EVEN_VALUE (PERS_EVEN_ID, EVEN_TYPE_FIELD_ID, VALUE_TEXT, VALUE_NUMBER, VALUE_MEMO) "
                                  "VALUES (?, ?, 'v', 1, 'm')"),
                   {{{}, ids.event}, {{}, field}});
            putBack(QStringLiteral("EVEN_TYPE_FIELD"), QStringLiteral("FIELD_TYPE"), field, QString::fromLatin1(kind));
        }
        // A field of a kind no one knows keeps its marked kind.
        insert(QStringLiteral("INSERT INTO EVEN_TYPE_FIELD (EVEN_TYPE_ID, FIELD_TYPE, FIELD_NAME, SORT_NO) VALUES (?, 'TEXT', 'f', ?)"),
               {{{}, ids.type}, {{}, ++sort}});
        // Everyone's birth, of the program's own birth type.
        const int birthType = c_.scalar(QStringLiteral("SELECT MIN(EVEN_TYPE_ID) FROM EVEN_TYPE WHERE GED_CODE = 'BIRT'")).toInt();
        for (const int p : {ids.father, ids.ivan, ids.anna, ids.petr, ids.olga}) {
            const int ev = insert(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID, DATE_ID, PLACE_ID, NOTES) SELECT ?, "
                                                 "PERS_ID, BIRTH_DATE_ID, BIRTH_PLACE_ID, 'n' FROM PERS WHERE PERS_ID = ?"),
                                  {{{}, birthType}, {{}, p}});
            if (p == ids.ivan)
                ids.birth = ev;
        }
        // A family event.
        insert(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID, PERS_ID2, DATE_ID, PLACE_ID, NOTES) VALUES "
                              "((SELECT MIN(EVEN_TYPE_ID) FROM EVEN_TYPE WHERE GED_CODE = 'MARR'), ?, ?, ?, ?, 'n')"),
               {{{}, ids.ivan}, {{}, ids.anna}, {{}, date(1879, 5, 5)}, {{}, ids.place}});
    }

    // A custom fact of every kind for Ivan.
    void facts()
    {
        const int cat = insert(QStringLiteral("INSERT INTO FACT_TYPE_CAT (FACT_TYPE_CAT_NAME, SORT_NO) VALUES ('c', 1)"));
        int sort = 0;
        for (const char* kind : {"TEXT", "MEMO", "BOOL", "INTEGER", "NUMBER", "DATE", "PLACE", "URL", "EMAIL", "DICT"}) {
            const int type = insert(QStringLiteral("INSERT INTO FACT_TYPE (FACT_TYPE_NAME, COLUMN_TYPE, SHOW_IN_TBL, SHOW_IN_STAT, ACTIVE, "
                                                   "FACT_TYPE_CAT_ID, SORT_NO, CATEGORY_NAME) VALUES ('f', ?, 1, 1, 1, ?, ?, 'c')"),
                                    {{{}, QString::fromLatin1(kind)}, {{}, cat}, {{}, ++sort}});
            const int fact = insert(QStringLiteral("INSERT INTO PERS_FACT (PERS_ID, FACT_TYPE_ID, VALUE_TEXT, VALUE_NUMBER, VALUE_MEMO, "
                                                   "DATE_ID, PLACE_ID, NOTES) VALUES (?, ?, 'v', 1, 'm', ?, ?, 'n')"),
                                    {{{}, ids.ivan}, {{}, type}, {{}, date(1870, 2, 2)}, {{}, ids.town}});
            for (const char* column : {"COLUMN_TYPE", "SHOW_IN_TBL", "SHOW_IN_STAT", "ACTIVE"})
                putBack(QStringLiteral("FACT_TYPE"), QString::fromLatin1(column), type,
                        column[0] == 'C' ? QVariant(QString::fromLatin1(kind)) : QVariant(1));
            insert(QStringLiteral("INSERT INTO PERS_FACT_SOUR (PERS_FACT_ID, SOUR_ID, PAGE) VALUES (?, ?, 'p')"),
                   {{{}, fact}, {{}, ids.sour}});
            insert(QStringLiteral("INSERT INTO PERS_FACT_DOC (PERS_FACT_ID, DOC_ID) VALUES (?, ?)"), {{{}, fact}, {{}, ids.doc}});
        }
    }

    // Citations and documents of every record that has them.
    void links()
    {
        const std::pair<const char*, int> cited[] = {{"PERS_SOUR (PERS_ID", ids.ivan}, {"FAM_SOUR (FAM_ID", ids.fam},
                                                      {"PERS_EVEN_SOUR (PERS_EVEN_ID", ids.event},
                                                      {"DOC_SOUR (DOC_ID", ids.doc},  {"PLACE_SOUR (PLACE_ID", ids.place}};
        for (const auto& [head, id] : cited)
            insert(QStringLiteral("INSERT INTO %1, SOUR_ID, PAGE, SOUR_TEXT, QUAY) VALUES (?, ?, 'p', 't', 1)")
                       .arg(QString::fromLatin1(head)),
                   {{{}, id}, {{}, ids.sour}});
        insert(QStringLiteral("INSERT INTO PERS_NAME_SOUR (PERS_NAME_ID, SOUR_ID, PAGE) SELECT MIN(PERS_NAME_ID), ?, 'p' FROM PERS_NAME"),
               {{{}, ids.sour}});
        const std::pair<const char*, int> documented[] = {{"PERS_DOC (PERS_ID", ids.ivan}, {"FAM_DOC (FAM_ID", ids.fam},
                                                          {"PERS_EVEN_DOC (PERS_EVEN_ID", ids.event},
                                                          {"PLACE_DOC (PLACE_ID", ids.place}, {"BATTLE_DOC (BATTLE_ID", ids.battle}};
        for (const auto& [head, id] : documented)
            insert(QStringLiteral("INSERT INTO %1, DOC_ID) VALUES (?, ?)").arg(QString::fromLatin1(head)), {{{}, id}, {{}, ids.doc}});
    }

    // Markup into every column that is no key, link or picture, then the
    // cells that must name a row or a kind put back.
    void mark()
    {
        const QStringList tables = rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' "
                                                       "ORDER BY name"));
        for (const QString& table : tables) {
            QStringList sets;
            db::Params params;
            for (const Column& col : columns(table)) {
                if (col.key || col.name.endsWith(QLatin1String("_ID")) || col.type.contains(QLatin1String("BLOB"))
                    || kLinks.contains(table + QLatin1Char('.') + col.name))
                    continue;
                sets << QStringLiteral("%1 = ? || rowid").arg(col.name);
                params.push_back({{}, kLinkColumns.contains(col.name) ? linkMarker() : marker()});
            }
            if (!sets.isEmpty())
                c_.exec(QStringLiteral("UPDATE %1 SET %2").arg(table, sets.join(QStringLiteral(", "))), params);
        }
        for (const Cell& cell : putBack_)
            c_.exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = ?").arg(cell.table, cell.column), {{{}, cell.value}, {{}, cell.row}});
    }
    struct Column {
        QString name, type;
        bool key;
    };
    std::vector<Column> columns(const QString& table)
    {
        std::vector<Column> out;
        auto st = c_.prepare(QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?)"));
        st->bindAll({{{}, table}});
        while (st->step())
            out.push_back({st->value(0).toString(), st->value(1).toString().toUpper(), st->value(2).toInt() > 0});
        return out;
    }
    QStringList rows(const QString& sql)
    {
        QStringList out;
        auto st = c_.prepare(sql);
        while (st->step())
            out << st->value(0).toString();
        return out;
    }
    struct Cell {
        QString table, column;
        int row;
        QVariant value;
    };
    void putBack(const QString& table, const QString& column, int row, const QVariant& value)
    {
        putBack_.push_back({table, column, row, value});
    }

    // Columns that name a row of a reference book (with the dictionary's own
    // kind): a marker there only hides the row, and the other rows of the
    // table show the marker anyway.
    inline static const QSet<QString> kLinks{QStringLiteral("DICT_VAL.DICT_TYPE")};

    // Columns of addresses a page may turn into links (the values of URL and
    // e-mail fields and facts included).
    inline static const QSet<QString> kLinkColumns{QStringLiteral("WEB"),   QStringLiteral("WEB1"),  QStringLiteral("WEB2"),
                                                   QStringLiteral("URL"),   QStringLiteral("LINK"),  QStringLiteral("EMAIL"),
                                                   QStringLiteral("WWW"),   QStringLiteral("PAGE"),  QStringLiteral("VALUE_TEXT"),
                                                   QStringLiteral("FILE_PATH"), QStringLiteral("FILE_NAME")};

    db::Connection& c_;
    std::vector<Cell> putBack_;
};

} // namespace kl::test
