/*
 * Builds the SQL of the shared datasets as plain text; nothing here runs a query or binds a value.
 * The texts come in two kinds: those passed through joinLines, whose line numbers callers rely on,
 * and free-form strings for relationships, families, tasks and favourites. The place name
 * expression and the relationship columns are written once and reused by the queries that need
 * them. Named markers such as :PERS_ID stay in the text and need values before the query runs.
 * Outer joins reach optional rows such as a partner, a birth date or a place, so a missing one
 * leaves nulls instead of dropping the main row.
 */
#include "database/datasets/DatasetTexts.h"

#include <QStringList>

namespace kl::datasets {

namespace {

// One list entry becomes one numbered line, so an entry must not contain a line break itself.
// Adjacent string literals without a comma between them are one entry: the long CASE items below
// take two or more source lines but count as one.
QString joinLines(const QStringList& lines)
{
    // The break goes between entries only, so an empty last entry still counts: 33 entries give 32
    // breaks, and splitting the text at the breaks gives the same 33 lines back.
    return lines.join(QLatin1Char('\n'));
}

// The shown name of a place, as a select item.
QString placeItem(const QString& alias, const QString& trailer)
{
    // The trailer carries the comma, because the item has to stay on a single line: it is "," when
    // another select item follows and empty when this is the last one before FROM.
    return placeNameExpr(alias) + QStringLiteral(" AS PLACE_NAME") + trailer;
}

} // namespace

// A null name is turned into an empty string before trimming, so null, empty and spaces-only names
// all fall back to LONG_NAME. The test alone is trimmed; a name that passes is returned as stored.
// When an outer join finds no place, both columns are null and so is the result.
QString placeNameExpr(const QString& alias)
{
    // The dot is part of the inserted prefix, so alias "PL" gives PL.LONG_NAME while an empty
    // alias gives the bare column LONG_NAME, for a query with a single unaliased table.
    const QString a = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    return QStringLiteral("CASE WHEN trim(coalesce(%1GOOGLE_NAME, '')) = '' THEN %1LONG_NAME ELSE %1GOOGLE_NAME END")
        .arg(a);
}

// Documents with album, type, date and place. The album join is an inner one, so a document
// without a matching album is left out, while the type, date and place may be missing. The type is
// found through the file extension, compared in upper case, so "jpg" matches "JPG".
QString qryDocText()
{
    return joinLines({
        QStringLiteral("SELECT"),
        QStringLiteral("D.DOC_ID,"),
        QStringLiteral("DT.DOC_TYPE_ID,"),
        QStringLiteral("DT.DOC_TYPE_NAME,"),
        QStringLiteral("D.ALBUM_ID,"),
        QStringLiteral("A.ALBUM_NAME,"),
        QStringLiteral("D.FILE_NAME,"),
        QStringLiteral("D.FILE_DATE,"),
        QStringLiteral("D.FILE_SIZE,"),
        QStringLiteral("D.FILE_PATH,"),
        QStringLiteral("D.FILE_PATH_BACK,"),
        QStringLiteral("D.FILE_EXT,"),
        QStringLiteral("D.DATE_ID,"),
        QStringLiteral("DA.DATE_STR,"),
        QStringLiteral("D.PLACE_ID,"),
        placeItem(QStringLiteral("PL"), QStringLiteral(",")),
        QStringLiteral("D.DOC_NAME,"),
        QStringLiteral("D.CREATE_DATE,"),
        QStringLiteral("D.MODIFY_DATE,"),
        QStringLiteral("D.NOTES,"),
        QStringLiteral("D.IMAGE_FOTO,"),
        QStringLiteral("D.ROTATE"),
        QStringLiteral("FROM"),
        QStringLiteral("(((((DOC AS D LEFT OUTER JOIN PERS_DOC AS PD ON D.DOC_ID = PD.DOC_ID)"),
        QStringLiteral("INNER JOIN ALBUM AS A ON D.ALBUM_ID = A.ALBUM_ID)"),
        QStringLiteral("LEFT OUTER JOIN FILE_EXT AS FE ON UCASE(D.FILE_EXT) = UCASE(FE.FILE_EXT))"),
        QStringLiteral("LEFT OUTER JOIN DOC_TYPE AS DT ON FE.DOC_TYPE_ID = DT.DOC_TYPE_ID)"),
        QStringLiteral("LEFT OUTER JOIN DATES AS DA ON D.DATE_ID = DA.DATE_ID)"),
        QStringLiteral("LEFT OUTER JOIN PLACE AS PL ON D.PLACE_ID = PL.PLACE_ID"),
        QStringLiteral("WHERE"),
        QStringLiteral("(0 = 0) AND"),
        QStringLiteral("(0 = 0)"),
        QString(),
    });
}

// Documents of one person, one row per PERS_DOC link, with the link's own key first. Unlike
// qryDocText, the album is joined by an outer join, so a document without an album still shows
// here.
QString qryPersDocText()
{
    return joinLines({
        QStringLiteral("SELECT"),
        QStringLiteral("P.PERS_DOC_ID,"),
        QStringLiteral("D.DOC_ID,"),
        QStringLiteral("DT.DOC_TYPE_NAME,"),
        QStringLiteral("A.ALBUM_NAME,"),
        QStringLiteral("D.FILE_NAME,"),
        QStringLiteral("D.FILE_PATH,"),
        QStringLiteral("D.FILE_PATH_BACK,"),
        QStringLiteral("D.DOC_NAME,"),
        QStringLiteral("FE.FILE_EXT,"),
        QStringLiteral("D.FILE_SIZE,"),
        QStringLiteral("D.CREATE_DATE,"),
        QStringLiteral("D.IMAGE_FOTO,"),
        QStringLiteral("D.NOTES,"),
        QStringLiteral("D.ROTATE,"),
        QStringLiteral("DA.DATE_STR,"),
        placeItem(QStringLiteral("PL"), QString()),
        QStringLiteral("FROM"),
        QStringLiteral("(((((PERS_DOC AS P INNER JOIN DOC AS D ON P.DOC_ID = D.DOC_ID)"),
        QStringLiteral("LEFT OUTER JOIN DATES AS DA ON D.DATE_ID = DA.DATE_ID)"),
        QStringLiteral("LEFT OUTER JOIN PLACE AS PL ON D.PLACE_ID = PL.PLACE_ID)"),
        QStringLiteral("LEFT OUTER JOIN FILE_EXT AS FE ON UCASE(D.FILE_EXT) = UCASE(FE.FILE_EXT))"),
        QStringLiteral("LEFT OUTER JOIN DOC_TYPE AS DT ON FE.DOC_TYPE_ID = DT.DOC_TYPE_ID)"),
        QStringLiteral("LEFT OUTER JOIN ALBUM AS A ON D.ALBUM_ID = A.ALBUM_ID"),
        QStringLiteral("WHERE"),
        QStringLiteral("(P.PERS_ID = :PERS_ID) AND"),
        QStringLiteral("(0 = 0)"),
    });
}

// Events with both of their main persons. PERS is joined twice, as P for PERS_ID and P2 for
// PERS_ID2, and the second set of columns is renamed with a 2 so that the names stay distinct.
QString qryEvenPersText()
{
    return joinLines({
        QStringLiteral("SELECT"),
        QStringLiteral("PE.PERS_EVEN_ID,"),
        QStringLiteral("PE.EVEN_TYPE_ID,"),
        QStringLiteral("ET.EVEN_TYPE_NAME,"),
        QStringLiteral("PE.PERS_ID,"),
        QStringLiteral("P.BIRTH_DATE_ID,"),
        QStringLiteral("P.DISPLAY_NAME,"),
        QStringLiteral("PE.PERS_ID2,"),
        QStringLiteral("P2.BIRTH_DATE_ID AS BIRTH_DATE_ID2,"),
        QStringLiteral("P2.DISPLAY_NAME AS DISPLAY_NAME2,"),
        QStringLiteral("PE.DATE_ID,"),
        QStringLiteral("PE.PLACE_ID,"),
        QStringLiteral("PE.RESN,"),
        QStringLiteral("PE.NOTES,"),
        QStringLiteral("PE.IMAGE_FOTO,"),
        QStringLiteral("PE.CREATE_DATE,"),
        QStringLiteral("PE.MODIFY_DATE"),
        QStringLiteral("FROM"),
        QStringLiteral("((PERS_EVEN AS PE INNER JOIN EVEN_TYPE AS ET ON PE.EVEN_TYPE_ID = ET.EVEN_TYPE_ID)"),
        QStringLiteral("LEFT OUTER JOIN PERS AS P ON PE.PERS_ID = P.PERS_ID)"),
        QStringLiteral("LEFT OUTER JOIN PERS AS P2 ON PE.PERS_ID2 = P2.PERS_ID"),
        QStringLiteral("WHERE"),
        QStringLiteral("(0 = 0)"),
        QString(),
    });
}

// Event types with their category name, null for a type whose category is not found.
QString qryEventTypeText()
{
    return joinLines({
        QStringLiteral("SELECT"),
        QStringLiteral("ET.EVEN_TYPE_ID,"),
        QStringLiteral("ET.GED_CODE,"),
        QStringLiteral("ET.EVEN_TYPE_NAME,"),
        QStringLiteral("ET.EVEN_CAT_ID,"),
        QStringLiteral("EC.EVEN_CAT_NAME,"),
        QStringLiteral("ET.NOTES,"),
        QStringLiteral("ET.IS_SHOW,"),
        QStringLiteral("ET.SYSTEM,"),
        QStringLiteral("ET.ET_COUNT"),
        QStringLiteral("FROM"),
        QStringLiteral("EVEN_TYPE AS ET LEFT OUTER JOIN"),
        QStringLiteral("EVEN_CAT AS EC ON ET.EVEN_CAT_ID = EC.EVEN_CAT_ID"),
        QStringLiteral("WHERE"),
        QStringLiteral("( 0 = 0 )"),
        QStringLiteral("ORDER BY ET.EVEN_TYPE_NAME"),
    });
}

// Follows a typed field to the events that use it: field definition, stored value, event, then
// type and person. All joins are inner, so an event whose PERS_ID matches no person is not listed.
// An event with two matching values appears twice.
QString qryRefEvenText(int dictId)
{
    return joinLines({
        QStringLiteral("SELECT"),
        QStringLiteral("PE.PERS_EVEN_ID,"),
        QStringLiteral("ET.EVEN_TYPE_ID,"),
        QStringLiteral("ET.EVEN_TYPE_NAME,"),
        QStringLiteral("PE.PERS_ID,"),
        QStringLiteral("P.DISPLAY_NAME,"),
        QStringLiteral("PE.DATE_ID,"),
        QStringLiteral("PE.PLACE_ID,"),
        QStringLiteral("PE.NOTES"),
        QStringLiteral("FROM"),
        QStringLiteral("(((EVEN_TYPE_FIELD AS ETF INNER JOIN PERS_EVEN_VALUE AS PEV ON ETF.EVEN_TYPE_FIELD_ID = "
                       "PEV.EVEN_TYPE_FIELD_ID)"),
        QStringLiteral("INNER JOIN PERS_EVEN AS PE ON PEV.PERS_EVEN_ID = PE.PERS_EVEN_ID)"),
        QStringLiteral("INNER JOIN EVEN_TYPE AS ET ON PE.EVEN_TYPE_ID = ET.EVEN_TYPE_ID)"),
        QStringLiteral("INNER JOIN PERS AS P ON PE.PERS_ID = P.PERS_ID"),
        QStringLiteral("WHERE"),
        QStringLiteral("ETF.DICT_ID = %1 AND").arg(dictId),
        QStringLiteral("PEV.VALUE_NUMBER = 1"),
    });
}

// Three selects joined by UNION ALL: events where the person is PERS_ID or PERS_ID2, then events
// of type 67 where the person takes part in the role :EVEN_TYPE_MEM_ID, then other events where
// the person is a further participant. The second names the event by the sex of the event's own
// person. The third skips events already found by the first; its iif turns a null id into 0, since
// a comparison with null would drop the row. PERS_ID to PERS_ID6 are separate markers, each
// needing a value.
QString qryPersEvenText()
{
    // All three selects use alias P for the place, so one item serves them all. Their columns must
    // stay equal in number and order, because UNION ALL matches them by position and takes the
    // names from the first select. Mind the aliases: PS is the event's person in the second select
    // but the participant in the third.
    const QString place = placeItem(QStringLiteral("P"), QStringLiteral(","));
    return joinLines({
        QStringLiteral("SELECT"),
        QStringLiteral("PE.PERS_EVEN_ID,"),
        QStringLiteral("PE.PERS_ID,"),
        QStringLiteral("PE.PERS_ID2,"),
        QStringLiteral("PE.EVEN_TYPE_ID,"),
        QStringLiteral("ET.EVEN_TYPE_NAME,"),
        QStringLiteral(":PARTICIPANT AS MEM_NAME,"),
        QStringLiteral("PE.DATE_ID,"),
        QStringLiteral("PE.PLACE_ID,"),
        place,
        QStringLiteral("P.LATITUDE,"),
        QStringLiteral("P.LONGITUDE,"),
        QStringLiteral("PE.RESN,"),
        QStringLiteral("PE.NOTES,"),
        QStringLiteral("PE.IMAGE_FOTO"),
        QStringLiteral("FROM"),
        QStringLiteral("(PERS_EVEN AS PE INNER JOIN EVEN_TYPE AS ET ON PE.EVEN_TYPE_ID = ET.EVEN_TYPE_ID)"),
        QStringLiteral("LEFT OUTER JOIN PLACE AS P ON PE.PLACE_ID = P.PLACE_ID"),
        QStringLiteral("WHERE"),
        QStringLiteral("(PE.PERS_ID = :PERS_ID OR PE.PERS_ID2 = :PERS_ID2) AND"),
        QStringLiteral("(0 = 0)"),
        QString(),
        QStringLiteral("UNION ALL"),
        QString(),
        QStringLiteral("SELECT"),
        QStringLiteral("PE.PERS_EVEN_ID,"),
        QStringLiteral("PE.PERS_ID,"),
        QStringLiteral("PE.PERS_ID2,"),
        QStringLiteral("PE.EVEN_TYPE_ID,"),
        QStringLiteral("CASE trim(PS.SEX) WHEN 'M' THEN :BIRTH_SON WHEN 'F' THEN :BIRTH_DAUGHTER WHEN 'N' THEN "
                       ":BIRTH_CHILD WHEN '' THEN :BIRTH_CHILD2 END AS EVEN_TYPE_NAME,"),
        QStringLiteral("CASE trim(PS2.SEX) WHEN 'M' THEN ETM.MEM_NAME_MEN WHEN 'F' THEN ETM.MEM_NAME_MISS WHEN '' THEN "
                       "ETM.MEM_NAME_MEN END AS MEM_NAME,"),
        QStringLiteral("PE.DATE_ID,"),
        QStringLiteral("PE.PLACE_ID,"),
        place,
        QStringLiteral("P.LATITUDE,"),
        QStringLiteral("P.LONGITUDE,"),
        QStringLiteral("PE.RESN,"),
        QStringLiteral("PE.NOTES,"),
        QStringLiteral("PE.IMAGE_FOTO"),
        QStringLiteral("FROM"),
        QStringLiteral("((((PERS_EVEN_MEM AS PEM INNER JOIN PERS_EVEN AS PE ON PEM.PERS_EVEN_ID = PE.PERS_EVEN_ID)"),
        QStringLiteral("LEFT OUTER JOIN PLACE AS P ON PE.PLACE_ID = P.PLACE_ID)"),
        QStringLiteral("INNER JOIN EVEN_TYPE_MEM AS ETM ON PEM.EVEN_TYPE_MEM_ID = ETM.EVEN_TYPE_MEM_ID)"),
        QStringLiteral("INNER JOIN PERS AS PS ON PE.PERS_ID = PS.PERS_ID)"),
        QStringLiteral("INNER JOIN PERS AS PS2 ON PEM.PERS_ID = PS2.PERS_ID"),
        QStringLiteral("WHERE"),
        QStringLiteral("PEM.PERS_ID = :PERS_ID3 AND"),
        QStringLiteral("PEM.EVEN_TYPE_MEM_ID = :EVEN_TYPE_MEM_ID AND"),
        QStringLiteral("PE.EVEN_TYPE_ID = 67"),
        QString(),
        QStringLiteral("UNION ALL"),
        QString(),
        QStringLiteral("SELECT"),
        QStringLiteral("PE.PERS_EVEN_ID,"),
        QStringLiteral("PE.PERS_ID,"),
        QStringLiteral("PE.PERS_ID2,"),
        QStringLiteral("PE.EVEN_TYPE_ID,"),
        QStringLiteral("ET.EVEN_TYPE_NAME,"),
        QStringLiteral("CASE trim(PS.SEX) WHEN 'M' THEN ETM.MEM_NAME_MEN WHEN 'F' THEN ETM.MEM_NAME_MISS WHEN '' THEN "
                       "ETM.MEM_NAME_MEN END AS MEM_NAME,"),
        QStringLiteral("PE.DATE_ID,"),
        QStringLiteral("PE.PLACE_ID,"),
        place,
        QStringLiteral("P.LATITUDE,"),
        QStringLiteral("P.LONGITUDE,"),
        QStringLiteral("PE.RESN,"),
        QStringLiteral("PE.NOTES,"),
        QStringLiteral("PE.IMAGE_FOTO"),
        QStringLiteral("FROM"),
        QStringLiteral("((((PERS_EVEN_MEM AS PEM INNER JOIN PERS_EVEN AS PE ON PEM.PERS_EVEN_ID = PE.PERS_EVEN_ID)"),
        QStringLiteral("LEFT OUTER JOIN PLACE AS P ON PE.PLACE_ID = P.PLACE_ID)"),
        QStringLiteral("INNER JOIN PERS AS PS ON PEM.PERS_ID = PS.PERS_ID)"),
        QStringLiteral("INNER JOIN EVEN_TYPE_MEM AS ETM ON PEM.EVEN_TYPE_MEM_ID = ETM.EVEN_TYPE_MEM_ID)"),
        QStringLiteral("INNER JOIN EVEN_TYPE AS ET ON PE.EVEN_TYPE_ID = ET.EVEN_TYPE_ID"),
        QStringLiteral("WHERE"),
        QStringLiteral("(PEM.PERS_ID = :PERS_ID4) AND"),
        QStringLiteral("(PE.EVEN_TYPE_ID <> 67) AND"),
        QStringLiteral("(iif(PE.PERS_ID IS NULL, 0, PE.PERS_ID) <> :PERS_ID5 ) AND"),
        QStringLiteral("(iif(PE.PERS_ID2 IS NULL, 0, PE.PERS_ID2) <> :PERS_ID6 )"),
        QString(),
        // A fixed row order, so that the event order's stable sort and its
        // stored moves give the same list on every reload.
        QStringLiteral("ORDER BY PERS_EVEN_ID"),
    });
}

namespace {

// The columns and joins of the relationship rows: one row per family and child.
// `photos` adds the partners' and the child's photo columns.
QString relationRowsSelect(bool photos)
{
    // The comma leads the photo column, so leaving the column out gives an empty string and the
    // list around it stays valid.
    auto photo = [photos](const char* column) {
        return photos ? QStringLiteral(", %1").arg(QString::fromLatin1(column)) : QString();
    };
    // Outer joins keep a family without children as one row with null child columns; three
    // children give three rows that repeat the partners. DATE_STR2 writes 7 March 1985 as
    // 19850307, which sorts as text. The pieces are joined with + because arg() would take the %02
    // of the printf format for a place marker.
    return QStringLiteral(
               "SELECT F.FAM_ID, F.TYPE_ID, F.IS_RAZVOD,\n"
               "F.PERS1_ID, P1.DISPLAY_NAME AS P1_NAME, P1.BIRTH_DATE_ID AS P1_BIRTH_DATE_ID, "
               "P1.BIRTH_PLACE_ID AS P1_BIRTH_PLACE_ID, P1.DEAD_DATE_ID AS P1_DEAD_DATE_ID, "
               "P1.DEAD_PLACE_ID AS P1_DEAD_PLACE_ID, P1.IS_LIFE AS P1_IS_LIFE, P1.NOTES AS P1_NOTES")
        + photo("P1.IMAGE_FOTO AS P1_IMAGE_FOTO")
        + QStringLiteral(",\nF.PERS2_ID, P2.DISPLAY_NAME AS P2_NAME, P2.BIRTH_DATE_ID AS P2_BIRTH_DATE_ID, "
                         "P2.BIRTH_PLACE_ID AS P2_BIRTH_PLACE_ID, P2.DEAD_DATE_ID AS P2_DEAD_DATE_ID, "
                         "P2.DEAD_PLACE_ID AS P2_DEAD_PLACE_ID, P2.IS_LIFE AS P2_IS_LIFE, P2.NOTES AS P2_NOTES")
        + photo("P2.IMAGE_FOTO AS P2_IMAGE_FOTO")
        + QStringLiteral(
            ",\nC.CHILD_ID, C.PERS_ID, C.TYPE_ID AS C_TYPE_ID, C.TWINS_ID,\n"
            "PC.PERS_ID AS CPERS_ID, PC.DISPLAY_NAME AS C_NAME, PC.SEX, PC.BIRTH_DATE_ID AS C_BIRTH_DATE_ID,\n"
            "CASE WHEN D.DATE_ID IS NULL THEN NULL ELSE printf('%02d%02d%02d', D.Y1, D.M1, D.D1) END AS DATE_STR2,\n"
            "PC.BIRTH_PLACE_ID AS C_BIRTH_PLACE_ID, PC.DEAD_DATE_ID AS C_DEAD_DATE_ID, "
            "PC.DEAD_PLACE_ID AS C_DEAD_PLACE_ID, PC.IS_LIFE AS C_IS_LIFE, PC.NOTES AS C_NOTES")
        + photo("PC.IMAGE_FOTO AS C_IMAGE_FOTO")
        + QStringLiteral("\nFROM ((((FAM AS F LEFT OUTER JOIN PERS AS P1 ON F.PERS1_ID = P1.PERS_ID)\n"
                         "LEFT OUTER JOIN PERS AS P2 ON F.PERS2_ID = P2.PERS_ID)\n"
                         "LEFT OUTER JOIN CHILD AS C ON F.FAM_ID = C.FAM_ID)\n"
                         "LEFT OUTER JOIN PERS AS PC ON C.PERS_ID = PC.PERS_ID)\n"
                         "LEFT OUTER JOIN DATES AS D ON PC.BIRTH_DATE_ID = D.DATE_ID\n");
}

// The children of a family in order of their birth dates (year, month and
// day written with two digits at least).
const char* const kRelationRowsOrder = "ORDER BY F.FAM_ID, DATE_STR2";

} // namespace

QString qryPersAllText()
{
    // Ordered by family and child as the scan of families and the index of
    // children by family give it, with no sort; the list then orders each
    // family's children by DATE_STR2 in memory (see DmDatasets), which gives
    // kRelationRowsOrder with ties in child order.
    return relationRowsSelect(true) + QStringLiteral("ORDER BY F.FAM_ID, C.CHILD_ID");
}

// The condition is pasted in as it is and must not be empty, since WHERE is already written. A
// condition on C or PC drops childless families, whose child columns are null, and one on a single
// child returns that child's row without its siblings.
QString relationRowsText(const QString& condition)
{
    // The line break keeps the end of the condition apart from ORDER BY.
    return relationRowsSelect(false) + QStringLiteral("WHERE ") + condition + QLatin1Char('\n')
        + QLatin1String(kRelationRowsOrder);
}

// Every family with columns of both partners, told apart by a 1 or 2 at the end of the name. No
// condition and no order are given.
QString qryFamText()
{
    // Both partners are outer joined, so a family with only one known partner still gives a row,
    // with nulls on the other side.
    return QStringLiteral(
        "SELECT F.FAM_ID, F.PERS1_ID, F.PERS2_ID, F.TYPE_ID, F.NOTES, F.IS_RAZVOD, F.FAVORITE, F.CREATE_DATE, "
        "F.MODIFY_DATE, F.RESN, F.DATE_START_ID, F.PLACE_START_ID, F.DATE_RAZ_ID, F.PLACE_RAZ_ID,\n"
        "P1.DISPLAY_NAME AS DISPLAY_NAME1, P2.DISPLAY_NAME AS DISPLAY_NAME2,\n"
        "P1.BIRTH_DATE_ID AS DATE_ID1, P2.BIRTH_DATE_ID AS DATE_ID2,\n"
        "P1.IMAGE_FOTO AS IMAGE_FOTO1, P2.IMAGE_FOTO AS IMAGE_FOTO2,\n"
        "P1.IS_LIFE AS IS_LIFE_1, P2.IS_LIFE AS IS_LIFE_2,\n"
        "P1.DEAD_DATE_ID AS DEAD_DATE_ID_1, P2.DEAD_DATE_ID AS DEAD_DATE_ID_2,\n"
        "P1.LIFE_TIME AS LIFE_TIME_1, P2.LIFE_TIME AS LIFE_TIME_2,\n"
        "P1.LIFE_TIME_TYPE AS LIFE_TIME_TYPE_1, P2.LIFE_TIME_TYPE AS LIFE_TIME_TYPE_2\n"
        "FROM (FAM AS F LEFT OUTER JOIN PERS AS P1 ON F.PERS1_ID = P1.PERS_ID)\n"
        "LEFT OUTER JOIN PERS AS P2 ON F.PERS2_ID = P2.PERS_ID");
}

// Tasks with the name of their person; a task without one is kept, with a null DISPLAY_NAME.
QString qryTaskText()
{
    // Every stored column but FLAG_STATUS: the flag shown is the calculated
    // one (by status and due date), which a stored column of the same name would hide.
    return QStringLiteral("SELECT T.TASK_ID, T.SUBJECT, T.DESCRIPTION, T.PRIORITY, T.STATUS, T.COMPLETED, T.CATEGORY, T.START_DATE, "
                          "T.DUE_DATE, T.DATE_COMPLETED, T.TASK_FOR, T.PERS_ID, T.CREATE_DATE, P.DISPLAY_NAME\n"
                          "FROM TASK AS T LEFT OUTER JOIN PERS AS P ON T.PERS_ID = P.PERS_ID");
}

// A person who exists without a name yields a single space, not null, so null means only that the
// person was not found. The order by SORT_NO runs over the whole table, not per parent.
QString qryFavPersText()
{
    // A missing person gives a null name, so that the tree shows "not set".
    return QStringLiteral(
        "SELECT FP.FAV_ID, FP.PARENT_ID, FP.FAV_NAME, FP.PERS_ID, FP.SORT_NO,\n"
        "CASE WHEN P.PERS_ID IS NULL THEN NULL ELSE coalesce(P.DISPLAY_NAME, '') || ' ' END AS PERS_NAME\n"
        "FROM FAV_PERS AS FP LEFT OUTER JOIN PERS AS P ON FP.PERS_ID = P.PERS_ID\n"
        "ORDER BY FP.SORT_NO");
}

// The family counterpart of qryFavPersText, with one name per partner.
QString qryFavFamText()
{
    // The partners are reached through the family, so when FAM_ID matches no family both names are
    // null; when only one partner is missing, just that name is.
    return QStringLiteral(
        "SELECT FF.FAV_ID, FF.PARENT_ID, FF.FAV_NAME, FF.FAM_ID, FF.SORT_NO,\n"
        "CASE WHEN P1.PERS_ID IS NULL THEN NULL ELSE coalesce(P1.DISPLAY_NAME, '') || ' ' END AS PERS_NAME_1,\n"
        "CASE WHEN P2.PERS_ID IS NULL THEN NULL ELSE coalesce(P2.DISPLAY_NAME, '') || ' ' END AS PERS_NAME_2\n"
        "FROM ((FAV_FAM AS FF LEFT OUTER JOIN FAM AS F ON FF.FAM_ID = F.FAM_ID)\n"
        "LEFT OUTER JOIN PERS AS P1 ON F.PERS1_ID = P1.PERS_ID)\n"
        "LEFT OUTER JOIN PERS AS P2 ON F.PERS2_ID = P2.PERS_ID\n"
        "ORDER BY FF.SORT_NO");
}

} // namespace kl::datasets
