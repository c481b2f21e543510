/*
 * Resolves the value of a place field to a PLACE_ID, inserting places and place types that are not
 * stored yet. An unmodified value yields its stored id, plain typed text is matched by long name,
 * and a value with address components is resolved level by level, each id serving as the parent
 * for the next lookup. The overloads without a connection pass on the open project's. No
 * transaction is started here, so the caller's must cover the several inserts one call can make.
 * Datasets of the data module are refreshed only when the connection is the open project's.
 */
#include "database/places/FindOrCreatePlace.h"

#include "common/places/TcxPlaceEditM.h"
#include "database/TdmMain.h"
#include "database/relations/RelationSql.h"
#include "platform/core/Error.h"
#include "platform/db/Query.h"

namespace kl {

namespace {

// Closing and opening runs the query again so that it picks up new rows; a null or closed query is
// left as it is.
void reopenIfOpen(db::Query* q)
{
    if (q && q->active()) {
        q->close();
        q->open();
    }
}

// A geocoder coordinate, read in the C locale; exactly 0 stores no value.
QVariant coordinate(const QString& text)
{
    if (text.trimmed().isEmpty())
        return {};
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok)
        throw Error(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return v == 0.0 ? QVariant() : QVariant(v);
}

// Compares addresses, so a second connection to the same file does not count as the open project;
// false as well while there is no data module.
bool onOpenProject(const db::Connection& conn)
{
    return dmMain && &dmMain->ADOConnection == &conn;
}

// Adds the place and its creation history row (action 0). The id is taken between the two inserts,
// because the history insert would replace the last id.
int insertPlace(db::Connection& conn, int parent, int type, int image, const QString& shortName, const QString& longName,
                const QString& googleName, const QVariant& lat, const QVariant& lng)
{
    conn.exec(QStringLiteral("INSERT INTO PLACE (PARENT_ID, PLACE_TYPE_ID, IMAGE_INDEX, SHORT_NAME, LONG_NAME, "
                             "GOOGLE_NAME, LATITUDE, LONGITUDE, CREATE_DATE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, now())"),
              {{{}, parent},
               {{}, type},
               {{}, image},
               {{}, shortName},
               {{}, longName},
               {{}, googleName},
               {{}, lat},
               {{}, lng}});
    const int id = static_cast<int>(conn.lastInsertId());
    conn.exec(QStringLiteral("INSERT INTO PLACE_HIST (PLACE_ID, ACTION_ID, ACTION_DATE) VALUES (?, 0, now())"),
              {{{}, id}});
    return id;
}

} // namespace

// Needs the data module to exist; the overload taking a connection works without it.
PlaceTypeId GetPlaceTypeID(const QString& typeName)
{
    return GetPlaceTypeID(dmMain->ADOConnection, typeName);
}

PlaceTypeId GetPlaceTypeID(db::Connection& conn, const QString& typeName)
{
    // With several types of the same English name the lowest id wins; a null IMAGE_ID is returned
    // as -1, the same value a new type gets.
    const auto row = rel::firstRow(conn, QStringLiteral("SELECT PLACE_TYPE_ID, IMAGE_ID FROM PLACE_TYPE WHERE "
                                                      "UCASE(TYPE_NAME_EN) = UCASE(?) ORDER BY PLACE_TYPE_ID"),
                                   {{{}, typeName}});
    if (!row.empty())
        return {row[0].toInt(), row[1].isNull() ? -1 : row[1].toInt()};
    conn.exec(QStringLiteral("INSERT INTO PLACE_TYPE (IMAGE_ID, TYPE_NAME, TYPE_NAME_EN) VALUES (-1, ?, ?)"),
              {{{}, typeName}, {{}, typeName}});
    const int id = static_cast<int>(conn.lastInsertId());
    // Unlike reopenIfOpen this does not ask whether the dataset was active, so it ends up open
    // either way.
    if (onOpenProject(conn) && dmMain->qryPlaceType) {
        dmMain->qryPlaceType->close();
        dmMain->qryPlaceType->open();
    }
    return {id, -1};
}

std::optional<int> findOrCreatePlace(const TPlaceDataObj& value, const QString& text)
{
    return findOrCreatePlace(dmMain->ADOConnection, value, text);
}

std::optional<int> findOrCreatePlace(db::Connection& conn, const TPlaceDataObj& value, const QString& text)
{
    // Null for any other connection, which turns the later reopenIfOpen calls into no-ops.
    db::Query* placeList = onOpenProject(conn) ? dmMain->qryPlaceList : nullptr;
    if (!value.Modified) {
        // A stored place chosen earlier; an unset key stands for no place.
        if (text.trimmed().isEmpty() || value.Id <= 0)
            return std::nullopt;
        return value.Id;
    }
    // Text without components carries no parent, so it matches a long name at any level of the
    // tree. If none matches, it becomes a place of type 1 directly under place 1, with the text in
    // all three name fields and no coordinates.
    if (value.Components.empty()) {
        if (text.trimmed().isEmpty())
            return std::nullopt;
        const auto found = rel::firstRow(
            conn, QStringLiteral("SELECT PLACE_ID FROM PLACE WHERE UCASE(LONG_NAME) = UCASE(?) ORDER BY PLACE_ID"),
            {{{}, text}});
        if (!found.empty())
            return found[0].toInt();
        const int id = insertPlace(conn, 1, 1, -1, text, text, text, QVariant(), QVariant());
        reopenIfOpen(placeList);
        return id;
    }
    int parent = 1;
    // Component 0 is the place itself and the last one the outermost: for {town, country}, i = 1
    // puts the country under place 1, then i = 0 puts the town under the country.
    for (int i = static_cast<int>(value.Components.size()) - 1; i >= 0; --i) {
        const TAddressCompObj& c = value.Components[static_cast<size_t>(i)];
        // Skipping leaves `parent` unchanged, so the next component hangs from the one outside the
        // postal code.
        if (c.TypeName == QLatin1String("postal_code") || c.TypeName2 == QLatin1String("postal_code"))
            continue;
        const bool itself = i == 0;
        const PlaceTypeId type = GetPlaceTypeID(conn, c.TypeName);
        const auto row = rel::firstRow(conn, QStringLiteral("SELECT PLACE_ID, GOOGLE_NAME FROM PLACE WHERE PARENT_ID = ? AND "
                                                          "PLACE_TYPE_ID = ? AND UCASE(LONG_NAME) = UCASE(?) ORDER BY "
                                                          "PLACE_ID"),
                                       {{{}, parent}, {{}, type.typeId}, {{}, c.LongName}});
        if (!row.empty()) {
            parent = row[0].toInt();
            // Only the place itself can receive the address, and only while it has none; a stored
            // address is not overwritten.
            if (itself && (row[1].isNull() || row[1].toString().isEmpty())) {
                conn.exec(QStringLiteral("UPDATE PLACE SET GOOGLE_NAME = ?, LATITUDE = ?, LONGITUDE = ? WHERE PLACE_ID = ?"),
                          {{{}, value.FullName},
                           {{}, coordinate(value.Latitude)},
                           {{}, coordinate(value.Longitude)},
                           {{}, parent}});
                conn.exec(QStringLiteral("INSERT INTO PLACE_HIST (PLACE_ID, ACTION_ID, ACTION_DATE) VALUES (?, 1, now())"),
                          {{{}, parent}});
            }
            continue;
        }
        // Outer components get neither address nor coordinates, since the value's coordinates
        // belong to component 0. A bad coordinate throws here after outer places may have been
        // inserted, which is why the caller's rollback matters.
        parent = insertPlace(conn, parent, type.typeId, type.imageId, c.ShortName, c.LongName,
                             itself ? value.FullName : QString(), itself ? coordinate(value.Latitude) : QVariant(),
                             itself ? coordinate(value.Longitude) : QVariant());
        // Refreshed once, after the innermost insert, so that outer places made on the way appear
        // in the same refresh.
        if (itself)
            reopenIfOpen(placeList);
    }
    return parent;
}

std::optional<int> FindOrCreatePlace(const TcxPlaceEditM& edit)
{
    return findOrCreatePlace(edit.PlaceData, edit.text());
}

} // namespace kl
