/*
 * Collects what the panel of one person shows into a plain struct and picks the silhouette used
 * without a photo. The person's row is read first, and its keys lead to the dates, places and
 * dynasty; events and facts are then found by the person's key. Labels go into a hash by name, and
 * the dynasty, fact and residence rows get their show flag only once a text was found. Lookups
 * that repeat reuse one prepared statement, reset between uses.
 */
#include "database/panels/PersonPanel.h"

#include "common/dates/DateCache.h"
#include "common/strings/UIStrings.h"
#include "database/dates/DateCacheSync.h"
#include "database/TdmMain.h"
#include "platform/db/Statement.h"

#include <cmath>

namespace kl {

namespace {

// Small prepared lookups of the panel, bound to one connection.
class Lookups {
public:
    // Without a bound cache the dates come from the table. A place is shown by its GOOGLE_NAME
    // unless that is null or blank, else by LONG_NAME.
    explicit Lookups(db::Connection& c)
        : cache_(boundDateCache(c)), date_(c, QStringLiteral("SELECT DATE_STR FROM DATES WHERE DATE_ID = ?")),
          place_(c, QStringLiteral("SELECT CASE WHEN TRIM(COALESCE(GOOGLE_NAME, '')) <> '' THEN GOOGLE_NAME "
                                   "ELSE LONG_NAME END FROM PLACE WHERE PLACE_ID = ?"))
    {
    }
    // The date text; nullopt when the date row does not exist.
    std::optional<QString> date(const QVariant& id)
    {
        // The project's date cache holds every date with its text.
        if (cache_) {
            // With a cache, an id it lacks counts as a missing date; the table is not asked.
            if (id.isNull() || !cache_->contains(id.toInt()))
                return std::nullopt;
            return cache_->text(id.toInt());
        }
        return one(date_, id);
    }
    std::optional<QString> place(const QVariant& id) { return one(place_, id); }

private:
    // Gives nullopt for a null id as well as for a missing row. The text is taken out before the
    // second reset, which leaves the statement ready for its next id.
    static std::optional<QString> one(db::Statement& st, const QVariant& id)
    {
        if (id.isNull())
            return std::nullopt;
        st.reset();
        st.bind(1, id);
        std::optional<QString> out;
        if (st.step())
            out = st.text(0);
        st.reset();
        return out;
    }
    const DateCache* cache_;
    db::Statement date_;
    db::Statement place_;
};

// Date and place labels of an event row ("12.05.1900," and the place).
void datePlace(Lookups& l, const QVariant& dateId, const QVariant& placeId, bool comma, PanelLabel& date,
               PanelLabel& place)
{
    const std::optional<QString> d = l.date(dateId);
    const std::optional<QString> p = l.place(placeId);
    // A known date and place give "12.05.1900," and the place; a date alone drops the separator
    // even when comma is set; a place alone gives "?,"; both missing give a bare "?". The place
    // label is overwritten in each case, its tag going back to 0 without a place.
    const QString sep = comma ? QStringLiteral(",") : QString();
    if (d && p) {
        date.text = *d + sep;
        place = {*p, placeId.toInt()};
    } else if (d) {
        date.text = *d;
        place = {};
    } else if (p) {
        date.text = QStringLiteral("?") + sep;
        place = {*p, placeId.toInt()};
    } else {
        date.text = QStringLiteral("?");
        place = {};
    }
}

} // namespace

PersPanel ReadPersPanel(TdmMain& dm, int persId, bool smallScreen)
{
    PersPanel out;
    db::Connection& c = dm.ADOConnection;
    // The reads below go by column position, so a column added in the middle shifts them. The
    // photo is only tested for presence; its bytes are not fetched.
    db::Statement row(c, QStringLiteral("SELECT PERS_ID, SEX, DYNASTY_ID, DISPLAY_NAME, IS_LIFE, BIRTH_DATE_ID, "
                                        "BIRTH_PLACE_ID, DEAD_DATE_ID, DEAD_PLACE_ID, LIFE_TIME, LIFE_TIME_TYPE, "
                                        "FAVORITE, IMAGE_FOTO IS NOT NULL, NOTES FROM PERS WHERE PERS_ID = ?"));
    row.bind(1, persId);
    if (!row.step())
        return out;
    out.found = true;
    out.persId = persId;
    out.sex = row.text(1).trimmed();
    out.displayName = row.text(3);
    out.isLife = row.int64(4) != 0;
    out.favorite = row.int64(11) != 0;
    out.hasPhoto = row.int64(12) != 0;
    out.notes = row.text(13);
    out.lifeTime = row.value(9);
    const QVariant lifeType = row.value(10);
    const int dynastyId = static_cast<int>(row.int64(2));
    const QVariant birthDate = row.value(5), birthPlace = row.value(6), deadDate = row.value(7),
                   deadPlace = row.value(8);
    out.age = DmDatasets::personAge(out.isLife, birthDate.toInt());

    Lookups l(c);
    auto& L = out.labels;
    datePlace(l, birthDate, birthPlace, true, L[QStringLiteral("LBL_1_1")], L[QStringLiteral("LBL_1_2")]);

    // Anything but "F", an empty sex included, takes the male captions.
    const bool female = out.sex == QStringLiteral("F");
    out.bornCaption = GetUIString(female ? sBornFemale : sBornMale);
    out.diedCaption = GetUIString(female ? sDiedFemale : sDiedMale);
    out.buriedCaption = GetUIString(female ? sBuriedFemale : sBuriedMale);

    if (dynastyId >= 1) {
        db::Statement dyn(c, QStringLiteral("SELECT DYNASTY_NAME FROM DYNASTY WHERE DYNASTY_ID = ?"));
        dyn.bind(1, dynastyId);
        if (dyn.step()) {
            L[QStringLiteral("LBL_2_2")] = {dyn.text(0), dynastyId};
            out.showDynasty = true;
        }
    }

    // The person's own birth, death and burial events (first of each type).
    QVariant burialDate, burialPlace;
    db::Statement ev(c, QStringLiteral("SELECT PERS_EVEN_ID, DATE_ID, PLACE_ID FROM PERS_EVEN WHERE "
                                       "(PERS_ID = ? OR PERS_ID2 = ?) AND EVEN_TYPE_ID = ? ORDER BY PERS_EVEN_ID LIMIT 1"));
    // Leaves date and place untouched when no event is found: the burial's then stay null and its
    // date label shows "?".
    auto event = [&](int type, QVariant* date, QVariant* place) {
        ev.reset();
        ev.bind(1, persId);
        ev.bind(2, persId);
        ev.bind(3, type);
        int id = -1;
        if (ev.step()) {
            id = static_cast<int>(ev.int64(0));
            if (date)
                *date = ev.value(1);
            if (place)
                *place = ev.value(2);
        }
        ev.reset();
        return id;
    };
    out.birthEventId = event(67, nullptr, nullptr);
    out.deathEventId = event(69, nullptr, nullptr);
    out.burialEventId = event(58, &burialDate, &burialPlace);

    // A living person gets no death, burial or length-of-life labels, even if such data is stored;
    // the event keys above are filled in either case.
    if (out.isLife) {
        L[QStringLiteral("LBL_3_1")].text = out.age.isNull() ? QString() : QString::number(out.age.toInt());
    } else {
        L[QStringLiteral("LBL_5_1")].text = DmDatasets::lifeTimeText(out.lifeTime, lifeType, false);
        datePlace(l, deadDate, deadPlace, !smallScreen, L[QStringLiteral("LBL_4_1")], L[QStringLiteral("LBL_4_2")]);
        datePlace(l, burialDate, burialPlace, true, L[QStringLiteral("LBL_9_1")], L[QStringLiteral("LBL_9_2")]);
    }

    db::Statement fact(c, QStringLiteral("SELECT PF.VALUE_TEXT, PF.VALUE_NUMBER FROM PERS_FACT AS PF INNER JOIN "
                                         "FACT_TYPE AS FT ON FT.FACT_TYPE_ID = PF.FACT_TYPE_ID WHERE PF.PERS_ID = ? "
                                         "AND FT.FACT_TYPE_CODE = ? ORDER BY PF.PERS_FACT_ID LIMIT 1"));
    auto factText = [&](const char* code, const char* label, bool& show) {
        fact.reset();
        fact.bind(1, persId);
        fact.bind(2, QString::fromLatin1(code));
        // Just the fact with the lowest key counts: if its text is empty, the row stays hidden
        // even when a later fact of that type has one.
        if (fact.step() && !fact.text(0).isEmpty()) {
            L[QString::fromLatin1(label)].text = fact.text(0);
            show = true;
        }
        fact.reset();
    };
    factText("OCCU", "LBL_6_1", out.showOccupation);
    factText("PHON_M", "LBL_7_1", out.showPhone);
    factText("EMAIL", "LBL_7_2", out.showEmail);
    fact.reset();
    fact.bind(1, persId);
    fact.bind(2, QStringLiteral("RESI"));
    if (fact.step() && !fact.isNull(1)) {
        // A residence keeps its place key in the numeric value: 17.0 becomes 17 and is looked up
        // as a place. A key below 1 or without a PLACE row leaves the residence hidden.
        const int placeId = static_cast<int>(std::nearbyint(fact.real(1)));
        fact.reset();
        if (placeId >= 1) {
            if (const std::optional<QString> p = l.place(placeId)) {
                L[QStringLiteral("LBL_8_1")] = {*p, placeId};
                out.showResidence = true;
            }
        }
    }
    fact.reset();
    return out;
}

const ui::Picture& SilhouetteFor(TdmMain& dm, const QString& sex, bool isLife, const QVariant& age,
                                 const QVariant& lifeTime)
{
    const QVariant v = isLife ? age : lifeTime;
    const bool female = sex.trimmed() == QStringLiteral("F");
    if (!v.isNull()) {
        // Rounding comes before the limits: 15.4 gives 15, a child; 15.5 gives 16 and 60.5 gives
        // 60, both adult; 61 is elderly. A negative number meets neither test and falls through to
        // the adult picture.
        const double n = std::nearbyint(v.toDouble());
        if (n >= 0 && n <= 15)
            return female ? dm.cxImageCollectionGirl : dm.cxImageCollectionBoy;
        if (n > 60)
            return female ? dm.cxImageCollectionGrandMiss : dm.cxImageCollectionGrandMen;
    }
    return female ? dm.cxImageCollectionMiss : dm.cxImageCollectionMen;
}

} // namespace kl
