/*
 * Turns the ticked address components of one geocoder result into a chain of nested places,
 * reusing those already stored. The coordinates are parsed first; then one transaction walks the
 * components from the country inwards, with `parent` carrying the id found or made in one step
 * into the next. Place types come from GetPlaceTypeID, which may insert a missing type on the way.
 * Only a component whose SORT_NO equals the highest ticked one receives the address and
 * coordinates.
 */
#include "database/places/FindAndCreatePlace.h"

#include "database/places/FindOrCreatePlace.h"
#include "database/relations/RelationSql.h"
#include "platform/core/Error.h"

namespace kl {

namespace {

constexpr int kRootPlace = 1;

// A geocoder coordinate in the C locale; exactly 0 stores no value, and a
// text that is no number stops the whole chain.
QVariant coordinate(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok)
        throw Error(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return v == 0.0 ? QVariant() : QVariant(v);
}

// Action 0 records a place just created, 1 a stored place that was changed.
void addHistory(int placeId, int action)
{
    rel::exec(QStringLiteral("INSERT INTO PLACE_HIST (PLACE_ID, ACTION_ID, ACTION_DATE) VALUES (?, ?, now())"),
              {{{}, placeId}, {{}, action}});
}

} // namespace

int FindAndCreatePlace(const MestoRow& result, const std::vector<MestoDetailRow>& details)
{
    // Highest SORT_NO among this result's ticked rows: ticked 1 and 3 with an unticked 4 give 3.
    int mostSpecific = 0;
    for (const MestoDetailRow& d : details)
        if (d.MESTO_ID == result.MESTO_ID && d.IS_LOAD)
            mostSpecific = std::max(mostSpecific, d.SORT_NO);
    // Parsed before the transaction opens, so a text that is no number throws before anything is
    // written.
    const QVariant lat = coordinate(result.LOCATION_LAT);
    const QVariant lng = coordinate(result.LOCATION_LNG);

    db::Transaction t(rel::project());
    int parent = kRootPlace;
    // The components run from the most specific to the country: walk them backwards.
    for (auto it = details.rbegin(); it != details.rend(); ++it) {
        if (it->MESTO_ID != result.MESTO_ID || !it->IS_LOAD)
            continue;
        const PlaceTypeId type = GetPlaceTypeID(it->TYPE);
        const bool last = it->SORT_NO == mostSpecific;
        // The parent is part of the match, so equal names under different parents stay separate
        // places; among duplicates the lowest PLACE_ID wins.
        const auto found = rel::firstRow(
            QStringLiteral("SELECT PLACE_ID, GOOGLE_NAME FROM PLACE WHERE PARENT_ID = ? AND PLACE_TYPE_ID = ? "
                           "AND UCASE(LONG_NAME) = UCASE(?) ORDER BY PLACE_ID"),
            {{{}, parent}, {{}, type.typeId}, {{}, it->LONG_NAME}});
        if (found.empty()) {
            rel::exec(QStringLiteral("INSERT INTO PLACE (PARENT_ID, PLACE_TYPE_ID, IMAGE_INDEX, SHORT_NAME, LONG_NAME, "
                                     "GOOGLE_NAME, LATITUDE, LONGITUDE, CREATE_DATE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, now())"),
                      {{{}, parent},
                       {{}, type.typeId},
                       {{}, type.imageId},
                       {{}, it->SHORT_NAME},
                       {{}, it->LONG_NAME},
                       {{}, last ? result.FORMATTED_ADDRESS : QString()},
                       {{}, last ? lat : QVariant()},
                       {{}, last ? lng : QVariant()}});
            // Must be read before addHistory, whose own insert would change the last id.
            parent = static_cast<int>(rel::project().lastInsertId());
            addHistory(parent, 0);
        } else {
            parent = found[0].toInt();
            // A null address reads as empty text here; a place that already has an address keeps
            // it and its coordinates.
            if (last && found[1].toString().isEmpty()) {
                rel::exec(QStringLiteral("UPDATE PLACE SET GOOGLE_NAME = ?, LATITUDE = ?, LONGITUDE = ?, MODIFY_DATE = now() "
                                         "WHERE PLACE_ID = ?"),
                          {{{}, result.FORMATTED_ADDRESS}, {{}, lat}, {{}, lng}, {{}, parent}});
                addHistory(parent, 1);
            }
        }
    }
    t.commit();
    return parent;
}

} // namespace kl
