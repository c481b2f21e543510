// Calculated fields of persons and families: ages, parents' names, length of
// life and the years of a marriage.
#include "database/datasets/PersonFields.h"

#include "common/MainState.h"
#include "common/dates/DateCache.h"
#include "common/strings/UIStrings.h"
#include "database/dates/DateCacheSync.h"
#include "database/DmDatasets.h"
#include "database/datasets/CalcLookups.h"
#include "database/datasets/DateAccess.h"
#include "platform/db/Query.h"

#include <algorithm>
#include <cmath>

namespace kl::datasets {

namespace {

// A calendar value, or why there is none: -1 when the day does not exist.
int calendarState(const std::optional<DateParts>& p, QDate& out)
{
    // Returns 1 with `out` set, 0 when there is no usable date, and -1 when the date is filled in
    // but its day does not exist. `out` is left untouched unless the result is 1.
    if (!p)
        return 0;
    // Kind 1 needs only its first year; kinds 2 and 3 need both. Kind 2 with years 1900 and -1
    // therefore gives 0, as does a kind outside 1 to 3.
    const bool usable = (p->kind == 1 && p->y1 > 0) || ((p->kind == 2 || p->kind == 3) && p->y1 > 0 && p->y2 > 0);
    if (!usable)
        return 0;
    const std::optional<QDate> v = datasets::calendarValue(*p);
    if (!v)
        return -1;
    out = *v;
    return 1;
}

bool isNull(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

int asInt(const QVariant& v)
{
    // Null becomes 0, which the `> 0` checks on ids below reject and which lifeTimeText takes as
    // type 0.
    return isNull(v) ? 0 : v.toInt();
}

bool asBool(const QVariant& v)
{
    if (isNull(v))
        return false;
    if (v.typeId() == QMetaType::QString)
        return v.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || v.toString().toDouble() != 0;
    return v.toDouble() != 0;
}

// The date cache the calculated fields read: the project's when the program
// keeps one, else none (dates are then read from the table one by one).
DateCache* fieldsDateCache(const db::Connection& project)
{
    // The cache bound to this connection wins over the program-wide one. Either may be missing, so
    // callers must test the result for null.
    if (DateCache* bound = boundDateCache(project))
        return bound;
    return mainState().fDateCache.get();
}

// Rows of the person list whose birth dates were read ahead, by page of rows.
struct BirthDatePages {
    // A page is 1 << 8 = 256 rows: row 700 lies on page 700 >> 8 = 2, which spans rows 512 to 767.
    static constexpr int kShift = 8;
    // The set of rows that the marks in `done` belong to; with another generation they are stale.
    quint64 generation = 0;
    std::vector<char> done;
};

// No age is null and not 0, so it stays apart from a child in its first year. Only the year has to
// be known, and whatever the kind of date, the age counts from its first day, month and year.
QVariant ageOf(const QDate& today, bool living, int dateId)
{
    if (!living || dateId <= 0)
        return {};
    const std::optional<DateParts> p = datasets::lookupDate(dateId);
    if (!p || p->y1 <= 0)
        return {};
    return datasets::yearsSince(p->y1, p->m1, p->d1, today);
}

// Small fractions are codes and not parts of a year. From 0.01 up to 0.13 the hundredths are
// passed on as the second part of the age (0.05 gives 5); from 0.0001 up to 0.0032 the
// ten-thousandths as the first part (0.0012 gives 12). Rounding matters: a product may land just
// below the whole number, and a bare cast would then lose one.
QString lifeValueText(const QVariant& value)
{
    if (isNull(value))
        return {};
    const double v = value.toDouble();
    if (v >= 0.01 && v < 0.13)
        return datasets::ageText(0, static_cast<int>(std::nearbyint(v * 100)), 0);
    if (v >= 0.0001 && v < 0.0032)
        return datasets::ageText(static_cast<int>(std::nearbyint(v * 10000)), 0, 0);
    // Other values are printed as plain numbers with up to 15 significant digits: 72 gives "72".
    return QString::number(v, 'g', 15);
}

} // namespace

QVariant personAgeOn(const QDate& today, bool living, int birthDateId)
{
    return ageOf(today, living, birthDateId);
}

QString lifeSpanText(const QVariant& value)
{
    return lifeValueText(value);
}

// The type decides how the value is read: 0 and -1 show it, -2 marks it with a tilde (72 gives "~
// 72"), 1 to 8 ignore it and show a fixed text, and other types give an empty text. A living
// person has no length of life, so `isLife` overrides the rest.
QString lifeTimeText(const QVariant& value, const QVariant& type, bool isLife)
{
    if (isLife)
        return {};
    static const LocRes bands[8] = {LocRes::sLive_1, LocRes::sLive_2, LocRes::sLive_3, LocRes::sLive_4,
                                    LocRes::sLive_5, LocRes::sLive_6, LocRes::sLive_7, LocRes::sLive_8};
    const int t = asInt(type);
    switch (t) {
    // A null type arrives here as well, because asInt reads it as 0. Unlike type -1, a value of 0
    // or less stays hidden.
    case 0:
        return !isNull(value) && value.toDouble() > 0 ? lifeValueText(value) : QString();
    case -1:
        return lifeValueText(value);
    case -2:
        return QStringLiteral("~ ") + lifeValueText(value);
    default:
        // Types count from 1 and the array from 0: type 3 takes bands[2].
        if (t >= 1 && t <= 8)
            return GetUIString(bands[t - 1]);
        return {};
    }
}

void attachPersonFields(DmDatasets& d)
{
    // Computed for every row of the person list: the columns are found once per open.
    const db::FieldRef isLife(QStringLiteral("IS_LIFE")), birth(QStringLiteral("BIRTH_DATE_ID"));
    // The first age asked for in a page of persons reads the birth dates of
    // the page's living persons at once, instead of one statement per person.
    auto pages = std::make_shared<BirthDatePages>();
    // Only warms the cache; the age itself comes out of ageOf whether or not this finds a cache.
    // The lambda is copied into the AGE callback, so the marks sit behind a shared pointer that
    // outlives this function. `d` is held by reference and must outlive the callbacks.
    auto readAhead = [&d, isLife, birth, pages](const db::RowRef& r) {
        const db::Dataset& ds = r.dataset();
        // New rows make the old marks worthless. The empty test covers the first call, when the
        // dataset's generation could equal the initial 0.
        if (pages->generation != ds.rowsGeneration() || pages->done.empty()) {
            pages->generation = ds.rowsGeneration();
            // The extra page holds the last, partly filled one: 600 rows give (600 >> 8) + 1 = 3
            // pages. It also keeps the vector non-empty when there are no rows.
            pages->done.assign((static_cast<size_t>(ds.storedRowCount()) >> BirthDatePages::kShift) + 1, 0);
        }
        const size_t page = static_cast<size_t>(r.row()) >> BirthDatePages::kShift;
        // A row past the pages that were counted is not read ahead; ageOf still looks up its date.
        if (page >= pages->done.size() || pages->done[page])
            return;
        // Marked before the cache is tested, so a page is tried once per generation even when
        // there is no cache to fill.
        pages->done[page] = 1;
        DateCache* cache = fieldsDateCache(*d.qryPers->connection());
        if (!cache || !cache->hasSource())
            return;
        std::vector<int> ids;
        const int first = static_cast<int>(page << BirthDatePages::kShift);
        // The last page stops at the stored rows: page 2 of 600 rows covers 512 to 599.
        const int last = std::min(ds.storedRowCount(), first + (1 << BirthDatePages::kShift));
        for (int row = first; row < last; ++row) {
            const db::RowRef at(&ds, row);
            const int id = asInt(birth.value(at));
            // The same condition as in the AGE field below, so dates that no age will ask for are
            // not loaded. Keep the two in step.
            if (id > 0 && asBool(isLife.value(at)))
                ids.push_back(id);
        }
        cache->prefetch(ids);
    };
    d.qryPers->addCalculatedField({QStringLiteral("AGE"), db::FieldType::Integer},
                                  [isLife, birth, readAhead](const db::RowRef& r) {
                                      const bool living = asBool(isLife.value(r));
                                      const int dateId = asInt(birth.value(r));
                                      // Must come before ageOf, whose lookup then finds the date
                                      // already in the cache.
                                      if (living && dateId > 0)
                                          readAhead(r);
                                      return ageOf(DmDatasets::currentDate(), living, dateId);
                                  });
    // Builds one callback per name column. The two field references belong to different datasets:
    // PERS_ID is read from the person's row, the name from qryPersAll.
    auto parentName = [&d](const QString& column) {
        return [&d, persId = db::FieldRef(QStringLiteral("PERS_ID")), name = db::FieldRef(column)](
                   const db::RowRef& r) -> QVariant {
            // The result is a row number in qryPersAll, negative when the person is no one's child
            // there.
            const int row = d.firstFamilyRowAsChild(asInt(persId.value(r)));
            if (row < 0)
                return {};
            const QVariant v = d.qryPersAll->valueAt(row, name.column(*d.qryPersAll));
            // A family without this parent gives an empty text, while a person without such a
            // family gives null above.
            return isNull(v) ? QString() : v.toString();
        };
    };
    d.qryPers->addCalculatedField({QStringLiteral("FATHER_NAME"), db::FieldType::WideText, 255},
                                  parentName(QStringLiteral("P1_NAME")));
    d.qryPers->addCalculatedField({QStringLiteral("MOTHER_NAME"), db::FieldType::WideText, 255},
                                  parentName(QStringLiteral("P2_NAME")));
    d.qryPers->setDisplayText(QStringLiteral("LIFE_TIME"), [](const db::RowRef& r, const QVariant& v) {
        return lifeTimeText(v, r.value(QStringLiteral("LIFE_TIME_TYPE")), asBool(r.value(QStringLiteral("IS_LIFE"))));
    });
}

void attachFamilyFields(DmDatasets& d)
{
    // The column names are captured by value, because the returned callback runs long after this
    // call has ended.
    auto partnerAge = [](const QString& pers, const QString& life, const QString& date) {
        return [pers, life, date](const db::RowRef& r) -> QVariant {
            // An empty partner slot has no age, whatever its other columns hold.
            if (asInt(r.value(pers)) <= 0)
                return {};
            return ageOf(DmDatasets::currentDate(), asBool(r.value(life)), asInt(r.value(date)));
        };
    };
    d.qryFam->addCalculatedField({QStringLiteral("AGE_1"), db::FieldType::Integer},
                               partnerAge(QStringLiteral("PERS1_ID"), QStringLiteral("IS_LIFE_1"),
                                          QStringLiteral("DATE_ID1")));
    d.qryFam->addCalculatedField({QStringLiteral("AGE_2"), db::FieldType::Integer},
                               partnerAge(QStringLiteral("PERS2_ID"), QStringLiteral("IS_LIFE_2"),
                                          QStringLiteral("DATE_ID2")));
    d.qryFam->addCalculatedField({QStringLiteral("AGE_TOGETHER"), db::FieldType::Integer},
                               [](const db::RowRef& r) -> QVariant {
                                   // Counts from the start date to an end that depends on the row:
                                   // the DATE_RAZ_ID date if IS_RAZVOD is set, today if both
                                   // partners live, else the earlier known death. The result is
                                   // null whenever one of the two ends cannot be told.
                                   const QVariant startId = r.value(QStringLiteral("DATE_START_ID"));
                                   if (isNull(startId))
                                       return {};
                                   QDate start;
                                   if (calendarState(datasets::lookupDate(startId.toInt()), start) != 1)
                                       return {};
                                   QDate end;
                                   // With IS_RAZVOD set only its own date counts; without a usable
                                   // one there is no fallback to a death or to today.
                                   if (asBool(r.value(QStringLiteral("IS_RAZVOD")))) {
                                       const QVariant razId = r.value(QStringLiteral("DATE_RAZ_ID"));
                                       if (isNull(razId)
                                           || calendarState(datasets::lookupDate(razId.toInt()), end) != 1)
                                           return {};
                                   } else {
                                       // Both partners must be present, since the end now depends
                                       // on whether each of them lives.
                                       if (isNull(r.value(QStringLiteral("PERS1_ID")))
                                           || isNull(r.value(QStringLiteral("PERS2_ID"))))
                                           return {};
                                       const bool life1 = asBool(r.value(QStringLiteral("IS_LIFE_1")));
                                       const bool life2 = asBool(r.value(QStringLiteral("IS_LIFE_2")));
                                       if (life1 && life2) {
                                           end = DmDatasets::currentDate();
                                       } else {
                                           QDate d1, d2;
                                           // Stays 0 for a partner who lives or has no death date,
                                           // which the choice below takes as "no known death".
                                           int s1 = 0, s2 = 0;
                                           const int dead1 = asInt(r.value(QStringLiteral("DEAD_DATE_ID_1")));
                                           const int dead2 = asInt(r.value(QStringLiteral("DEAD_DATE_ID_2")));
                                           if (!life1 && dead1 > 0)
                                               s1 = calendarState(datasets::lookupDate(dead1), d1);
                                           if (!life2 && dead2 > 0)
                                               s2 = calendarState(datasets::lookupDate(dead2), d2);
                                           // A day that does not exist ends the computation for the row.
                                           if (s1 < 0 || s2 < 0)
                                               return {};
                                           // The first death ends the count: deaths in 1980 and
                                           // 1990 give 1980. A single known death date is used
                                           // alone, even if the other partner is dead too.
                                           if (s1 == 1 && s2 == 1)
                                               end = std::min(d1, d2);
                                           else if (s1 == 1)
                                               end = d1;
                                           else if (s2 == 1)
                                               end = d2;
                                           else
                                               return {};
                                       }
                                   }
                                   return datasets::yearsBetween(start, end);
                               });
    auto lifeText = [](const QString& type, const QString& life) {
        return [type, life](const db::RowRef& r, const QVariant& v) {
            return lifeTimeText(v, r.value(type), asBool(r.value(life)));
        };
    };
    d.qryFam->setDisplayText(QStringLiteral("LIFE_TIME_1"),
                           lifeText(QStringLiteral("LIFE_TIME_TYPE_1"), QStringLiteral("IS_LIFE_1")));
    d.qryFam->setDisplayText(QStringLiteral("LIFE_TIME_2"),
                           lifeText(QStringLiteral("LIFE_TIME_TYPE_2"), QStringLiteral("IS_LIFE_2")));
    d.qryFamChild->setDisplayText(QStringLiteral("LIFE_TIME"),
                                lifeText(QStringLiteral("LIFE_TIME_TYPE"), QStringLiteral("IS_LIFE")));
}

// The installed lookup keeps references to both arguments, so they must live as long as it can be
// called. It asks for the cache on each call and does not hold on to it, so a cache bound later is
// picked up.
void attachDateLookup(db::Query& persons, CalcLookups& lookups)
{
    datasets::setDateLookup([&persons, &lookups](int id) -> std::optional<DateParts> {
        // The open project's date cache when the program keeps one, else the table.
        if (DateCache* cache = fieldsDateCache(*persons.connection())) {
            const TDateNode* n = cache->find(id);
            // With a cache present its answer is final: an id it does not find is not looked for
            // in the table.
            if (!n)
                return std::nullopt;
            DateParts p;
            p.dateId = id;
            p.style = n->STYLE_ID;
            p.kind = n->TYPE_ID;
            p.typeD1 = n->TYPE_D1;
            p.d1 = n->D1;
            p.m1 = n->M1;
            p.y1 = n->Y1;
            p.typeD2 = n->TYPE_D2;
            p.d2 = n->D2;
            p.m2 = n->M2;
            p.y2 = n->Y2;
            return p;
        }
        // The columns are read by position below, so the order of this list and the numbers passed
        // to `at` must change together.
        const auto row = lookups.firstRow(
            QStringLiteral("SELECT DATE_ID, STYLE_ID, TYPE_ID, TYPE_D1, D1, M1, Y1, TYPE_D2, D2, M2, Y2 FROM DATES "
                           "WHERE DATE_ID = ?"),
            {{{}, id}});
        if (row.empty())
            return std::nullopt;
        // Null becomes -1, so an unknown year fails the `> 0` tests made on it above.
        auto at = [&row](int i) { return isNull(row[static_cast<size_t>(i)]) ? -1 : row[static_cast<size_t>(i)].toInt(); };
        DateParts p;
        p.dateId = at(0);
        // The style is the exception: null ends up as 0 and not as -1.
        p.style = std::max(0, at(1));
        p.kind = at(2);
        p.typeD1 = at(3);
        p.d1 = at(4);
        p.m1 = at(5);
        p.y1 = at(6);
        p.typeD2 = at(7);
        p.d2 = at(8);
        p.m2 = at(9);
        p.y2 = at(10);
        return p;
    });
}

} // namespace kl::datasets
