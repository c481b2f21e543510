#include "places_docs/places/DeletePlace.h"

#include "common/report/ShowTrace.h"
#include "common/strings/UIStrings.h"
#include "database/relations/DeleteCascade.h"
#include "database/relations/RelationSql.h"
#include "platform/db/Connection.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/WaitCursor.h"

#include <QApplication>

namespace kl {

namespace {

int countOf(const char* sql, int placeId, int times = 1)
{
    db::Params p;
    for (int i = 0; i < times; ++i)
        p.push_back({{}, placeId});
    return rel::firstInt(QString::fromLatin1(sql), p).value_or(0);
}

} // namespace

PlaceReferences countPlaceReferences(int placeId)
{
    PlaceReferences r;
    r.customValues = countOf("SELECT COUNT(DISTINCT PEV.PERS_EVEN_ID) FROM EVEN_TYPE_FIELD AS ETF INNER JOIN PERS_EVEN_VALUE AS PEV "
                             "ON ETF.EVEN_TYPE_FIELD_ID = PEV.EVEN_TYPE_FIELD_ID WHERE ETF.FIELD_TYPE = 'PLACE' AND PEV.VALUE_NUMBER = ?",
                             placeId);
    r.documents = countOf("SELECT COUNT(*) FROM DOC WHERE PLACE_ID = ?", placeId);
    r.events = countOf("SELECT COUNT(*) FROM PERS_EVEN WHERE PLACE_ID = ?", placeId);
    r.persons = countOf("SELECT COUNT(*) FROM PERS WHERE BIRTH_PLACE_ID = ? OR DEAD_PLACE_ID = ?", placeId, 2);
    r.facts = countOf("SELECT COUNT(*) FROM PERS_FACT WHERE PLACE_ID = ?", placeId);
    r.families = countOf("SELECT COUNT(*) FROM FAM WHERE PLACE_START_ID = ? OR PLACE_RAZ_ID = ?", placeId, 2);
    r.churches = countOf("SELECT COUNT(*) FROM CHURCH WHERE PLACE_ID = ?", placeId);
    r.cemeteries = countOf("SELECT COUNT(*) FROM CEMETERY WHERE PLACE_ID = ?", placeId);
    r.documentLinks = countOf("SELECT COUNT(*) FROM PLACE_DOC WHERE PLACE_ID = ?", placeId);
    return r;
}

bool DeletePlace(int placeId)
{
    const PlaceReferences refs = countPlaceReferences(placeId);
    if (refs.total() > 0
        && ui::messageBox(GetUIString(LocRes::sWarnPlaceUsed), GetUIString(LocRes::sConfirmation), ui::Button::Yes | ui::Button::No,
                          ui::Icon::Question, ui::Button::No, QApplication::activeWindow())
               != ui::Button::Yes)
        return false;
    ui::WaitScope wait;
    try {
        db::Transaction t(rel::project());
        clearPlaceReferences(rel::project(), placeId);
        t.commit();
    } catch (const std::exception& e) {
        ShowTrace(e);
        return false;
    }
    return true;
}

bool DeletePlaceAndRow(int placeId)
{
    try {
        db::Transaction outer(rel::project());
        if (!DeletePlace(placeId))
            return false; // the outer transaction rolls back on leaving
        rel::exec(QStringLiteral("DELETE FROM PLACE WHERE PLACE_ID = ?"), {{{}, placeId}});
        // What phones hold of the place, and the conflicts over it.
        forgetDeletedPlace(rel::project(), placeId);
        outer.commit();
    } catch (const std::exception& e) {
        ShowTrace(e);
        return false;
    }
    return true;
}

} // namespace kl
