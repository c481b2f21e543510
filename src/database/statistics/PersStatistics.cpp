/*
 * Works out the figures and frequency tables for a project's persons by letting SQLite do the
 * grouping and turning the results into display text. personStatistics fills per-sex accumulators
 * from grouped queries and formats them as rows. statisticsFields offers the fields that can be
 * counted, and a chosen StatField then goes to frequencyTable, which builds one grouping statement
 * over PERS or PERS_FACT. The field's factTypeId and showInTable decide the source, the checks and
 * the labels, so both functions must agree on what they mean. Nothing is kept between calls except
 * the compiled patterns and the built-in name list.
 */
#include "database/statistics/PersStatistics.h"

#include "common/strings/UIStrings.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/text/Numbers.h"


#include <QHash>
#include <QRegularExpression>

namespace kl {

namespace {

// A person whose SEX is neither M nor F counts in total only, so men plus women can be less than
// total.
struct BySex {
    qint64 total = 0, men = 0, women = 0;
};

// Totals of a "SELECT SEX, <sum>, <count> ... GROUP BY SEX" query.
struct SumBySex {
    // Index 0 takes in each row added, whatever its sex. Rows M 700/10, F 800/10 and an empty sex
    // 60/1 give sums 1560, 700, 800 and counts 21, 10, 10.
    double sum[3] = {0, 0, 0};   // total, men, women
    qint64 count[3] = {0, 0, 0};
    void add(const QString& sex, double s, qint64 c)
    {
        sum[0] += s;
        count[0] += c;
        if (sex == QStringLiteral("M")) {
            sum[1] += s;
            count[1] += c;
        } else if (sex == QStringLiteral("F")) {
            sum[2] += s;
            count[2] += c;
        }
    }
};

BySex countBySex(db::Connection& c, const QString& where)
{
    BySex r;
    // The condition is spliced into the text, so it must be empty or a whole clause that starts
    // with WHERE.
    db::Statement st(c, QStringLiteral("SELECT SEX, COUNT(*) FROM PERS ") + where + QStringLiteral(" GROUP BY SEX"));
    while (st.step()) {
        const qint64 n = st.int64(1);
        r.total += n;
        const QString sex = st.text(0);
        if (sex == QStringLiteral("M"))
            r.men += n;
        else if (sex == QStringLiteral("F"))
            r.women += n;
    }
    return r;
}

QVariant average(double sum, qint64 count)
{
    // Nobody counted gives a null value, which also keeps the division below from running with
    // zero.
    if (count <= 0)
        return {};
    return QString::number(text::roundHalfEven(sum / double(count)));
}

// The callers pass n > 0 as the flag, so a count of zero comes back as a null value and not as
// "0".
QVariant countText(qint64 n, bool byGroupPresent)
{
    // A sex without any row leaves its cell empty.
    if (!byGroupPresent)
        return {};
    return QString::number(n);
}

StatFigure averageRow(LocRes name, const SumBySex& s)
{
    return {GetUIString(name), average(s.sum[0], s.count[0]), average(s.sum[1], s.count[1]),
            average(s.sum[2], s.count[2])};
}

} // namespace

std::vector<StatFigure> personStatistics(db::Connection& c, int currentYear)
{
    std::vector<StatFigure> rows;
    // The first pass counts all persons, the second only the living; this order fixes the first
    // two rows of the result.
    for (const bool living : {false, true}) {
        const QString where = living ? QStringLiteral("WHERE IS_LIFE <> 0") : QString();
        const BySex b = countBySex(c, where);
        // COUNT(*) without GROUP BY yields a row even for an empty table, so the total reads "0"
        // while the cells for men and women stay empty.
        const QVariant total = c.scalar(QStringLiteral("SELECT COUNT(*) FROM PERS ") + where);
        rows.push_back({GetUIString(living ? sLivingPerson : sNumberPerson), QString::number(total.toLongLong()),
                        countText(b.men, b.men > 0), countText(b.women, b.women > 0)});
    }

    // Life expectancy: the dead whose length of life is known in years.
    SumBySex life;
    {
        // A null LIFE_TIME fails the >= 1 test and drops out of both the sum and the count, so
        // unknown lengths do not pull the average down.
        db::Statement st(c, QStringLiteral("SELECT SEX, SUM(LIFE_TIME), COUNT(*) FROM PERS WHERE IS_LIFE = 0 "
                                           "AND LIFE_TIME >= 1 AND (LIFE_TIME_TYPE IS NULL OR LIFE_TIME_TYPE = '' OR LIFE_TIME_TYPE IN (0, -1)) "
                                           "GROUP BY SEX"));
        while (st.step())
            life.add(st.text(0), st.real(1), st.int64(2));
    }
    // Age of the living: whole years from the year of birth to this year.
    SumBySex age;
    {
        // Only the year counts: with currentYear 2024 a birth year of 1980 adds 44, whatever the
        // month. Someone born in 2024 gives 0 and is left out of the sum and the count alike.
        db::Statement st(c, QStringLiteral("SELECT P.SEX, SUM(? - D.Y1), COUNT(*) FROM PERS AS P "
                                           "INNER JOIN DATES AS D ON P.BIRTH_DATE_ID = D.DATE_ID "
                                           "WHERE P.IS_LIFE <> 0 AND D.Y1 > 0 AND ? - D.Y1 >= 1 GROUP BY P.SEX"));
        // The two question marks are separate parameters, so the same year is bound twice.
        st.bind(1, currentYear);
        st.bind(2, currentYear);
        while (st.step())
            age.add(st.text(0), st.real(1), st.int64(2));
    }
    // Children: every child of every family of a man (as husband) or a woman
    // (as wife), over all men and all women of the project.
    SumBySex children;
    {
        // The divisor is all men or all women, with or without a family. Four men with six
        // children between them average 1.5 before rounding.
        const BySex all = countBySex(c, {});
        // The joins give one row per child and family, so a husband with two children in one
        // family and one in another adds 3.
        const QVariant men = c.scalar(QStringLiteral(
            "SELECT COUNT(*) FROM FAM AS F INNER JOIN CHILD AS C ON F.FAM_ID = C.FAM_ID "
            "INNER JOIN PERS AS P ON F.PERS1_ID = P.PERS_ID WHERE P.SEX = 'M'"));
        const QVariant women = c.scalar(QStringLiteral(
            "SELECT COUNT(*) FROM FAM AS F INNER JOIN CHILD AS C ON F.FAM_ID = C.FAM_ID "
            "INNER JOIN PERS AS P ON F.PERS2_ID = P.PERS_ID WHERE P.SEX = 'F'"));
        children.sum[1] = men.toDouble();
        children.count[1] = all.men;
        children.sum[2] = women.toDouble();
        children.count[2] = all.women;
        // A child with both parents recorded is counted on each side, and the divisor holds both
        // parents too. With 12 children through 10 men and 14 through 10 women, the total is 26 /
        // 20 = 1.3 before rounding. Persons of neither sex stay out of this total.
        children.sum[0] = children.sum[1] + children.sum[2];
        children.count[0] = all.men + all.women;
    }
    rows.push_back(averageRow(sAverageLifeExpectancy, life));
    rows.push_back(averageRow(sAverageAge, age));
    rows.push_back(averageRow(sAverageNumChild, children));
    return rows;
}

std::vector<StatField> statisticsFields(db::Connection& c)
{
    // These entries keep the defaults showInTable = true and factTypeId = -1, and the negative id
    // is how frequencyTable recognises a built-in field. A name added here must also go into its
    // builtIn list, or its table comes back empty.
    std::vector<StatField> fields = {
        {QStringLiteral("SEX"), GetUIString(sSex), QStringLiteral("TEXT")},
        {QStringLiteral("DYNASTY_ID"), GetUIString(sDyna), QStringLiteral("DYN_ID")},
        {QStringLiteral("SURN"), GetUIString(sSurName), QStringLiteral("TEXT")},
        {QStringLiteral("GIVN"), GetUIString(sName), QStringLiteral("TEXT")},
        {QStringLiteral("MIDN"), GetUIString(sMiddleName), QStringLiteral("TEXT")},
        {QStringLiteral("IS_LIFE"), GetUIString(sAlive), QStringLiteral("BOOL")},
    };
    if (!c.tableExists(QStringLiteral("FACT_TYPE")))
        return fields;
    static const QRegularExpression colName(QStringLiteral("^COL_[0-9]+$"));
    // Read once before the loop, so that checking a fact type needs no further query.
    const QStringList persColumns = c.columns(QStringLiteral("PERS"));
    db::Statement st(c, QStringLiteral("SELECT FACT_TYPE_ID, COLUMN_NAME, COLUMN_TYPE, FACT_TYPE_NAME, SHOW_IN_TBL "
                                       "FROM FACT_TYPE WHERE ACTIVE <> 0 AND SHOW_IN_STAT <> 0 ORDER BY FACT_TYPE_ID"));
    while (st.step()) {
        StatField f;
        f.factTypeId = static_cast<int>(st.int64(0));
        f.fieldName = st.text(1);
        f.fieldType = st.text(2);
        f.displayName = st.text(3);
        f.showInTable = st.int64(4) != 0;
        // Only a fact type read from PERS has its column name put into SQL; the others are looked
        // up in PERS_FACT by id and need no check.
        if (f.showInTable) {
            bool present = false;
            for (const QString& col : persColumns)
                present = present || col.compare(f.fieldName, Qt::CaseInsensitive) == 0;
            if (!colName.match(f.fieldName).hasMatch() || !present)
                continue;
        }
        fields.push_back(f);
    }
    return fields;
}

namespace {

// The counts of a column's values, the most frequent first. A text column
// groups its spellings without regard to case and labels each group with its
// most frequent spelling ("John" for 116 "John" and one "JOHN"); equal counts
// take the spelling that sorts first.
QString countStatement(const QString& column, bool text, const QString& fromWhere)
{
    // All values in a group are equal here, so MIN just returns the group's value under the name
    // FNAME.
    if (!text)
        return QStringLiteral("SELECT MIN(%1) AS FNAME, COUNT(*) AS CNT %2 GROUP BY %1 "
                              "ORDER BY COUNT(*) DESC, FNAME COLLATE NOCASE_U")
            .arg(column, fromWhere);
    // The innermost query counts exact spellings, the windows add them up per caseless group and
    // rank them, and RN = 1 keeps one row per group. "John" 116 and "JOHN" 1 both get CNT 117, and
    // only "John" has rank 1. NOCASE_U is not one of SQLite's own collations, so the connection
    // must have it registered.
    return QStringLiteral("SELECT FNAME, CNT FROM (SELECT V AS FNAME, "
                          "SUM(N) OVER (PARTITION BY V COLLATE NOCASE_U) AS CNT, "
                          "ROW_NUMBER() OVER (PARTITION BY V COLLATE NOCASE_U ORDER BY N DESC, V) AS RN "
                          "FROM (SELECT %1 AS V, COUNT(*) AS N %2 GROUP BY %1)) "
                          "WHERE RN = 1 ORDER BY CNT DESC, FNAME COLLATE NOCASE_U")
        .arg(column, fromWhere);
}

} // namespace

std::vector<StatValue> frequencyTable(db::Connection& c, const StatField& field)
{
    std::vector<StatValue> out;
    QString sql;
    const bool fixed = field.factTypeId < 0;
    if (field.showInTable) {
        static const QStringList builtIn = {QStringLiteral("SEX"),  QStringLiteral("DYNASTY_ID"),
                                            QStringLiteral("SURN"), QStringLiteral("GIVN"),
                                            QStringLiteral("MIDN"), QStringLiteral("IS_LIFE")};
        static const QRegularExpression colName(QStringLiteral("^COL_[0-9]+$"));
        // A column name cannot be bound as a parameter, so it is checked again here, whoever
        // filled in the field. A name that fails gives an empty table, not an error.
        if (fixed ? !builtIn.contains(field.fieldName)
                  : (!colName.match(field.fieldName).hasMatch() || !c.columnExists(QStringLiteral("PERS"), field.fieldName)))
            return out;
        // Text groups as the program compares it: without regard to case.
        sql = countStatement(db::quoteIdent(field.fieldName),
                             field.fieldType == QStringLiteral("TEXT") || field.fieldType == QStringLiteral("MEMO"),
                             QStringLiteral("FROM PERS"));
    } else {
        QString col = QStringLiteral("VALUE_TEXT");
        // Yes/no and number facts are stored in VALUE_NUMBER by the person editor.
        if (field.fieldType == QStringLiteral("DATE") || field.fieldType == QStringLiteral("PLACE") ||
            field.fieldType == QStringLiteral("INTEGER") || field.fieldType == QStringLiteral("BOOL") ||
            field.fieldType == QStringLiteral("NUMBER"))
            col = QStringLiteral("VALUE_NUMBER");
        else if (field.fieldType == QStringLiteral("MEMO"))
            col = QStringLiteral("VALUE_MEMO");
        // Any column other than VALUE_NUMBER gets the caseless text grouping. The parameter in
        // this condition is bound further down, under the same showInTable test.
        sql = countStatement(col, col != QStringLiteral("VALUE_NUMBER"),
                             QStringLiteral("FROM PERS_FACT WHERE FACT_TYPE_ID = ?"));
    }
    // Names are loaded up front, so the result loop looks them up by id without a query per row.
    QHash<qint64, QString> dynasties;
    if (field.fieldName == QStringLiteral("DYNASTY_ID") && fixed && c.tableExists(QStringLiteral("DYNASTY"))) {
        db::Statement d(c, QStringLiteral("SELECT DYNASTY_ID, DYNASTY_NAME FROM DYNASTY"));
        while (d.step())
            dynasties.insert(d.int64(0), d.text(1));
    }
    db::Statement st(c, sql);
    if (!field.showInTable)
        st.bind(1, field.factTypeId);
    while (st.step()) {
        StatValue v;
        v.count = static_cast<int>(st.int64(1));
        // NULL becomes an empty string, so the isEmpty tests below treat a missing value and an
        // empty one alike.
        QString text = st.isNull(0) ? QString() : st.text(0);
        if (!field.showInTable && !st.isNull(0) && st.value(0).typeId() == QMetaType::Double)
            text = QString::number(st.value(0).toDouble(), 'g', 15); // a stored 5.0 reads "5"
        // An empty text does not parse as a number and matches neither word, so a NULL ends up as
        // not specified.
        if (!field.showInTable && field.fieldType == QStringLiteral("BOOL")) {
            bool isNumber = false;
            const double n = text.toDouble(&isNumber);
            if ((isNumber && n != 0) || text == QStringLiteral("True"))
                v.value = GetUIString(sYes);
            else if ((isNumber && n == 0) || text == QStringLiteral("False"))
                v.value = GetUIString(sNo);
            else
                v.value = GetUIString(sNotspecified);
        } else if (!field.showInTable) {
            v.value = text;
        } else if (field.fieldType == QStringLiteral("BOOL")) {
            // Stored as 1/0; older files may hold the words.
            bool isNumber = false;
            const qint64 n = text.toLongLong(&isNumber);
            const QString up = text.toUpper();
            if ((isNumber && n != 0) || up == QStringLiteral("TRUE"))
                v.value = GetUIString(sYes);
            else if ((isNumber && n == 0) || up == QStringLiteral("FALSE"))
                v.value = GetUIString(sNo);
            else
                v.value = GetUIString(sNotspecified);
        } else if (field.fieldName == QStringLiteral("DYNASTY_ID") && fixed) {
            // An id without an entry in the hash gives an empty name, as NULL does.
            v.value = st.isNull(0) ? QString() : dynasties.value(st.int64(0));
        } else if (field.fieldName == QStringLiteral("SEX") && fixed) {
            v.value = text == QStringLiteral("M")   ? GetUIString(sMale)
                      : text == QStringLiteral("F") ? GetUIString(sFemale)
                                                    : GetUIString(sNotDefinedMale);
        } else if (field.fieldType == QStringLiteral("DATE") || field.fieldType == QStringLiteral("PLACE")) {
            // A missing id is shown as "0", so the value of a DATE or PLACE column is not left
            // blank.
            v.value = text.isEmpty() ? QStringLiteral("0") : text;
        } else {
            // The angle brackets set the placeholder apart from a stored text with the same
            // wording.
            v.value = text.isEmpty() ? QStringLiteral("<%1>").arg(GetUIString(sNotspecified)) : text;
        }
        out.push_back(v);
    }
    return out;
}

} // namespace kl
