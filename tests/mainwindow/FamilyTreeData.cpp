/*
 * Fills a project database with eleven related people, their dates, places, occupations, drawn
 * portraits and four couples, inside one transaction. The rows are written in the order in which
 * they depend on each other: places, then persons with their dates, then families and children.
 * Inserting the persons builds a map from given name to PERS_ID, and the family and child steps
 * find their people through that map. The same map is returned, with two family ids added.
 */
#include "FamilyTreeData.h"

#include "platform/db/Connection.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

namespace kl::test {

namespace {

// A simple drawn portrait: a head and shoulders on a coloured ground.
QByteArray portrait(const QColor& ground, const QColor& hair, bool female)
{
    QImage img(220, 293, QImage::Format_RGB32);
    img.fill(ground);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 70, 90));
    // The ellipse runs from y 200 to 400 but the image ends at 293, so just its upper part shows,
    // as shoulders.
    p.drawEllipse(QRectF(20, 200, 180, 200));
    p.setBrush(hair);
    // Hair goes on before the face, which covers its middle. The face ends at y 180: a woman's
    // hair reaches 195 and shows below the chin, a man's stops at 160.
    p.drawEllipse(QRectF(55, female ? 45 : 50, 110, female ? 150 : 110));
    p.setBrush(QColor(236, 200, 170));
    p.drawEllipse(QRectF(68, 70, 84, 110));
    p.end();
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG", 85);
    return bytes;
}

} // namespace

