/*
 * Collects what the family panel shows for one family. A single joined row supplies the family and
 * both partners; each partner block is turned into a card with a life line and an age line, and
 * the header is put together from the two names. Date and place texts are then fetched by key,
 * dates from the bound date cache when there is one. Nothing is written to the database.
 */
#include "database/panels/FamilyPanel.h"

#include "common/dates/DateCache.h"
#include "common/strings/UIStrings.h"
#include "database/dates/DateCacheSync.h"
#include "database/PersonEvents.h"
#include "database/TdmMain.h"
#include "platform/db/Statement.h"

namespace kl {

QString FamilyLifeLine(const QString& sex, bool isLife, int birthDateId, int deathDateId)
{
    // Both phrases are trimmed so that a blank one counts as missing. A living person without a
    // birth text therefore gets an empty line, while a dead one with only a death text gets "? - "
    // followed by that text.
    const QString b = BirthPhrase(0, sex, birthDateId, -1).trimmed();
    if (isLife)
        return b;
    const QString d = DeathPhrase(0, sex, deathDateId, -1, false).trimmed();
    if (b.isEmpty() && d.isEmpty())
        return {};
    return (b.isEmpty() ? QStringLiteral("?") : b) + QStringLiteral(" - ") + (d.isEmpty() ? QStringLiteral("?") : d);
}

namespace {

QString lookup(db::Connection& c, const char* sql, int id)
{
    // A null key reads as 0 from the caller's row, so unset dates and places return here without a
    // query.
    if (id <= 0)
        return {};
    db::Statement st(c, QString::fromLatin1(sql));
    st.bind(1, id);
    return st.step() ? st.text(0) : QString();
}

} // namespace

FamPanel ReadFamPanel(TdmMain& dm, int famId)
{
    FamPanel out;
    db::Connection& c = dm.ADOConnection;
    // The outer joins keep the family row when a partner is missing. Columns are read by position:
    // 0 to 7 belong to the family, 8 to 15 to the first partner, 16 to 23 to the second, and 24 is
    // the note.
    db::Statement st(
        c, QStringLiteral(
               "SELECT F.FAM_ID, F.TYPE_ID, F.IS_RAZVOD, F.FAVORITE, F.DATE_START_ID, F.PLACE_START_ID, F.DATE_RAZ_ID, "
               "F.PLACE_RAZ_ID, F.PERS1_ID, P1.DISPLAY_NAME, P1.IS_LIFE, P1.BIRTH_DATE_ID, P1.DEAD_DATE_ID, "
               "P1.LIFE_TIME, P1.LIFE_TIME_TYPE, P1.IMAGE_FOTO IS NOT NULL, F.PERS2_ID, P2.DISPLAY_NAME, P2.IS_LIFE, "
               "P2.BIRTH_DATE_ID, P2.DEAD_DATE_ID, P2.LIFE_TIME, P2.LIFE_TIME_TYPE, P2.IMAGE_FOTO IS NOT NULL, F.NOTES "
               "FROM (FAM AS F LEFT OUTER JOIN PERS AS P1 ON F.PERS1_ID = P1.PERS_ID) "
               "LEFT OUTER JOIN PERS AS P2 ON F.PERS2_ID = P2.PERS_ID WHERE F.FAM_ID = ?"));
    st.bind(1, famId);
    if (!st.step())
        return out;
    out.found = true;
    out.famId = famId;
    out.typeId = static_cast<int>(st.int64(1));
    out.divorced = st.int64(2) != 0;
    out.favorite = st.int64(3) != 0;
    out.notes = st.text(24);
    // `base` is the first column of a partner's block, and both blocks must list their columns
    // alike: +1 name, +2 living flag, +3 birth, +4 death, +5 and +6 life time with its type, +7
    // photo.
    auto card = [&](int base, const QString& sex, FamPartnerCard& p) {
        const int id = static_cast<int>(st.int64(base));
        // A partner key without its person row counts as no partner.
        p.persId = id > 0 && !st.isNull(base + 1) ? id : 0;
        p.name = st.text(base + 1);
        p.isLife = st.int64(base + 2) != 0;
        const int birth = static_cast<int>(st.int64(base + 3));
        const int death = static_cast<int>(st.int64(base + 4));
        p.lifeTime = st.value(base + 5);
        p.hasPhoto = st.int64(base + 7) != 0;
        // With no partner the life line, age and age line stay empty.
        if (p.persId <= 0)
            return;
        p.lifeLine = FamilyLifeLine(sex, p.isLife, birth, death);
        if (p.isLife) {
            p.age = DmDatasets::personAge(true, birth);
            // An age below one year is kept in `age` but gets no line of its own.
            if (!p.age.isNull() && p.age.toInt() >= 1)
                p.ageLine = QStringLiteral("%1: %2").arg(GetUIString(sAge)).arg(p.age.toInt());
        } else {
            const QString t = DmDatasets::lifeTimeText(p.lifeTime, st.value(base + 6), false);
            if (!t.isEmpty())
                p.ageLine = QStringLiteral("%1: %2").arg(GetUIString(sLifeExpShort), t);
        }
    };
    card(8, QStringLiteral("M"), out.husband);
    card(16, QStringLiteral("F"), out.wife);
    // The placeholder goes into the header only; the card's name stays empty.
    const QString h = out.husband.name.isEmpty()
        ? QLatin1Char('<') + GetUIString(sSpouse1NotAsgnd) + QLatin1Char('>') : out.husband.name;
    const QString w = out.wife.name.isEmpty()
        ? QLatin1Char('<') + GetUIString(sSpouse2NotAsgnd) + QLatin1Char('>') : out.wife.name;
    out.header = h + QStringLiteral(" - ") + w;

    // A place shows its GOOGLE_NAME unless that is null or blank, and then its LONG_NAME.
    const char* dateSql = "SELECT DATE_STR FROM DATES WHERE DATE_ID = ?";
    const char* placeSql = "SELECT CASE WHEN TRIM(COALESCE(GOOGLE_NAME, '')) <> '' THEN GOOGLE_NAME ELSE LONG_NAME END "
                           "FROM PLACE WHERE PLACE_ID = ?";
    const int regDate = static_cast<int>(st.int64(4)), regPlace = static_cast<int>(st.int64(5));
    const int divDate = static_cast<int>(st.int64(6)), divPlace = static_cast<int>(st.int64(7));
    const DateCache* cache = boundDateCache(c);
    auto dateText = [&](int id) {
        // When a cache is bound it alone decides: a key it does not contain gives an empty text,
        // with no second try in the database.
        if (cache)
            return id > 0 && cache->contains(id) ? cache->text(id) : QString();
        return lookup(c, dateSql, id);
    };
    out.regDate.text = dateText(regDate);
    out.regPlace.text = lookup(c, placeSql, regPlace);
    // The tag holds the place key only when there is a text to show, so an empty label never
    // points at a place.
    out.regPlace.tag = out.regPlace.text.isEmpty() ? 0 : regPlace;
    // Divorce data stored for a family not marked as divorced is left out.
    if (out.divorced) {
        out.divDate.text = dateText(divDate);
        out.divPlace.text = lookup(c, placeSql, divPlace);
        out.divPlace.tag = out.divPlace.text.isEmpty() ? 0 : divPlace;
    }
    return out;
}

} // namespace kl
