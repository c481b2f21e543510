#include "database/relations/DeleteCascade.h"

#include "database/dates/SaveDateEdit.h"
#include "database/persons/MainEvents.h"
#include "database/persons/PersonNameIndex.h"
#include "database/relations/RelationSql.h"
#include "database/schema/GedcomLines.h"
#include "database/schema/GedcomEvents.h"
#include "database/schema/GedcomNames.h"
#include "platform/db/Connection.h"

namespace kl {

using rel::firstRow;
using rel::rows;

namespace {

// The couple events of two partners: marriage, civil marriage, divorce and
// the types that stand for a wedding.
const QString kCoupleTypes = QStringLiteral("(EVEN_TYPE_ID IN (83, 84, 85) OR EVEN_TYPE_ID IN (SELECT EVEN_TYPE_ID FROM "
                                            "EVEN_TYPE WHERE UCASE(GED_CODE) = 'WEDD'))");

// What every phone holds of a record (kind 1 a person, 2 a family) goes with
// the record: nothing of a deleted record's texts stays in the file. Their
// digests stay, under the kind of deleted records (10 more), until the phone
// gets the project again: a receive then tells a phone that changed the
// record since (both kept and listed) from one that sends it back as it got
// it (the delete stands). The record's open conflicts go with it.
void forgetHeld(db::Connection& c, int kind, int id)
{
    const db::Params key{{{}, kind}, {{}, id}};
    if (c.tableExists(QStringLiteral("MOBILE_HELD"))) {
        c.exec(QStringLiteral("DELETE FROM MOBILE_HELD WHERE REC_KIND = ?1 + 10 AND REC_ID = ?2"), key);
        c.exec(QStringLiteral("UPDATE MOBILE_HELD SET REC_KIND = REC_KIND + 10, NOTE = NULL WHERE REC_KIND = ? AND REC_ID = ?"),
               key);
    }
    if (c.tableExists(QStringLiteral("MOBILE_CONFLICT")))
        c.exec(QStringLiteral("DELETE FROM MOBILE_CONFLICT WHERE REC_KIND = ? AND REC_ID = ?"), key);
}

} // namespace

void deleteEventCascade(db::Connection& c, int persEvenId)
{
    const db::Params id{{{}, persEvenId}};
    const auto ev = firstRow(c, QStringLiteral("SELECT EVEN_TYPE_ID, PERS_ID, PERS_ID2 FROM PERS_EVEN WHERE PERS_EVEN_ID = ?"), id);
    const QList<int> dates = eventDateIds(c, persEvenId);
    // Only the person's own birth or death (the first record of its kind) is
    // the person row's; another one goes without a trace there.
    const bool mainDeath = !ev.empty() && ev[0].toInt() == 69 && isMainEvent(c, persEvenId, 69, ev[1].toLongLong());
    const bool mainBirth = !ev.empty() && ev[0].toInt() == 67 && isMainEvent(c, persEvenId, 67, ev[1].toLongLong());
    if (!ev.empty()) {
        const int type = ev[0].toInt();
        if (type == 85)
            c.exec(QStringLiteral("UPDATE FAM SET IS_RAZVOD = 0 WHERE PERS1_ID = ? AND PERS2_ID = ?"), {{{}, ev[1]}, {{}, ev[2]}});
    }
    for (const char* table : {"PERS_EVEN_HIST", "PERS_EVEN_SOUR", "PERS_EVEN_DOC", "PERS_EVEN_VALUE", "PERS_EVEN_MEM"})
        c.exec(QStringLiteral("DELETE FROM %1 WHERE PERS_EVEN_ID = ?").arg(QString::fromLatin1(table)), id);
    // The manual order loses the event wherever it stands, also as the one before another.
    c.exec(QStringLiteral("DELETE FROM EVEN_SORT WHERE EVEN_ID = ?1 OR PREV_EVEN_ID = ?1"), id);
    deleteGedcomEvent(c, persEvenId);
    c.exec(QStringLiteral("DELETE FROM PERS_EVEN WHERE PERS_EVEN_ID = ?"), id);
    if (mainDeath)
        followMainDeath(c, ev[1].toLongLong());
    if (mainBirth)
        followMainBirth(c, ev[1].toLongLong());
    deleteUnusedDates(c, dates);
}

void deleteFamilyCascade(db::Connection& c, int famId)
{
    const db::Params id{{{}, famId}};
    const auto fam = firstRow(c, QStringLiteral("SELECT PERS1_ID, PERS2_ID, DATE_START_ID, DATE_RAZ_ID FROM FAM WHERE FAM_ID = ?"), id);
    if (!fam.empty() && !fam[0].isNull() && !fam[1].isNull())
        for (const auto& e : rows(c, QStringLiteral("SELECT PERS_EVEN_ID FROM PERS_EVEN WHERE PERS_ID = ? AND PERS_ID2 = ? AND ") +
                                         kCoupleTypes + QStringLiteral(" ORDER BY PERS_EVEN_ID"),
                                  {{{}, fam[0]}, {{}, fam[1]}}))
            deleteEventCascade(c, e[0].toInt());
    for (const char* table : {"FAM_HIST", "FAM_SOUR", "FAM_DOC", "FAV_FAM", "CHILD", "FAM"})
        c.exec(QStringLiteral("DELETE FROM %1 WHERE FAM_ID = ?").arg(QString::fromLatin1(table)), id);
    deleteGedcomLines(c, "FAM", famId);
    forgetHeld(c, 2, famId);
    if (!fam.empty())
        deleteUnusedDates(c, {fam[2].toInt(), fam[3].toInt()});
}

void deletePersonCascade(db::Connection& c, int persId)
{
    const db::Params id{{{}, persId}};
    const db::Params id2{{{}, persId}, {{}, persId}};
    PersonNameIndex::of(c).removePerson(persId);
    // The person's own dates and those of its facts, deleted at the end when
    // nothing else names them (its events delete theirs).
    QList<int> dates;
    for (const auto& r : rows(c, QStringLiteral("SELECT BIRTH_DATE_ID FROM PERS WHERE PERS_ID = ?1 UNION ALL "
                                                "SELECT DEAD_DATE_ID FROM PERS WHERE PERS_ID = ?1 UNION ALL "
                                                "SELECT DATE_ID FROM PERS_FACT WHERE PERS_ID = ?1 UNION ALL "
                                                "SELECT CAST(PF.VALUE_NUMBER AS INTEGER) FROM PERS_FACT AS PF INNER JOIN "
                                                "FACT_TYPE AS FT ON PF.FACT_TYPE_ID = FT.FACT_TYPE_ID WHERE PF.PERS_ID = ?1 "
                                                "AND UPPER(FT.COLUMN_TYPE) = 'DATE'"),
                              id))
        if (!r[0].isNull())
            dates.append(r[0].toInt());
    c.exec(QStringLiteral("DELETE FROM PERS WHERE PERS_ID = ?"), id);
    c.exec(QStringLiteral("DELETE FROM PERS_HIST WHERE PERS_ID = ?"), id);
    c.exec(QStringLiteral("DELETE FROM PERS_SOUR WHERE PERS_ID = ?"), id);
    c.exec(QStringLiteral("DELETE FROM PERS_DOC WHERE PERS_ID = ?"), id);
    c.exec(QStringLiteral("DELETE FROM PERS_NAME_SOUR WHERE PERS_NAME_ID IN (SELECT PERS_NAME_ID FROM PERS_NAME WHERE PERS_ID = ?)"), id);
    c.exec(QStringLiteral("DELETE FROM PERS_NAME WHERE PERS_ID = ?"), id);
    c.exec(QStringLiteral("DELETE FROM TREE_BACK_INFO WHERE PERS_ID = ?"), id);
    c.exec(QStringLiteral("DELETE FROM PERS_AVAT WHERE PERS_ID = ?"), id);
    deleteGedcomLines(c, "INDI", persId);
    deleteGedcomNames(c, persId);
    forgetHeld(c, 1, persId);

    // Couple events go with either partner, whichever column holds the person.
    for (const auto& r : rows(c, QStringLiteral("SELECT PERS_EVEN_ID FROM PERS_EVEN WHERE (PERS_ID = ? OR PERS_ID2 = ?) AND ") +
                                     kCoupleTypes + QStringLiteral(" ORDER BY PERS_EVEN_ID"),
                              id2))
        deleteEventCascade(c, r[0].toInt());
    for (const auto& r : rows(c, QStringLiteral("SELECT PERS_EVEN_ID, PERS_ID2 FROM PERS_EVEN WHERE PERS_ID = ? ORDER BY PERS_EVEN_ID"), id)) {
        if (r[1].isNull())
            deleteEventCascade(c, r[0].toInt());
        else
            c.exec(QStringLiteral("UPDATE PERS_EVEN SET PERS_ID = NULL WHERE PERS_EVEN_ID = ?"), {{{}, r[0]}});
    }
    for (const auto& r : rows(c, QStringLiteral("SELECT PERS_EVEN_ID, PERS_ID FROM PERS_EVEN WHERE PERS_ID2 = ? ORDER BY PERS_EVEN_ID"), id)) {
        if (r[1].isNull())
            deleteEventCascade(c, r[0].toInt());
        else
            c.exec(QStringLiteral("UPDATE PERS_EVEN SET PERS_ID2 = NULL WHERE PERS_EVEN_ID = ?"), {{{}, r[0]}});
    }
    c.exec(QStringLiteral("DELETE FROM PERS_EVEN_MEM WHERE PERS_ID = ?"), id);
    const QString facts = QStringLiteral("SELECT PERS_FACT_ID FROM PERS_FACT WHERE PERS_ID = ?");
    for (const char* t : {"PERS_FACT_DOC", "PERS_FACT_HIST", "PERS_FACT_SOUR"})
        c.exec(QStringLiteral("DELETE FROM %1 WHERE PERS_FACT_ID IN (%2)").arg(QString::fromLatin1(t), facts), id);
    deleteGedcomFacts(c, facts, id);
    c.exec(QStringLiteral("DELETE FROM PERS_FACT WHERE PERS_ID = ?"), id);
    c.exec(QStringLiteral("DELETE FROM FAV_PERS WHERE PERS_ID = ?"), id);

    // Families: only those the person was in change. The childless ones where
    // the person is a partner go; in the others the place empties, whichever
    // partner column holds the person. A family the person was in that is left
    // with no partner and no child goes too; one that still has children stays,
    // as do the families of other persons kept without partners (an imported
    // family of children whose parents are unknown).
    QList<int> families;
    for (const auto& r : rows(c, QStringLiteral("SELECT FAM_ID FROM FAM WHERE PERS1_ID = ?1 OR PERS2_ID = ?1 UNION "
                                                "SELECT FAM_ID FROM CHILD WHERE PERS_ID = ?1 AND FAM_ID IS NOT NULL ORDER BY 1"),
                              id))
        families.append(r[0].toInt());
    for (const auto& r : rows(c, QStringLiteral("SELECT FAM_ID FROM FAM WHERE (PERS1_ID = ? OR PERS2_ID = ?) AND FAM_ID NOT IN "
                                                "(SELECT FAM_ID FROM CHILD WHERE FAM_ID IS NOT NULL) ORDER BY FAM_ID"),
                              id2))
        deleteFamilyCascade(c, r[0].toInt());
    c.exec(QStringLiteral("UPDATE FAM SET PERS1_ID = NULL WHERE PERS1_ID = ?"), id);
    c.exec(QStringLiteral("UPDATE FAM SET PERS2_ID = NULL WHERE PERS2_ID = ?"), id);
    c.exec(QStringLiteral("DELETE FROM CHILD WHERE PERS_ID = ?"), id);
    for (const int fam : families)
        if (!firstRow(c, QStringLiteral("SELECT 1 FROM FAM WHERE FAM_ID = ?1 AND PERS1_ID IS NULL AND PERS2_ID IS NULL AND "
                                        "NOT EXISTS (SELECT 1 FROM CHILD WHERE FAM_ID = ?1)"),
                      {{{}, fam}})
                 .empty())
            deleteFamilyCascade(c, fam);
    deleteUnusedDates(c, dates);
}

void clearPlaceReferences(db::Connection& c, int placeId)
{
    const db::Params id{{{}, placeId}};
    c.exec(QStringLiteral("UPDATE PERS_EVEN_VALUE SET VALUE_NUMBER = null WHERE PERS_EVEN_VAL_ID IN (SELECT PEV.PERS_EVEN_VAL_ID "
                          "FROM EVEN_TYPE_FIELD AS ETF INNER JOIN PERS_EVEN_VALUE AS PEV ON ETF.EVEN_TYPE_FIELD_ID = "
                          "PEV.EVEN_TYPE_FIELD_ID WHERE ETF.FIELD_TYPE = 'PLACE' AND PEV.VALUE_NUMBER = ?)"),
           id);
    const char* const cleared[] = {"UPDATE DOC SET PLACE_ID = null WHERE PLACE_ID = ?",
                                   "UPDATE PERS_EVEN SET PLACE_ID = null WHERE PLACE_ID = ?",
                                   "UPDATE PERS SET BIRTH_PLACE_ID = null WHERE BIRTH_PLACE_ID = ?",
                                   "UPDATE PERS SET DEAD_PLACE_ID = null WHERE DEAD_PLACE_ID = ?",
                                   "UPDATE PERS_FACT SET PLACE_ID = null WHERE PLACE_ID = ?",
                                   "UPDATE FAM SET PLACE_START_ID = null WHERE PLACE_START_ID = ?",
                                   "UPDATE FAM SET PLACE_RAZ_ID = null WHERE PLACE_RAZ_ID = ?",
                                   "UPDATE CHURCH SET PLACE_ID = null WHERE PLACE_ID = ?",
                                   "UPDATE CEMETERY SET PLACE_ID = null WHERE PLACE_ID = ?",
                                   "DELETE FROM PLACE_DOC WHERE PLACE_ID = ?",
                                   "DELETE FROM PLACE_NAME WHERE PLACE_ID = ?",
                                   "DELETE FROM PLACE_SOUR WHERE PLACE_ID = ?",
                                   "DELETE FROM PLACE_HIST WHERE PLACE_ID = ?"};
    for (const char* sql : cleared)
        c.exec(QString::fromLatin1(sql), id);
}

void forgetDeletedPlace(db::Connection& c, int placeId)
{
    forgetHeld(c, 3, placeId);
}

void deletePlaceCascade(db::Connection& c, int placeId)
{
    clearPlaceReferences(c, placeId);
    c.exec(QStringLiteral("DELETE FROM PLACE WHERE PLACE_ID = ?"), {{{}, placeId}});
    forgetDeletedPlace(c, placeId);
}

} // namespace kl
