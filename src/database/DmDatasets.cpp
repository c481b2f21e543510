/*
 * Builds the queries behind the program's lists, detail panes and lookups, and adds the filters
 * and calculated fields that their SQL does not give. createDatasets comes first: it makes the
 * queries, then the lookup object, then attaches the callbacks to what now exists.
 * preparePersQuery later rewrites the person query from the columns the project really has, and
 * openProjectLists opens the small lookup lists. The Filter members are shared state: callers set
 * them, and the row filters of the relationship query, the general query and the client project
 * list read them whenever they run.
 */
#include "database/DmDatasets.h"

#include "common/dates/DateClock.h"
#include "database/TdmMain.h"
#include "database/datasets/CalcLookups.h"
#include "database/datasets/DatasetTexts.h"
#include "database/datasets/EventFields.h"
#include "database/datasets/EventOrder.h"
#include "database/datasets/ListFields.h"
#include "database/datasets/NavCounts.h"
#include "database/datasets/PersonFields.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <utility>

namespace kl {

using datasets::placeNameExpr;

namespace {

// The named columns of the person query, in their order; the rest of PERS follows.
const char* const kPersNamedColumns[] = {
    "PERS_ID", "SEX", "DYNASTY_ID", "DISPLAY_NAME", "SURN", "GIVN", "MIDN", "MAR_SURN", "NPFX",
    "NICK", "SPFX", "NSFX", "IS_LIFE", "BIRTH_DATE_ID", "BIRTH_PLACE_ID", "DEAD_DATE_ID", "DEAD_PLACE_ID",
    "RESN", "IS_PRIVATE", "CREATE_DATE", "MODIFY_DATE", "NOTES", "IMAGE_FOTO", "IMAGE_TYPE", "LIFE_TIME",
    "LIFE_TIME_TYPE"};

// The document lists of a linked record: link key, document, type, album,
// date and place. `typeJoin` is "LEFT OUTER" or "INNER".
QString docShapeText(const QString& linkKey, const QString& linkTable, const QString& linkAlias,
                     const QString& typeJoin, const QString& condition)
{
    // All six values go into one arg call, which replaces the markers in a single pass, so a
    // percent sign inside a value is not taken for another marker. For the family list this gives
    // "SELECT F.FAM_DOC_ID ... FROM (((((FAM_DOC AS F INNER JOIN DOC ...". With "INNER" a document
    // drops out when it has no album or its extension is not in FILE_EXT; with "LEFT OUTER" it
    // stays, with nulls in those columns. The condition has to use the link alias that was passed
    // in.
    return QStringLiteral(
               "SELECT %1.%2, D.DOC_ID, DT.DOC_TYPE_NAME, A.ALBUM_NAME, D.FILE_NAME, D.FILE_PATH, D.FILE_PATH_BACK, "
               "D.DOC_NAME, FE.FILE_EXT, D.FILE_SIZE, D.CREATE_DATE, D.IMAGE_FOTO, D.NOTES, D.ROTATE, DA.DATE_STR, "
               "%3 AS PLACE_NAME\n"
               "FROM (((((%4 AS %1 INNER JOIN DOC AS D ON %1.DOC_ID = D.DOC_ID)\n"
               "LEFT OUTER JOIN DATES AS DA ON D.DATE_ID = DA.DATE_ID)\n"
               "LEFT OUTER JOIN PLACE AS PL ON D.PLACE_ID = PL.PLACE_ID)\n"
               "%5 JOIN FILE_EXT AS FE ON UCASE(D.FILE_EXT) = UCASE(FE.FILE_EXT))\n"
               "%5 JOIN DOC_TYPE AS DT ON FE.DOC_TYPE_ID = DT.DOC_TYPE_ID)\n"
               "%5 JOIN ALBUM AS A ON D.ALBUM_ID = A.ALBUM_ID\n"
               "WHERE %6")
        .arg(linkAlias, linkKey, placeNameExpr(QStringLiteral("PL")), linkTable, typeJoin, condition);
}

// The citation lists: citation key, source, page, text and reliability.
QString citationText(const QString& key, const QString& table, const QString& condition,
                     const QString& sourJoin = QStringLiteral("LEFT OUTER"))
{
    // The citation table is always C here, so the condition must be written with that alias. The
    // default outer join keeps a citation whose source row is missing and shows a null SOUR_NAME.
    return QStringLiteral("SELECT C.%1, C.SOUR_ID, S.SOUR_NAME, C.PAGE, C.SOUR_TEXT, C.QUAY\n"
                          "FROM %2 AS C %3 JOIN SOUR AS S ON C.SOUR_ID = S.SOUR_ID\nWHERE %4")
        .arg(key, table, sourJoin, condition);
}

// Only names the query and sets its text; opening it and binding its parameters are left to later
// code. The query is created on the project connection, so one that reads another database has to
// be moved afterwards, as createLookupQueries does.
db::Query* makeQuery(db::Connection& project, QObject* owner, const QString& name, const QString& sql)
{
    auto* q = new db::Query(&project, owner);
    q->setObjectName(name);
    q->setSql(sql);
    return q;
}

// Makes the queries of the main lists. None of the texts written out here takes a parameter, so
// these queries read their whole table or join.
void createListQueries(DmDatasets& d, db::Connection& project, QObject* owner)
{
    const auto make = [&](const QString& name, const QString& sql) { return makeQuery(project, owner, name, sql); };
    // A starting text only: preparePersQuery replaces it with an explicit column list in key order
    // once the project's columns can be asked for.
    d.qryPers = make(QStringLiteral("qryPers"), QStringLiteral("SELECT * FROM PERS"));
    d.qryFam = make(QStringLiteral("qryFam"), datasets::qryFamText());
    // The arguments are the result column, the table and column that hold the picture, the key
    // column in this result and the key in that table. IMAGE_FOTO1 is thus PERS.IMAGE_FOTO of the
    // person whose PERS_ID equals the row's PERS1_ID, and the family text has to supply PERS1_ID
    // and PERS2_ID for both pictures to be found.
    d.qryFam->setLazyBlob(QStringLiteral("IMAGE_FOTO1"), QStringLiteral("PERS"), QStringLiteral("IMAGE_FOTO"),
                          QStringLiteral("PERS1_ID"), QStringLiteral("PERS_ID"));
    d.qryFam->setLazyBlob(QStringLiteral("IMAGE_FOTO2"), QStringLiteral("PERS"), QStringLiteral("IMAGE_FOTO"),
                          QStringLiteral("PERS2_ID"), QStringLiteral("PERS_ID"));
    d.qryEvenPers = make(QStringLiteral("qryEvenPers"), datasets::qryEvenPersText());
    d.qryDoc = make(QStringLiteral("qryDoc"), datasets::qryDocText());
    d.qryAlbum = make(QStringLiteral("qryAlbum"), QStringLiteral("SELECT * FROM ALBUM ORDER BY SORT_NO"));
    d.qryPlace = make(QStringLiteral("qryPlace"),
                      QStringLiteral("SELECT PLACE_ID, PARENT_ID, PLACE_TYPE_ID, SHORT_NAME, LONG_NAME, GOOGLE_NAME, "
                                     "LATITUDE, LONGITUDE, NOTES, CREATE_DATE, MODIFY_DATE, IMAGE_INDEX, IMAGE_FOTO "
                                     "FROM PLACE"));
    // The outer join keeps a source that names no repository; its REPO_NAME is then null.
    d.qrySour = make(QStringLiteral("qrySour"),
                     QStringLiteral("SELECT S.SOUR_ID, S.SOUR_NAME, S.NOTES, S.REPO_ID, R.REPO_NAME, S.AGNC, "
                                    "S.CALL_NUMBER, S.MEDIA_TYPE, S.ABBR, S.AUTH, S.PUBL, S.LINK, S.CREATE_DATE, "
                                    "S.MODIFY_DATE, S.IMAGE_FOTO\nFROM SOUR AS S LEFT OUTER JOIN REPO AS R ON "
                                    "S.REPO_ID = R.REPO_ID"));
    d.qryRepo = make(QStringLiteral("qryRepo"),
                     QStringLiteral("SELECT REPO_ID, REPO_NAME, ADDRESS, CITY, STATE, POST, COUNTRY, PHONE1, PHONE2, "
                                    "PHONE3, PHONE1_NOTE, PHONE2_NOTE, PHONE3_NOTE, EMAIL, WEB1, WEB1_NOTE, WEB2, "
                                    "WEB2_NOTE, NOTES, CREATE_DATE, MODIFY_DATE, IMAGE_FOTO FROM REPO"));
    d.qryTask = make(QStringLiteral("qryTask"), datasets::qryTaskText());
    d.qryEventCat = make(QStringLiteral("qryEventCat"),
                         QStringLiteral("SELECT EVEN_CAT_ID, PARENT_ID, EVEN_CAT_NAME, 34 AS IMAGE_INDEX FROM EVEN_CAT"));
    d.qryEventType = make(QStringLiteral("qryEventType"), datasets::qryEventTypeText());
    // Puts categories and event types into one tree. A category keeps its own ID and carries -1 as
    // EVEN_TYPE_ID, which tells the two kinds of row apart. A type's ID is shifted by 100 and its
    // category becomes its parent: type 7 in category 3 gives ID 107, PARENT_ID 3, EVEN_TYPE_ID 7.
    // The IDs stay distinct only while category keys lie below the lowest shifted type key. Types
    // without a category are left out. UNION ALL matches columns by position, so both halves must
    // keep the same order.
    d.qryTypesEven = make(QStringLiteral("qryTypesEven"),
                          QStringLiteral("SELECT EVEN_CAT_ID AS ID, PARENT_ID, EVEN_CAT_NAME AS NAME, 34 AS IMAGE_INDEX, "
                                         "-1 AS EVEN_TYPE_ID FROM EVEN_CAT\nUNION ALL\n"
                                         "SELECT EVEN_TYPE_ID + 100 AS ID, EVEN_CAT_ID AS PARENT_ID, EVEN_TYPE_NAME AS "
                                         "NAME, 74 AS IMAGE_INDEX, EVEN_TYPE_ID FROM EVEN_TYPE WHERE EVEN_CAT_ID IS "
                                         "NOT NULL"));
    d.qryDyna = make(QStringLiteral("qryDyna"), QStringLiteral("SELECT * FROM DYNASTY"));
    d.qryReward = make(QStringLiteral("qryReward"),
                       QStringLiteral("SELECT R.REWARD_ID, R.KIND_ID, R.COUNTRY_ID, C.COUNTRY_NAME, R.TYPE_ID, "
                                      "R.REWARD_NAME, R.FOUNDED_DATE, R.FOUNDED_BY, R.START_DATE, R.END_DATE, "
                                      "R.WHO_AWARD, R.REASON, R.QTY, R.STATUS, R.FOTO_REWARD, R.FOTO_PLANK, R.MOTTO, "
                                      "R.NUMBER_DEGREES, R.NOTES\nFROM REWARD AS R LEFT OUTER JOIN COUNTRY AS C ON "
                                      "R.COUNTRY_ID = C.COUNTRY_ID"));
    d.qryCemetery = make(QStringLiteral("qryCemetery"),
                         QStringLiteral("SELECT CEMETERY_ID, KIND_ID, TYPE_ID, CEMETERY_NAME, CITY_NAME, PLACE_ID, "
                                        "OPEN_YEAR, SQUARE, IS_COLUMB, NOTES, IMAGE_FOTO FROM CEMETERY"));
    d.qryChurch = make(QStringLiteral("qryChurch"),
                       QStringLiteral("SELECT CHURCH_ID, CHURCH_NAME, CONFESSION, EPARCH, BLAGOCH, ARCH_STYLE, "
                                      "FIRST_DATE_ID, BUILD_DATE_ID, STATUS, STATE, WEB, CITY_NAME, PLACE_ID, NOTES, "
                                      "IMAGE_FOTO FROM CHURCH"));
    d.qryBattle = make(QStringLiteral("qryBattle"), QStringLiteral("SELECT * FROM BATTLE"));
    d.qryCountry = make(QStringLiteral("qryCountry"), QStringLiteral("SELECT * FROM COUNTRY ORDER BY COUNTRY_NAME"));
    d.qryFavPers = make(QStringLiteral("qryFavPers"), datasets::qryFavPersText());
    d.qryFavFam = make(QStringLiteral("qryFavFam"), datasets::qryFavFamText());
}

// The texts written out here are narrowed by :PERS_ID or :FAM_ID, which has to be bound before the
// query is opened. In SQL a comparison with null is true for no row, so a null key gives an empty
// list and not the whole table.
void createPersonAndFamilyQueries(DmDatasets& d, db::Connection& project, QObject* owner)
{
    const auto make = [&](const QString& name, const QString& sql) { return makeQuery(project, owner, name, sql); };
    d.qryNames = make(QStringLiteral("qryNames"),
                      QStringLiteral("SELECT PN.PERS_NAME_ID, PN.PERS_ID, PN.TYPE_ID, PNT.PERS_NAME_TYPE_NAME, PN.SURN, "
                                     "PN.GIVN, PN.MIDN, PN.NPFX, PN.NSFX, PN.NICK, PN.SPFX, PN.ALIA, PN.NOTES\n"
                                     "FROM PERS_NAME AS PN LEFT JOIN PERS_NAME_TYPE AS PNT ON PNT.PERS_NAME_TYPE_ID = "
                                     "PN.TYPE_ID\nWHERE PN.PERS_ID = :PERS_ID"));
    d.qryPersEven = make(QStringLiteral("qryPersEven"), datasets::qryPersEvenText());
    d.qryPersDoc = make(QStringLiteral("qryPersDoc"), datasets::qryPersDocText());
    d.qryPersSour = make(QStringLiteral("qryPersSour"),
                         citationText(QStringLiteral("PERS_SOUR_ID"), QStringLiteral("PERS_SOUR"),
                                      QStringLiteral("C.PERS_ID = :PERS_ID")));
    // A fact needs its type and the type's category, hence the inner joins, while its date and
    // place may be missing. Both sort numbers are selected, and the type's is renamed SORT_NO_1 so
    // that the two columns can be told apart by name. Rows come grouped by category and then in
    // type order. The place expression is built for alias P and must change with it.
    d.qryPersFact = make(QStringLiteral("qryPersFact"),
                         QStringLiteral("SELECT FT.FACT_TYPE_ID, FT.FACT_TYPE_CODE, FT.FACT_TYPE_NAME, FT.COLUMN_TYPE, "
                                        "FT.COLUMN_SIZE, FT.COLUMN_NAME, FTC.FACT_TYPE_CAT_NAME, FTC.SORT_NO, "
                                        "FT.SORT_NO AS SORT_NO_1, PF.PERS_FACT_ID, PF.VALUE_TEXT, PF.VALUE_NUMBER, "
                                        "PF.VALUE_MEMO, PF.NOTES, D.DATE_STR, %1 AS PLACE_NAME\n"
                                        "FROM (((PERS_FACT AS PF INNER JOIN FACT_TYPE AS FT ON PF.FACT_TYPE_ID = "
                                        "FT.FACT_TYPE_ID)\nINNER JOIN FACT_TYPE_CAT AS FTC ON FT.FACT_TYPE_CAT_ID = "
                                        "FTC.FACT_TYPE_CAT_ID)\nLEFT OUTER JOIN DATES AS D ON PF.DATE_ID = D.DATE_ID)\n"
                                        "LEFT OUTER JOIN PLACE AS P ON PF.PLACE_ID = P.PLACE_ID\n"
                                        "WHERE PF.PERS_ID = :PERS_ID\nORDER BY FTC.SORT_NO, FT.SORT_NO")
                             .arg(placeNameExpr(QStringLiteral("P"))));
    d.qryPersTask = make(QStringLiteral("qryPersTask"), QStringLiteral("SELECT TASK_ID, SUBJECT, DESCRIPTION, PRIORITY, STATUS, COMPLETED, CATEGORY, "
                                        "START_DATE, DUE_DATE, DATE_COMPLETED, TASK_FOR, PERS_ID, CREATE_DATE FROM TASK "
                                        "WHERE PERS_ID = :PERS_ID"));

    // The inner join leaves out a child link whose person does not exist. No order is asked for,
    // so the sequence of children here must not be relied on.
    d.qryFamChild = make(QStringLiteral("qryFamChild"),
                         QStringLiteral("SELECT C.CHILD_ID, C.FAM_ID, C.PERS_ID, C.TYPE_ID, P.NOTES, P.SEX, "
                                        "P.DISPLAY_NAME AS CHILD_NAME, P.BIRTH_DATE_ID, P.DEAD_DATE_ID, P.IS_LIFE, "
                                        "P.IMAGE_FOTO, P.LIFE_TIME, P.LIFE_TIME_TYPE\nFROM CHILD AS C INNER JOIN PERS AS "
                                        "P ON C.PERS_ID = P.PERS_ID\nWHERE C.FAM_ID = :FAM_ID"));
    d.qryFamDoc = make(QStringLiteral("qryFamDoc"),
                       docShapeText(QStringLiteral("FAM_DOC_ID"), QStringLiteral("FAM_DOC"), QStringLiteral("F"),
                                    QStringLiteral("INNER"), QStringLiteral("F.FAM_ID = :FAM_ID")));
    d.qryFamSour = make(QStringLiteral("qryFamSour"),
                        citationText(QStringLiteral("FAM_SOUR_ID"), QStringLiteral("FAM_SOUR"),
                                     QStringLiteral("C.FAM_ID = :FAM_ID")));
}

void createDetailQueries(DmDatasets& d, db::Connection& project, QObject* owner)
{
    const auto make = [&](const QString& name, const QString& sql) { return makeQuery(project, owner, name, sql); };
    // The only one of the four lists made by docShapeText that passes "LEFT OUTER": a document
    // attached to an event is listed even without an album or a known file extension, while the
    // family, place and battle lists leave such a document out.
    d.qryEvenPersDoc = make(QStringLiteral("qryEvenPersDoc"),
                            docShapeText(QStringLiteral("PERS_EVEN_DOC_ID"), QStringLiteral("PERS_EVEN_DOC"),
                                         QStringLiteral("PED"), QStringLiteral("LEFT OUTER"),
                                         QStringLiteral("PED.PERS_EVEN_ID = :PERS_EVEN_ID")));
    d.qryEvenPersSour = make(QStringLiteral("qryEvenPersSour"),
                             citationText(QStringLiteral("PERS_EVEN_SOUR_ID"), QStringLiteral("PERS_EVEN_SOUR"),
                                          QStringLiteral("C.PERS_EVEN_ID = :PERS_EVEN_ID")));
    // A row needs both the role and the person to exist, as both joins are inner. The order
    // follows IS_MAIN first and MEM_COUNT within it, the same as in qryEventTypeMem below, so an
    // event's members line up with the roles of its type.
    d.qryEvenPersMem = make(QStringLiteral("qryEvenPersMem"),
                            QStringLiteral("SELECT PEM.EVEN_TYPE_MEM_ID, ETM.MEM_NAME_MEN, ETM.MEM_NAME_MISS, "
                                           "ETM.MEM_COUNT, PEM.PERS_ID, P.DISPLAY_NAME, P.SEX, ETM.IS_MAIN\n"
                                           "FROM (PERS_EVEN_MEM AS PEM INNER JOIN EVEN_TYPE_MEM AS ETM ON "
                                           "PEM.EVEN_TYPE_MEM_ID = ETM.EVEN_TYPE_MEM_ID)\nINNER JOIN PERS AS P ON "
                                           "PEM.PERS_ID = P.PERS_ID\nWHERE PEM.PERS_EVEN_ID = :PERS_EVEN_ID\n"
                                           "ORDER BY ETM.IS_MAIN, ETM.MEM_COUNT"));
    d.qryEventTypeField = make(QStringLiteral("qryEventTypeField"),
                               QStringLiteral("SELECT EVEN_TYPE_FIELD_ID, FIELD_TYPE, FIELD_NAME, SORT_NO FROM "
                                              "EVEN_TYPE_FIELD WHERE EVEN_TYPE_ID = :EVEN_TYPE_ID ORDER BY SORT_NO"));
    d.qryEventTypeMem = make(QStringLiteral("qryEventTypeMem"),
                             QStringLiteral("SELECT EVEN_TYPE_MEM_ID, MEM_NAME_MEN, MEM_NAME_MISS, MEM_COUNT, IS_SYSTEM, "
                                            "IS_MAIN FROM EVEN_TYPE_MEM WHERE EVEN_TYPE_ID = :EVEN_TYPE_ID ORDER BY "
                                            "IS_MAIN, MEM_COUNT"));
    // Passes "INNER" where the other citation lists take the default, so a document's citation is
    // left out when its source row is missing.
    d.qryDocSour = make(QStringLiteral("qryDocSour"),
                        citationText(QStringLiteral("DOC_SOUR_ID"), QStringLiteral("DOC_SOUR"),
                                     QStringLiteral("C.DOC_ID = :DOC_ID"), QStringLiteral("INNER")));
    d.qryPlaceName = make(QStringLiteral("qryPlaceName"),
                          QStringLiteral("SELECT PLACE_NAME_ID, DATE_START, DATE_END, SHORT_NAME, LONG_NAME, NOTES FROM "
                                         "PLACE_NAME WHERE PLACE_ID = :PLACE_ID"));
    d.qryPlaceSour = make(QStringLiteral("qryPlaceSour"),
                          citationText(QStringLiteral("PLACE_SOUR_ID"), QStringLiteral("PLACE_SOUR"),
                                       QStringLiteral("C.PLACE_ID = :PLACE_ID")));
    d.qryPlaceDoc = make(QStringLiteral("qryPlaceDoc"),
                         docShapeText(QStringLiteral("PLACE_DOC_ID"), QStringLiteral("PLACE_DOC"), QStringLiteral("PD"),
                                      QStringLiteral("INNER"), QStringLiteral("PD.PLACE_ID = :PLACE_ID")));
    // This and the next four queries read the citation tables from the other side: bound to
    // :SOUR_ID, they list what cites a source. The outer joins keep a citation whose person,
    // family, event, document or place is gone, with null names.
    d.qrySourPers = make(QStringLiteral("qrySourPers"),
                         QStringLiteral("SELECT C.PERS_SOUR_ID, C.PERS_ID, P.DISPLAY_NAME, C.PAGE, C.SOUR_TEXT, C.QUAY\n"
                                        "FROM PERS_SOUR AS C LEFT OUTER JOIN PERS AS P ON C.PERS_ID = P.PERS_ID\n"
                                        "WHERE C.SOUR_ID = :SOUR_ID"));
    // The names are reached through the family: PERS1_ID gives HUSB_NAME and PERS2_ID gives
    // WIFE_NAME. A family with one partner still gives a row, with null for the other name.
    d.qrySourFam = make(QStringLiteral("qrySourFam"),
                        QStringLiteral("SELECT C.FAM_SOUR_ID, C.FAM_ID, P1.DISPLAY_NAME AS HUSB_NAME, P2.DISPLAY_NAME AS "
                                       "WIFE_NAME, C.PAGE, C.SOUR_TEXT, C.QUAY\nFROM ((FAM_SOUR AS C LEFT OUTER JOIN FAM "
                                       "AS F ON C.FAM_ID = F.FAM_ID)\nLEFT OUTER JOIN PERS AS P1 ON F.PERS1_ID = "
                                       "P1.PERS_ID)\nLEFT OUTER JOIN PERS AS P2 ON F.PERS2_ID = P2.PERS_ID\n"
                                       "WHERE C.SOUR_ID = :SOUR_ID"));
    d.qrySourEven = make(QStringLiteral("qrySourEven"),
                         QStringLiteral("SELECT C.PERS_EVEN_SOUR_ID, C.PERS_EVEN_ID, ET.EVEN_TYPE_NAME, P.DISPLAY_NAME, "
                                        "C.PAGE, C.SOUR_TEXT, C.QUAY\nFROM ((PERS_EVEN_SOUR AS C LEFT OUTER JOIN "
                                        "PERS_EVEN AS PE ON C.PERS_EVEN_ID = PE.PERS_EVEN_ID)\nLEFT OUTER JOIN EVEN_TYPE "
                                        "AS ET ON PE.EVEN_TYPE_ID = ET.EVEN_TYPE_ID)\nLEFT OUTER JOIN PERS AS P ON "
                                        "PE.PERS_ID = P.PERS_ID\nWHERE C.SOUR_ID = :SOUR_ID"));
    d.qrySourDoc = make(QStringLiteral("qrySourDoc"),
                        QStringLiteral("SELECT C.DOC_SOUR_ID, C.DOC_ID, D.DOC_NAME, D.IMAGE_FOTO, C.PAGE, C.SOUR_TEXT, "
                                       "C.QUAY\nFROM DOC_SOUR AS C LEFT OUTER JOIN DOC AS D ON C.DOC_ID = D.DOC_ID\n"
                                       "WHERE C.SOUR_ID = :SOUR_ID"));
    d.qrySourPlace = make(QStringLiteral("qrySourPlace"),
                          QStringLiteral("SELECT C.PLACE_SOUR_ID, C.PLACE_ID, P.SHORT_NAME, P.LONG_NAME, P.IMAGE_INDEX, "
                                         "C.PAGE, C.SOUR_TEXT, C.QUAY\nFROM PLACE_SOUR AS C LEFT OUTER JOIN PLACE AS P ON "
                                         "C.PLACE_ID = P.PLACE_ID\nWHERE C.SOUR_ID = :SOUR_ID"));
    // These four texts come from one builder and differ only by the number passed, so each number
    // has to stay with its own query.
    d.qryRewardEven = make(QStringLiteral("qryRewardEven"), datasets::qryRefEvenText(1));
    d.qryBattleEven = make(QStringLiteral("qryBattleEven"), datasets::qryRefEvenText(3));
    d.qryCemeteryEven = make(QStringLiteral("qryCemeteryEven"), datasets::qryRefEvenText(4));
    d.qryChurchEven = make(QStringLiteral("qryChurchEven"), datasets::qryRefEvenText(8));
    d.qryBattleDoc = make(QStringLiteral("qryBattleDoc"),
                          docShapeText(QStringLiteral("BATTLE_DOC_ID"), QStringLiteral("BATTLE_DOC"),
                                       QStringLiteral("BD"), QStringLiteral("INNER"),
                                       QStringLiteral("BD.BATTLE_ID = :BATTLE_ID")));
}

// Makes the queries that fill pick lists and resolve keys. Most read the project, but two read the
// master database and so need a second connection.
void createLookupQueries(DmDatasets& d, db::Connection& project, db::Connection& master, QObject* owner)
{
    const auto make = [&](const QString& name, const QString& sql) { return makeQuery(project, owner, name, sql); };
    // PLACE has no alias in the query that uses this expression, so it is asked for without one.
    const QString pl = placeNameExpr(QString());
    d.qryDates = make(QStringLiteral("qryDates"),
                      QStringLiteral("SELECT DATE_ID, DATE_STR, STYLE_ID, TYPE_ID, TYPE_D1, D1, M1, Y1, TYPE_D2, D2, M2, "
                                     "Y2 FROM DATES"));
    d.qryPlaceList = make(QStringLiteral("qryPlaceList"),
                          QStringLiteral("SELECT PLACE_ID, %1 AS PLACE_NAME FROM PLACE").arg(pl));
    d.qryPlaceType = make(QStringLiteral("qryPlaceType"),
                          QStringLiteral("SELECT PLACE_TYPE_ID, TYPE_NAME FROM PLACE_TYPE ORDER BY TYPE_NAME"));
    d.qryPlaceEvenType = make(QStringLiteral("qryPlaceEvenType"),
                              QStringLiteral("SELECT EVEN_TYPE_ID, EVEN_TYPE_NAME FROM EVEN_TYPE ORDER BY EVEN_TYPE_NAME"));
    d.qryLang = make(QStringLiteral("qryLang"), QStringLiteral("SELECT LANG_ID, LANG_CODE, LOCALE_ID, LANG_NAME FROM LANG"));
    // The make helper always ties a query to the project. Without this change the query would look
    // for LANG in the project database and not in the master one.
    d.qryLang->setConnection(&master);
    d.qryTemplates = make(QStringLiteral("qryTemplates"),
                          QStringLiteral("SELECT T.TEMPL_ID, T.TEMPL_NAME, T.TEMPL_NAME_EN\nFROM TEMPL AS T INNER JOIN "
                                         "CATEGORY AS C ON T.CATEGORY_ID = C.CATEGORY_ID\nORDER BY C.SORT_NO, T.SORT_NO"));
    // Templates and their categories are read from the master database as well. Both tables of the
    // join have to lie there, since the query runs on one connection.
    d.qryTemplates->setConnection(&master);
}

// Makes the wide relationship query over families, partners and children, and the smaller queries
// about parents and siblings. Much of the work is to keep opening cheap: what the relationship
// filter does not need is registered as lazy and fetched by key.
void createPersAllQueries(DmDatasets& d, db::Connection& project, QObject* owner)
{
    const auto make = [&](const QString& name, const QString& sql) { return makeQuery(project, owner, name, sql); };
    d.qryPersAll = make(QStringLiteral("qryPersAll"), datasets::qryPersAllText());
    // The children of a family in order of their birth dates: sorted in memory
    // within each family, which costs a small part of SQLite sorting every row.
    d.qryPersAll->setOrderWithinRuns(QStringLiteral("FAM_ID"), QStringLiteral("DATE_STR2"));
    // The three pictures come from the same PERS column and differ only by the key that leads to
    // the person: PERS1_ID, PERS2_ID or CPERS_ID. A wrong key here would show another family
    // member's photo and raise no error.
    d.qryPersAll->setLazyBlob(QStringLiteral("P1_IMAGE_FOTO"), QStringLiteral("PERS"), QStringLiteral("IMAGE_FOTO"),
                              QStringLiteral("PERS1_ID"), QStringLiteral("PERS_ID"));
    d.qryPersAll->setLazyBlob(QStringLiteral("P2_IMAGE_FOTO"), QStringLiteral("PERS"), QStringLiteral("IMAGE_FOTO"),
                              QStringLiteral("PERS2_ID"), QStringLiteral("PERS_ID"));
    d.qryPersAll->setLazyBlob(QStringLiteral("C_IMAGE_FOTO"), QStringLiteral("PERS"), QStringLiteral("IMAGE_FOTO"),
                              QStringLiteral("CPERS_ID"), QStringLiteral("PERS_ID"));
    // The relationship filter reads the keys of every row at open; the
    // partners' names (the parents' names of the person list) and the other
    // details of partners and children wait until asked for.
    for (const auto& [key, prefix] : {std::pair{"PERS1_ID", "P1_"}, std::pair{"PERS2_ID", "P2_"}}) {
        // For the first pair this registers P1_NAME as PERS.DISPLAY_NAME of the person whose
        // PERS_ID equals PERS1_ID; the second pair does the same for P2_NAME through PERS2_ID. The
        // two names carry the tag "names", which the detail columns below do not.
        d.qryPersAll->setLazyColumn(QLatin1String(prefix) + QLatin1String("NAME"), QStringLiteral("PERS"),
                                    QStringLiteral("DISPLAY_NAME"), QLatin1String(key), QStringLiteral("PERS_ID"),
                                    QStringLiteral("names"));
        // The result name is the prefix plus the PERS column's own name, for example P2_ and NOTES
        // give P2_NOTES. Six columns for two partners make twelve registrations, so a column added
        // to this list appears for both partners.
        for (const char* column : {"BIRTH_DATE_ID", "BIRTH_PLACE_ID", "DEAD_DATE_ID", "DEAD_PLACE_ID", "IS_LIFE", "NOTES"})
            d.qryPersAll->setLazyColumn(QLatin1String(prefix) + QLatin1String(column), QStringLiteral("PERS"),
                                        QLatin1String(column), QLatin1String(key), QStringLiteral("PERS_ID"));
    }
    // The child's columns are listed as pairs because no single prefix rule covers them: SEX keeps
    // its bare name, and C_NAME comes from DISPLAY_NAME. All eight are found through CPERS_ID.
    for (const auto& [column, source] :
         {std::pair{"C_NAME", "DISPLAY_NAME"}, std::pair{"SEX", "SEX"}, std::pair{"C_BIRTH_DATE_ID", "BIRTH_DATE_ID"},
          std::pair{"C_BIRTH_PLACE_ID", "BIRTH_PLACE_ID"}, std::pair{"C_DEAD_DATE_ID", "DEAD_DATE_ID"},
          std::pair{"C_DEAD_PLACE_ID", "DEAD_PLACE_ID"}, std::pair{"C_IS_LIFE", "IS_LIFE"}, std::pair{"C_NOTES", "NOTES"}})
        d.qryPersAll->setLazyColumn(QLatin1String(column), QStringLiteral("PERS"), QLatin1String(source),
                                    QStringLiteral("CPERS_ID"), QStringLiteral("PERS_ID"));
    // This value belongs to the family and TWINS_ID below to the child link, not to a person, so
    // they are looked up by FAM_ID and CHILD_ID in their own tables.
    d.qryPersAll->setLazyColumn(QStringLiteral("IS_RAZVOD"), QStringLiteral("FAM"), QStringLiteral("IS_RAZVOD"),
                                QStringLiteral("FAM_ID"), QStringLiteral("FAM_ID"));
    d.qryPersAll->setLazyColumn(QStringLiteral("TWINS_ID"), QStringLiteral("CHILD"), QStringLiteral("TWINS_ID"),
                                QStringLiteral("CHILD_ID"), QStringLiteral("CHILD_ID"));
    // Gives one row for each child link of the person, so someone recorded in two families, such
    // as birth and adoptive ones, gets two rows, told apart by FAM_ID and TYPE_ID. The family must
    // exist, but either partner may be missing and then has a null name.
    d.qryGetAllParents = make(QStringLiteral("qryGetAllParents"),
                              QStringLiteral("SELECT C.CHILD_ID, C.FAM_ID, C.PERS_ID, C.TYPE_ID, F.PERS1_ID, F.PERS2_ID, "
                                             "P1.DISPLAY_NAME AS PERS1_NAME, P2.DISPLAY_NAME AS PERS2_NAME\n"
                                             "FROM ((CHILD AS C INNER JOIN FAM AS F ON C.FAM_ID = F.FAM_ID)\n"
                                             "LEFT OUTER JOIN PERS AS P1 ON F.PERS1_ID = P1.PERS_ID)\n"
                                             "LEFT OUTER JOIN PERS AS P2 ON F.PERS2_ID = P2.PERS_ID\n"
                                             "WHERE C.PERS_ID = :PERS_ID"));
    // The pick dialog replaces these three texts before it opens them.
    d.qryGetBroSister = make(QStringLiteral("qryGetBroSister"),
                             QStringLiteral("SELECT PERS_ID, DISPLAY_NAME FROM PERS WHERE 0 = 1"));
    // The condition is never true, so if this is opened before its text is replaced it gives the
    // expected columns and no rows.
    d.qryAdopFather = make(QStringLiteral("qryAdopFather"),
                           QStringLiteral("SELECT PERS_ID, DISPLAY_NAME FROM PERS WHERE 0 = 1"));
    d.qryAdopMother = make(QStringLiteral("qryAdopMother"),
                           QStringLiteral("SELECT PERS_ID, DISPLAY_NAME FROM PERS WHERE 0 = 1"));
    // Gets no text here, unlike the queries above, so its user has to set the SQL before opening
    // it.
    d.qryPlaceExp = new db::Query(&project, owner);
    d.qryPlaceExp->setObjectName(QStringLiteral("qryPlaceExp"));
}

} // namespace

DmDatasets::DmDatasets() = default;
// Defined here, where datasets::CalcLookups is a complete type, because destroying the object
// behind lookups_ needs its full definition.
DmDatasets::~DmDatasets() = default;

QDate DmDatasets::currentDate()
{
    return dateClockToday();
}

// A static_cast makes no check at run time: this holds only when the object really is the base
// part of a TdmMain. It must not be called from the constructor of this class either, as the
// members of TdmMain do not exist at that point.
TdmMain& DmDatasets::dm()
{
    return static_cast<TdmMain&>(*this);
}

// TdmMain must have made qryQuery before this call, because a filter is set on it below. The order
// inside matters too: the attach functions reach queries through this object, so they can run only
// after the five create functions have filled the pointers.
void DmDatasets::createDatasets(db::Connection& project, db::Connection& master, QObject* owner)
{
    createListQueries(*this, project, owner);
    createPersonAndFamilyQueries(*this, project, owner);
    createDetailQueries(*this, project, owner);
    createLookupQueries(*this, project, master, owner);
    createPersAllQueries(*this, project, owner);

    // Made before the attach calls because two of them, for the date lookup and the event fields,
    // are handed this object.
    lookups_ = std::make_unique<datasets::CalcLookups>(project);
    // Answers with a list of rows for the whole result and is not asked row by row as the two
    // filters below are. The callback captures this object and not the filter values, so a changed
    // Filter member counts from the next time the filter runs.
    qryPersAll->setFilterRowsFn([this] { return qryPersAllFilterRows(); });
    // The partner filter of the general query and the client filter of the
    // synchronisation server's project list are callbacks over rows.
    dm().qryQuery->setFilterFn([this](const db::RowRef& r) { return qryQueryFilterRecord(r); });
    dm().dxClientProj.setFilterFn([this](const db::RowRef& r) { return dxClientProjFilterRecord(r); });
    // The person fields are not attached in this group: preparePersQuery does that after it has
    // given qryPers its final text.
    datasets::attachDateLookup(*qryPers, *lookups_);
    datasets::attachFamilyFields(*this);
    datasets::attachEventFields(*this, *lookups_);
    datasets::attachListFields(*this);
}

// birthDateId is the key of a date record and not a date itself. The age is counted up to
// currentDate(), so it follows the program's date clock.
QVariant DmDatasets::personAge(bool living, int birthDateId)
{
    return datasets::personAgeOn(currentDate(), living, birthDateId);
}

QString DmDatasets::lifeSpanText(const QVariant& value)
{
    return datasets::lifeSpanText(value);
}

QString DmDatasets::lifeTimeText(const QVariant& value, const QVariant& type, bool isLife)
{
    return datasets::lifeTimeText(value, type, isLife);
}

// Lends the shared general query to the count, so a caller should not depend on rows it still
// holds open in qryQuery across this call.
void DmDatasets::UpdateNavCounts(db::Query* dataset, const QString& keyField)
{
    datasets::updateNavCounts(*this, *dm().qryQuery, dataset, keyField);
}

void DmDatasets::LoadEventOrder()
{
    // Emptied first so that entries from an earlier load, perhaps of another project, cannot
    // remain among the new ones.
    fEventOrder.clear();
    datasets::loadEventOrder(*qryPersEven, *qryPers, *dm().qryQuery, fEventOrder);
}

QString DmDatasets::GetEventValuesText(int persEvenId, const QString& templateFolder, const QString& siteFolder,
                                       const CatalogPageWriter& writeCatalogPage)
{
    // The namespace must be written out: inside this class the plain name finds the method itself,
    // which hides the free function of the same name.
    return kl::GetEventValuesText(*lookups_, persEvenId, templateFolder, siteFolder, writeCatalogPage);
}


// Called by qryPersAll through the callback set in createDatasets. It copies the current Filter
// members into one filter value and lets the relation index work out the matching rows.
std::optional<std::vector<int>> DmDatasets::qryPersAllFilterRows()
{
    // The index has to match the query's present rows before it is asked, or the row numbers it
    // returns could point at other families.
    relations_.sync(*qryPersAll);
    datasets::RelationFilter f;
    f.mode = FilterMode;
    f.id = FilterID;
    f.sex = FilterSex;
    f.excludeFamId = FilterExcludeFamID;
    f.famList = FilterFamList;
    return relations_.rows(f);
}

int DmDatasets::firstFamilyRowAsChild(int persId)
{
    // The index is built from the query's rows, so a closed query is opened first. It is left open
    // afterwards, which a caller that expects it closed has to know.
    if (!qryPersAll->active())
        qryPersAll->open();
    relations_.sync(*qryPersAll);
    return relations_.firstRowAsChild(persId);
}

// Keeps the families in which the person FilterID is a partner, and FilterSex chooses the side to
// compare. With "F" and 12, a row with PERS1_ID 5 and PERS2_ID 12 stays, while one with PERS1_ID
// 12 and PERS2_ID 30 goes. The comparison is case-sensitive, and a value other than "M" or "F"
// hides every row, so FilterSex must be set before the filter is used.
bool DmDatasets::qryQueryFilterRecord(const db::RowRef& row) const
{
    if (FilterSex == QLatin1String("M"))
        return row.field(QStringLiteral("PERS1_ID")).asInteger() == FilterID;
    if (FilterSex == QLatin1String("F"))
        return row.field(QStringLiteral("PERS2_ID")).asInteger() == FilterID;
    return false;
}

// Compares the row's own PERS_ID and not a partner's key, so FilterSex plays no part.
bool DmDatasets::qryQueryFilterRecordUp(const db::RowRef& row) const
{
    return row.field(QStringLiteral("PERS_ID")).asInteger() == FilterID;
}

// "TYPE1" keeps all rows of the client FilterID; "TYPE2" keeps only those with a positive project
// key as well. For client 4, a row with PROJECT_ID 0 passes under the first and fails under the
// second. With another mode every row passes, the reverse of qryQueryFilterRecord. FilterMode also
// steers the relationship filter, so a value left from there has the effect of no filter here.
bool DmDatasets::dxClientProjFilterRecord(const db::RowRef& row) const
{
    if (FilterMode == QLatin1String("TYPE1"))
        return row.field(QStringLiteral("CLIENT_ID")).asInteger() == FilterID;
    if (FilterMode == QLatin1String("TYPE2"))
        return row.field(QStringLiteral("CLIENT_ID")).asInteger() == FilterID
            && row.field(QStringLiteral("PROJECT_ID")).asInteger() > 0;
    return true;
}

// Rebuilds the person query from the columns PERS really has, and needs qryPers to have its
// connection already. The known columns come first in their fixed order, each only if present,
// because naming a missing column would make the whole statement fail.
void DmDatasets::preparePersQuery()
{
    db::Connection& c = *qryPers->connection();
    QStringList cols;
    for (const char* name : kPersNamedColumns)
        if (c.columnExists(QStringLiteral("PERS"), QString::fromLatin1(name)))
            cols << QString::fromLatin1(name);
    // Appends the columns the fixed list does not name, in table order. Names are compared without
    // regard to case, as SQLite does, so a column spelled "sex" is not selected a second time
    // beside "SEX". A table with PERS_ID, SEX and an extra FOO gives PERS_ID, SEX, FOO.
    for (const QString& col : c.columns(QStringLiteral("PERS"))) {
        bool named = false;
        for (const QString& n : cols)
            named = named || n.compare(col, Qt::CaseInsensitive) == 0;
        if (!named)
            cols << col;
    }
    qryPers->close();
    // The list's key and what its age reads are read at open; every other
    // column when first asked for, a page of persons at a time.
    qryPers->clearLazyColumns();
    // PERS_ID has to be read at open because the other columns are fetched by it. Clearing the old
    // registrations just before keeps columns of a previously prepared table from staying
    // registered.
    for (const QString& col : cols)
        if (col.compare(QLatin1String("PERS_ID"), Qt::CaseInsensitive) != 0
            && col.compare(QLatin1String("IS_LIFE"), Qt::CaseInsensitive) != 0
            && col.compare(QLatin1String("BIRTH_DATE_ID"), Qt::CaseInsensitive) != 0)
            qryPers->setLazyColumn(col, QStringLiteral("PERS"), col, QStringLiteral("PERS_ID"), QStringLiteral("PERS_ID"));
    // Quoting comes only now, since the comparisons and the lazy registrations above work with
    // plain names. It lets a column whose name is a keyword or holds odd characters stand in the
    // SQL.
    for (QString& col : cols)
        col = db::quoteIdent(col);
    // In key order, as a scan of the table gives it, whichever columns are read at open.
    qryPers->setSql(QStringLiteral("SELECT ") + cols.join(QStringLiteral(", "))
                    + QStringLiteral("\nFROM PERS\nORDER BY PERS_ID"));
    // Done last, when the column list and the text are settled, and repeated each time the person
    // query is rebuilt.
    datasets::attachPersonFields(*this);
}

// Can be called again without harm to lists in use: one that is already open is skipped. It is
// therefore not read anew either, and a list has to be closed first if changed rows are to show.
void DmDatasets::openProjectLists()
{
    // The date list is not among them: the project's dates are read once, into
    // the date cache, which the grid and the life phrases read.
    for (db::Query* q : {qryPlaceList, qryDyna, qryPlaceType, qryCountry})
        if (!q->active())
            q->open();
    // This dataset is a direct member of TdmMain and not a query pointer, so it cannot join the
    // loop above and gets its own check.
    if (!dm().dxSex.active())
        dm().dxSex.open();
}

} // namespace kl
