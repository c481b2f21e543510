/*
 * Builds on the tree that addFamilyTree writes and derives events from it: births and deaths from
 * the PERS rows, marriages and a divorce from the FAM rows, then some hand-made details. Two
 * lambdas do the inserting and return the new row's key, and the keys needed later go into the
 * hash under prefixed names. The blocks depend on their order, since the wedding block looks up
 * the "marr:Robert" key that the family pass has stored. Everything runs on one connection inside
 * one transaction that is committed just before the hash is returned.
 */
#include "EventsData.h"

#include "FamilyTreeData.h"

#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

namespace kl::test {

QHash<QString, int> addFamilyEvents(const QString& projectFile)
{
    QHash<QString, int> ids = addFamilyTree(projectFile);
    QHash<int, QString> given; // persons only: family ids share the numbers
    for (auto it = ids.cbegin(); it != ids.cend(); ++it)
        if (!it.key().contains(QLatin1Char(':')))
            given.insert(it.value(), it.key());
    db::Connection c;
    c.open(projectFile);
    db::Transaction t(c);
    // Inserts one event and returns its key. A pers2 of 0 or less is written as NULL, so callers
    // pass -1 for an event of one person. An invalid QVariant serves the same purpose for a
    // missing date or place.
    auto even = [&c](int type, int pers, int pers2, const QVariant& date, const QVariant& place, const QString& notes) {
        c.exec(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID, PERS_ID2, DATE_ID, PLACE_ID, NOTES, "
                              "CREATE_DATE) VALUES (?, ?, ?, ?, ?, ?, '2024-05-01 10:00:00')"),
               {{{}, type}, {{}, pers}, {{}, pers2 > 0 ? QVariant(pers2) : QVariant()}, {{}, date}, {{}, place},
                {{}, notes}});
        return static_cast<int>(c.lastInsertId());
    };
    // Inserts an exact date and returns its key. The text form pads day and month to two digits,
    // so date(2, 9, 1981) stores "02.09.1981".
    auto date = [&c](int d, int m, int y) {
        c.exec(QStringLiteral("INSERT INTO DATES (STYLE_ID, TYPE_ID, TYPE_D1, D1, M1, Y1, DATE_STR) VALUES (0, 1, 1, ?, ?, ?, ?)"),
               {{{}, d}, {{}, m}, {{}, y},
                {{}, QStringLiteral("%1.%2.%3").arg(d, 2, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0')).arg(y)}});
        return static_cast<int>(c.lastInsertId());
    };
    // Births and deaths as the persons' rows give them.
    {
        db::Statement st(c, QStringLiteral("SELECT PERS_ID, BIRTH_DATE_ID, BIRTH_PLACE_ID, DEAD_DATE_ID, DEAD_PLACE_ID, "
                                           "DISPLAY_NAME FROM PERS ORDER BY PERS_ID"));
        std::vector<std::vector<QVariant>> rows;
        // The rows are collected first, so the SELECT has been stepped to its end before even()
        // writes through the same connection.
        while (st.step())
            rows.push_back({st.value(0), st.value(1), st.value(2), st.value(3), st.value(4), st.value(5)});
        for (const auto& r : rows) {
            const int pers = r[0].toInt();
            const QString name = given.value(pers);
            const int b = even(67, pers, -1, r[1], r[2], QString());
            ids.insert(QStringLiteral("birth:") + name, b);
            // The date alone decides: a person with a place of death but no date gets no death
            // event, while a birth is written even without a date.
            if (!r[3].isNull())
                ids.insert(QStringLiteral("death:") + name, even(69, pers, -1, r[3], r[4], QString()));
        }
    }
    {
        db::Statement st(c, QStringLiteral("SELECT FAM_ID, PERS1_ID, PERS2_ID, DATE_START_ID, PLACE_START_ID, IS_RAZVOD "
                                           "FROM FAM ORDER BY FAM_ID"));
        std::vector<std::vector<QVariant>> rows;
        while (st.step())
            rows.push_back({st.value(0), st.value(1), st.value(2), st.value(3), st.value(4), st.value(5)});
        for (const auto& r : rows) {
            const QString man = given.value(r[1].toInt());
            const int m = even(83, r[1].toInt(), r[2].toInt(), r[3], r[4], QStringLiteral("Wedding at the parish church"));
            // The key uses the first partner's name, so a second family of the same man would
            // replace the first entry.
            ids.insert(QStringLiteral("marr:") + man, m);
            // The date row is inserted while the arguments are evaluated, before even() runs, so
            // the key even() returns is still the event's. The divorce reuses the wedding's place.
            if (r[5].toInt() != 0)
                ids.insert(QStringLiteral("div:") + man, even(85, r[1].toInt(), r[2].toInt(), date(2, 9, 1981), r[4], QString()));
        }
    }
    // Robert's wedding: husband, wife and a witness, cited from the parish register.
    {
        const int marr = ids.value(QStringLiteral("marr:Robert"));
        const int mem[][2] = {{5, ids.value(QStringLiteral("Robert"))}, {6, ids.value(QStringLiteral("Claire"))},
                              {63, ids.value(QStringLiteral("Daniel"))}};
        for (const auto& m : mem)
            c.exec(QStringLiteral("INSERT INTO PERS_EVEN_MEM (PERS_EVEN_ID, EVEN_TYPE_MEM_ID, PERS_ID) VALUES (?, ?, ?)"),
                   {{{}, marr}, {{}, m[0]}, {{}, m[1]}});
        c.exec(QStringLiteral("INSERT INTO SOUR (SOUR_NAME, MEDIA_TYPE) VALUES ('Register of marriages, Boston 1976', '0')"));
        const int sour = static_cast<int>(c.lastInsertId());
        c.exec(QStringLiteral("INSERT INTO PERS_EVEN_SOUR (PERS_EVEN_ID, SOUR_ID, PAGE, QUAY) VALUES (?, ?, 'p. 112, entry 431', 3)"),
               {{{}, marr}, {{}, sour}});
    }
    // Education with its typed values.
    c.exec(QStringLiteral("INSERT INTO SPECIALITY (SPECIALITY_NAME) VALUES ('Civil engineering')"));
    const int civil = static_cast<int>(c.lastInsertId());
    c.exec(QStringLiteral("INSERT INTO SPECIALITY (SPECIALITY_NAME) VALUES ('Architecture')"));
    const int arch = static_cast<int>(c.lastInsertId());
    c.exec(QStringLiteral("INSERT INTO SCHOOL (SCHOOL_NAME) VALUES ('University of Leeds')"));
    const int leedsUni = static_cast<int>(c.lastInsertId());
    c.exec(QStringLiteral("INSERT INTO SCHOOL (SCHOOL_NAME) VALUES ('Architectural Association School, London')"));
    const int aa = static_cast<int>(c.lastInsertId());
    // Writes an education starting on 1 September of the year. Speciality and school go in as
    // numeric keys under fields 90 and 216, and graduation as the text "1" or "0" under field 217.
    auto educ = [&](const char* who, int year, int speciality, int school, bool done) {
        const int e = even(46, ids.value(QString::fromLatin1(who)), -1, date(1, 9, year), QVariant(), QString());
        const int values[][2] = {{90, speciality}, {216, school}};
        for (const auto& v : values)
            c.exec(QStringLiteral("INSERT INTO PERS_EVEN_VALUE (PERS_EVEN_ID, EVEN_TYPE_FIELD_ID, VALUE_NUMBER) VALUES (?, ?, ?)"),
                   {{{}, e}, {{}, v[0]}, {{}, v[1]}});
        c.exec(QStringLiteral("INSERT INTO PERS_EVEN_VALUE (PERS_EVEN_ID, EVEN_TYPE_FIELD_ID, VALUE_TEXT) VALUES (?, 217, ?)"),
               {{{}, e}, {{}, done ? QStringLiteral("1") : QStringLiteral("0")}});
        return e;
    };
    educ("Arthur", 1939, civil, leedsUni, true);
    ids.insert(QStringLiteral("educ:Robert"), educ("Robert", 1968, arch, aa, true));
    educ("Robert", 1975, civil, leedsUni, false);
    // Robert's undated residences and a dated move.
    const int robert = ids.value(QStringLiteral("Robert"));
    ids.insert(QStringLiteral("resA"), even(23, robert, -1, QVariant(), QVariant(), QStringLiteral("Residence A")));
    ids.insert(QStringLiteral("resB"), even(23, robert, -1, QVariant(), QVariant(), QStringLiteral("Residence B")));
    ids.insert(QStringLiteral("resC"), even(23, robert, -1, QVariant(), QVariant(), QStringLiteral("Residence C")));
    // The move has type 23 like the residences, which gives Robert four events of that type. The
    // test of a tab with a single type counts on this.
    ids.insert(QStringLiteral("move1990"), even(23, robert, -1, date(1, 6, 1990), QVariant(), QStringLiteral("Moved to Boston")));
    t.commit();
    return ids;
}

} // namespace kl::test
