/*
 * Stores a person's dated events, words births and deaths, names battles by their ancestry, and
 * fills and searches the coded-value lists. The phrase functions read the date cache bound to the
 * project connection, or else the shared date query, and then the shared place list, opening those
 * queries on demand and moving their current rows. LoadDictionaries refills the data module's
 * lists that the description lookups can then search.
 */
#include "database/PersonEvents.h"

#include "common/dates/DateCache.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "database/dates/DateCacheSync.h"
#include "database/relations/RelationSql.h"
#include "platform/db/Query.h"
#include "platform/db/Statement.h"

#include <QSet>

namespace kl {

// When a person has several events of the type, the one with the lowest PERS_EVEN_ID is used and
// the others stay untouched.
void SetPersEvent(int evenTypeId, int persId, std::optional<int> dateId, std::optional<int> placeId)
{
    const auto row = rel::firstRow(QStringLiteral("SELECT PERS_EVEN_ID, DATE_ID, PLACE_ID FROM PERS_EVEN WHERE "
                                                  "EVEN_TYPE_ID = ? AND PERS_ID = ? ORDER BY PERS_EVEN_ID"),
                                   {{{}, evenTypeId}, {{}, persId}});
    if (!row.empty()) {
        // A missing value always counts as a change.
        const bool same = dateId && placeId && rel::optionalId(row[1]) == dateId && rel::optionalId(row[2]) == placeId;
        // A missing date or place is written as null, so the call also clears a value the event
        // had.
        if (!same)
            rel::exec(QStringLiteral("UPDATE PERS_EVEN SET DATE_ID = ?, PLACE_ID = ? WHERE PERS_EVEN_ID = ?"),
                      {{{}, rel::nullable(dateId)}, {{}, rel::nullable(placeId)}, {{}, row[0]}});
        return;
    }
    const int ev = rel::insertEvent(evenTypeId, persId, std::nullopt, dateId, placeId);
    const std::optional<int> role = rel::firstInt(
        QStringLiteral("SELECT EVEN_TYPE_MEM_ID FROM EVEN_TYPE_MEM WHERE EVEN_TYPE_ID = ? AND STATUS = 1 ORDER BY "
                       "EVEN_TYPE_MEM_ID"),
        {{{}, evenTypeId}});
    if (role)
        rel::insertRole(ev, *role, persId);
}

namespace {

// Builds the phrase in stages: the word, the word with the date, then the place. A place that
// isn't found leaves word and date; a date without text leaves word and place.
QString lifePhrase(int kind, const QString& sex, int dateId, int placeId, LocRes shortWord, LocRes male,
                   LocRes female)
{
    QString word;
    if (kind == 1)
        word = GetUIString(shortWord);
    else if (kind == 2)
        word = sex == QLatin1String("M") ? GetUIString(male) : GetUIString(female);
    // Any other sex suppresses the date and the place for all kinds, so the phrase comes out empty
    // and the female word chosen above for it is never shown.
    const bool knownSex = sex == QLatin1String("M") || sex == QLatin1String("F");
    // The open project's date cache holds every date's text; without one
    // (no project opened through the window) the date list is read.
    QString datePart;
    // A date absent from a bound cache leaves this part empty; the query is not tried as a second
    // source.
    if (const DateCache* cache = boundDateCache(dmMain->ADOConnection)) {
        if (cache->contains(dateId) && knownSex)
            datePart = QStringLiteral("%1 %2").arg(word, cache->text(dateId));
    } else {
        db::Query* dates = dmMain->qryDates;
        if (!dates->active())
            dates->open();
        if (dates->find(QStringLiteral("DATE_ID"), dateId) >= 0 && knownSex) {
            dates->locate(QStringLiteral("DATE_ID"), dateId);
            datePart = QStringLiteral("%1 %2").arg(word, dates->fieldByName(QStringLiteral("DATE_STR")).asString());
        }
    }
    if (kind == 0)
        return datePart;
    // The edrepMainPlaces lookup uses this same query, so locate below moves a cursor that others
    // share.
    db::Query* places = dmMain->qryPlaceList;
    if (!places->active())
        places->open();
    if (!places->locate(QStringLiteral("PLACE_ID"), placeId))
        return datePart;
    const QString place = places->fieldByName(QStringLiteral("PLACE_NAME")).asString();
    if (!datePart.isEmpty())
        return QStringLiteral("%1 %2 %3").arg(datePart, GetUIString(LocRes::sInStr), place);
    if (knownSex)
        return QStringLiteral("%1 %2 %3").arg(word, GetUIString(LocRes::sInStr), place);
    return {};
}

} // namespace

QString BirthPhrase(int kind, const QString& sex, int birthDateId, int birthPlaceId)
{
    return lifePhrase(kind, sex, birthDateId, birthPlaceId, LocRes::sBornShort, LocRes::sBornMale, LocRes::sBornFemale);
}

QString DeathPhrase(int kind, const QString& sex, int deathDateId, int deathPlaceId, bool isAlive)
{
    if (isAlive)
        return {};
    return lifePhrase(kind, sex, deathDateId, deathPlaceId, LocRes::sDiedShort, LocRes::sDiedMale, LocRes::sDiedFemale);
}

QString GetBattleFullName(int battleId)
{
    return GetBattleFullName(dmMain->ADOConnection, battleId);
}

QString GetBattleFullName(db::Connection& connection, int battleId)
{
    // Climbs through PARENT_ID and prepends each name, so the topmost battle comes first. If
    // battle 7 "B" has parent 3 "A" and 3 has no parent, the list grows from B to A, B and joins
    // as "A - B".
    QStringList names;
    QSet<int> seen;
    int id = battleId;
    auto st = connection.prepare(QStringLiteral("SELECT BATTLE_ID, PARENT_ID, BATTLE_NAME FROM BATTLE WHERE BATTLE_ID = ?"));
    // With 7 under 3 and 3 under 7, the third pass meets 7 again and ends the loop.
    while (!seen.contains(id)) {
        seen.insert(id);
        st->reset();
        st->bind(1, id);
        if (!st->step()) {
            // A missing row still adds an empty name: "B" under a deleted parent reads " - B", and
            // an unknown battle gives an empty string.
            names.prepend(QString());
            break;
        }
        names.prepend(st->isNull(2) ? QString() : st->text(2));
        const int parent = st->isNull(1) ? 0 : static_cast<int>(st->int64(1));
        if (parent <= 0)
            break;
        id = parent;
    }
    return names.join(QStringLiteral(" - "));
}

namespace {
// The dictionary type of restriction levels and the image before the first level's.
constexpr int kResnDictType = 13;
constexpr int kResnImageBase = 183;
} // namespace

void LoadDictionaries()
{
    TdmMain& dm = *dmMain;
    // The position here must match DICT_TYPE: type n fills items[n - 1], so type 1 goes to
    // edrepBattleType and type 13 to edrepResn. Reordering the entries would send values to the
    // wrong lists.
    ui::ImageComboItem* items[] = {
        &dm.edrepBattleType,     &dm.edrepChurchState,     &dm.edrepCemeteryType,    &dm.edrepCemeteryKind,
        &dm.edrepRewardKind,     &dm.edrepRewardStatus,    &dm.edrepRewardLevel,     &dm.edrepSchoolType,
        &dm.edrepDeseaseKind,    &dm.edrepFamType,         &dm.edrepChildType,       &dm.edrepSourCitatQuay,
        &dm.edrepResn,           &dm.edrepTaskPriority,    &dm.edrepTaskStatus,      &dm.edrepSourType,
        &dm.edrepOrgType,        &dm.edrepMiliRankCategory, &dm.edrepChurchRankLevel, &dm.edrepMiliRankType,
        &dm.edrepChurchRankType,
    };
    for (ui::ImageComboItem* item : items)
        item->clear();
    for (const auto& r : rel::rows(QStringLiteral("SELECT DICT_TYPE, DICT_ID, DICT_VALUE, IMAGE_INDEX, SORT_NO FROM "
                                                  "DICT_VAL ORDER BY DICT_TYPE, SORT_NO"))) {
        const int type = r[0].isNull() ? 0 : r[0].toInt();
        // Keeps the index below within the 21 entries; a null type, read as 0, is skipped too.
        if (type < 1 || type > 21)
            continue;
        int image = r[3].isNull() ? -1 : r[3].toInt();
        // A restriction level always shows its own picture (the editors' 184–186),
        // whatever image the project's row names: projects were seeded with one
        // picture for all three, which made them look alike.
        if (type == kResnDictType && r[1].toInt() >= 1 && r[1].toInt() <= 3)
            image = kResnImageBase + r[1].toInt();
        items[type - 1]->addItem(r[1].toInt(), r[2].isNull() ? QString() : r[2].toString(), image);
    }
}

QString GetEditRepoDescription(const ui::ImageComboItem& item, const QVariant& value)
{
    const int i = item.indexOfValue(value);
    return i < 0 ? QString() : item.items()[i].description;
}

QString GetImageComboDescription(const QVariant& value, const ui::ImageComboItem* properties)
{
    if (!properties)
        return {};
    // Both sides go through locateKey with the same flag, so keys are compared rather than the
    // variants themselves.
    const QString key = db::locateKey(value, false);
    for (const auto& e : properties->items())
        if (db::locateKey(e.value, false) == key)
            return e.description;
    return {};
}

} // namespace kl