// Inserts only, so the file must already hold the tables. The returned map gives PERS_ID by given
// name, and FAM_ID under the keys "fam:Arthur" and "fam:Robert".
QHash<QString, int> addFamilyTree(const QString& projectFile)
{
    db::Connection c;
    c.open(projectFile);
    db::Transaction t(c);
    QHash<QString, int> ids;
    // Adds a new DATES row on every call, even for a date already stored, and returns its id. 14,
    // 3, 1889 is stored as three numbers and as the text "14.03.1889".
    auto date = [&c](int d, int m, int y) {
        c.exec(QStringLiteral("INSERT INTO DATES (STYLE_ID, TYPE_ID, TYPE_D1, D1, M1, Y1, DATE_STR) VALUES (0, 1, 1, ?, ?, ?, ?)"),
               {{{}, d}, {{}, m}, {{}, y},
                {{}, QStringLiteral("%1.%2.%3").arg(d, 2, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0')).arg(y)}});
        return static_cast<int>(c.lastInsertId());
    };
    auto place = [&c](const char* name) {
        c.exec(QStringLiteral("INSERT INTO PLACE (LONG_NAME, GOOGLE_NAME) VALUES (?, '')"), {{{}, QString::fromUtf8(name)}});
        return static_cast<int>(c.lastInsertId());
    };
    const int york = place("York, England"), leeds = place("Leeds, England"), boston = place("Boston, Massachusetts, USA"),
              london = place("London, England");
    // One person to insert. A dy of 0 means living, and the death fields and lifeTime are then
    // ignored; a null occupation writes no fact.
    struct P {
        const char* given;
        const char* surname;
        const char* sex;
        int bd, bm, by;
        int birthPlace;
        int dd, dm, dy;
        int deathPlace;
        double lifeTime;
        const char* occupation;
        QColor ground;
        QColor hair;
    };
    // The life times are typed in, not computed, so they must change with the dates: 14.3.1889 to
    // 2.11.1961 gives 72.
    const P people[] = {
        {"Thomas", "Whitaker", "M", 14, 3, 1889, york, 2, 11, 1961, york, 72, "Stonemason", QColor(180, 190, 200), QColor(200, 200, 200)},
        {"Margaret", "Whitaker", "F", 9, 7, 1893, leeds, 21, 1, 1974, york, 80, "Seamstress", QColor(200, 185, 170), QColor(220, 220, 220)},
        {"Arthur", "Whitaker", "M", 5, 5, 1921, york, 30, 8, 1988, london, 67, "Railway engineer", QColor(170, 190, 210), QColor(90, 70, 50)},
        {"Edith", "Whitaker", "F", 17, 2, 1924, leeds, 12, 12, 2003, london, 79, "Teacher", QColor(210, 190, 200), QColor(120, 80, 50)},
        {"Robert", "Whitaker", "M", 23, 6, 1950, london, 0, 0, 0, 0, 0, "Architect", QColor(175, 200, 185), QColor(60, 45, 35)},
        {"Susan", "Whitaker", "F", 23, 6, 1950, london, 0, 0, 0, 0, 0, "Librarian", QColor(215, 200, 175), QColor(150, 100, 60)},
        {"Helen", "Whitaker", "F", 2, 9, 1953, london, 0, 0, 0, 0, 0, nullptr, QColor(190, 200, 220), QColor(180, 140, 80)},
        {"Claire", "Whitaker", "F", 11, 4, 1954, boston, 0, 0, 0, 0, 0, "Nurse", QColor(220, 200, 190), QColor(40, 30, 25)},
        {"James", "Whitaker", "M", 30, 1, 1979, boston, 0, 0, 0, 0, 0, "Software developer", QColor(185, 205, 215), QColor(70, 50, 40)},
        {"Emily", "Whitaker", "F", 8, 10, 1982, boston, 0, 0, 0, 0, 0, "Physician", QColor(225, 205, 210), QColor(160, 110, 70)},
        {"Daniel", "Fisher", "M", 19, 12, 1949, leeds, 0, 0, 0, 0, 0, "Accountant", QColor(200, 205, 190), QColor(100, 80, 60)},
    };
    // An id of 0 here makes the loop below leave out every occupation.
    const int occu = c.scalar(QStringLiteral("SELECT FACT_TYPE_ID FROM FACT_TYPE WHERE FACT_TYPE_CODE = 'OCCU' LIMIT 1")).toInt();
    for (const P& p : people) {
        const bool dead = p.dy > 0;
        const QString given = QString::fromUtf8(p.given);
        const QString name = given + QLatin1Char(' ') + QString::fromUtf8(p.surname);
        // The date() calls run while the parameters are built, before this insert, so
        // lastInsertId() below is the person's. Helen alone gets no portrait.
        c.exec(QStringLiteral("INSERT INTO PERS (SEX, DISPLAY_NAME, SURN, GIVN, IS_LIFE, BIRTH_DATE_ID, BIRTH_PLACE_ID, "
                              "DEAD_DATE_ID, DEAD_PLACE_ID, LIFE_TIME, LIFE_TIME_TYPE, IMAGE_FOTO) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?)"),
               {{{}, QString::fromLatin1(p.sex)}, {{}, name}, {{}, QString::fromUtf8(p.surname)}, {{}, given},
                {{}, dead ? 0 : 1}, {{}, date(p.bd, p.bm, p.by)}, {{}, p.birthPlace},
                {{}, dead ? QVariant(date(p.dd, p.dm, p.dy)) : QVariant()}, {{}, dead ? QVariant(p.deathPlace) : QVariant()},
                {{}, dead ? QVariant(p.lifeTime) : QVariant()},
                {{}, qstrcmp(p.given, "Helen") == 0 ? QVariant() : QVariant(portrait(p.ground, p.hair, *p.sex == 'F'))}});
        const int id = static_cast<int>(c.lastInsertId());
        // Given names must stay unique, or a later person would replace an earlier one in the map.
        ids.insert(given, id);
        if (p.occupation && occu > 0)
            c.exec(QStringLiteral("INSERT INTO PERS_FACT (PERS_ID, FACT_TYPE_ID, VALUE_TEXT) VALUES (?, ?, ?)"),
                   {{{}, id}, {{}, occu}, {{}, QString::fromUtf8(p.occupation)}});
    }
    // A null name, a year of 0 or a place of 0 is stored as NULL. A name not in the map would be
    // stored as 0.
    auto fam = [&](const char* man, const char* woman, int d, int m, int y, int placeId, bool divorced) {
        c.exec(QStringLiteral("INSERT INTO FAM (PERS1_ID, PERS2_ID, TYPE_ID, IS_RAZVOD, DATE_START_ID, PLACE_START_ID) "
                              "VALUES (?, ?, 1, ?, ?, ?)"),
               {{{}, man ? QVariant(ids.value(QString::fromLatin1(man))) : QVariant()},
                {{}, woman ? QVariant(ids.value(QString::fromLatin1(woman))) : QVariant()}, {{}, divorced ? 1 : 0},
                {{}, y ? QVariant(date(d, m, y)) : QVariant()}, {{}, placeId ? QVariant(placeId) : QVariant()}});
        return static_cast<int>(c.lastInsertId());
    };
    // Twins of one family share a nonzero number, as Robert and Susan share 1; the default 0 is
    // stored as NULL.
    auto child = [&](int famId, const char* who, int twins = 0) {
        c.exec(QStringLiteral("INSERT INTO CHILD (FAM_ID, PERS_ID, TYPE_ID, TWINS_ID) VALUES (?, ?, 1, ?)"),
               {{{}, famId}, {{}, ids.value(QString::fromLatin1(who))}, {{}, twins ? QVariant(twins) : QVariant()}});
    };
    const int f1 = fam("Thomas", "Margaret", 12, 6, 1919, york, false);
    child(f1, "Arthur");
    const int f2 = fam("Arthur", "Edith", 4, 8, 1947, london, false);
    child(f2, "Robert", 1);
    child(f2, "Susan", 1);
    child(f2, "Helen");
    const int f3 = fam("Robert", "Claire", 15, 5, 1976, boston, false);
    child(f3, "James");
    child(f3, "Emily");
    fam("Daniel", "Susan", 20, 3, 1972, leeds, true);
    // The prefix keeps a family's key apart from the person's own key "Arthur".
    ids.insert(QStringLiteral("fam:Arthur"), f2);
    ids.insert(QStringLiteral("fam:Robert"), f3);
    t.commit();
    return ids;
}

} // namespace kl::test
