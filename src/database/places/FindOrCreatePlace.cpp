#include "database/places/FindOrCreatePlace.h"

#include "common/places/TcxPlaceEditM.h"
#include "database/TdmMain.h"
#include "database/relations/RelationSql.h"
#include "platform/core/Error.h"
#include "platform/db/Query.h"

namespace kl {

namespace {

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

int insertPlace(int parent, int type, int image, const QString& shortName, const QString& longName,
                const QString& googleName, const QVariant& lat, const QVariant& lng)
{
    rel::exec(QStringLiteral("INSERT INTO PLACE (PARENT_ID, PLACE_TYPE_ID, IMAGE_INDEX, SHORT_NAME, LONG_NAME, "
                             "GOOGLE_NAME, LATITUDE, LONGITUDE, CREATE_DATE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, now())"),
              {{{}, parent},
               {{}, type},
               {{}, image},
               {{}, shortName},
               {{}, longName},
               {{}, googleName},
               {{}, lat},
               {{}, lng}});
    const int id = dmMain->GetMaxID(QStringLiteral("PLACE"), QStringLiteral("PLACE_ID"));
    rel::exec(QStringLiteral("INSERT INTO PLACE_HIST (PLACE_ID, ACTION_ID, ACTION_DATE) VALUES (?, 0, now())"),
              {{{}, id}});
    return id;
}

} // namespace

PlaceTypeId GetPlaceTypeID(const QString& typeName)
{
    const auto row = rel::firstRow(QStringLiteral("SELECT PLACE_TYPE_ID, IMAGE_ID FROM PLACE_TYPE WHERE "
                                                  "UCASE(TYPE_NAME_EN) = UCASE(?) ORDER BY PLACE_TYPE_ID"),
                                   {{{}, typeName}});
    if (!row.empty())
        return {row[0].toInt(), row[1].isNull() ? -1 : row[1].toInt()};
    rel::exec(QStringLiteral("INSERT INTO PLACE_TYPE (IMAGE_ID, TYPE_NAME, TYPE_NAME_EN) VALUES (-1, ?, ?)"),
              {{{}, typeName}, {{}, typeName}});
    const int id = dmMain->GetMaxID(QStringLiteral("PLACE_TYPE"), QStringLiteral("PLACE_TYPE_ID"));
    if (dmMain->qryPlaceType) {
        dmMain->qryPlaceType->close();
        dmMain->qryPlaceType->open();
    }
    return {id, -1};
}

std::optional<int> findOrCreatePlace(const TPlaceDataObj& value, const QString& text)
{
    if (!value.Modified) {
        // A stored place chosen earlier; an unset key stands for no place.
        if (text.trimmed().isEmpty() || value.Id <= 0)
            return std::nullopt;
        return value.Id;
    }
    if (value.Components.empty()) {
        if (text.trimmed().isEmpty())
            return std::nullopt;
        if (const auto found = rel::firstInt(
                QStringLiteral("SELECT PLACE_ID FROM PLACE WHERE UCASE(LONG_NAME) = UCASE(?) ORDER BY PLACE_ID"),
                {{{}, text}}))
            return *found;
        const int id = insertPlace(1, 1, -1, text, text, text, QVariant(), QVariant());
        reopenIfOpen(dmMain->qryPlaceList);
        return id;
    }
    int parent = 1;
    for (int i = static_cast<int>(value.Components.size()) - 1; i >= 0; --i) {
        const TAddressCompObj& c = value.Components[static_cast<size_t>(i)];
        if (c.TypeName == QLatin1String("postal_code") || c.TypeName2 == QLatin1String("postal_code"))
            continue;
        const bool itself = i == 0;
        const PlaceTypeId type = GetPlaceTypeID(c.TypeName);
        const auto row = rel::firstRow(QStringLiteral("SELECT PLACE_ID, GOOGLE_NAME FROM PLACE WHERE PARENT_ID = ? AND "
                                                      "PLACE_TYPE_ID = ? AND UCASE(LONG_NAME) = UCASE(?) ORDER BY "
                                                      "PLACE_ID"),
                                       {{{}, parent}, {{}, type.typeId}, {{}, c.LongName}});
        if (!row.empty()) {
            parent = row[0].toInt();
            if (itself && (row[1].isNull() || row[1].toString().isEmpty())) {
                rel::exec(QStringLiteral("UPDATE PLACE SET GOOGLE_NAME = ?, LATITUDE = ?, LONGITUDE = ? WHERE PLACE_ID = ?"),
                          {{{}, value.FullName},
                           {{}, coordinate(value.Latitude)},
                           {{}, coordinate(value.Longitude)},
                           {{}, parent}});
                rel::exec(QStringLiteral("INSERT INTO PLACE_HIST (PLACE_ID, ACTION_ID, ACTION_DATE) VALUES (?, 1, now())"),
                          {{{}, parent}});
            }
            continue;
        }
        parent = insertPlace(parent, type.typeId, type.imageId, c.ShortName, c.LongName,
                             itself ? value.FullName : QString(), itself ? coordinate(value.Latitude) : QVariant(),
                             itself ? coordinate(value.Longitude) : QVariant());
        if (itself)
            reopenIfOpen(dmMain->qryPlaceList);
    }
    return parent;
}

std::optional<int> FindOrCreatePlace(const TcxPlaceEditM& edit)
{
    return findOrCreatePlace(edit.PlaceData, edit.text());
}

} // namespace kl
