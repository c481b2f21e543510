/*
 * Holds the pick dialog's configuration as data: one SearchKind per kind of record, with its key
 * and name fields, columns, query, buttons and edit or delete callbacks. Small helpers above
 * buildKinds() make the column descriptions and text callbacks; simple reference books go through
 * reference(), the others are filled in by hand. searchKind() builds the table on its first call
 * and then hands out pointers into it. Captions, coded texts, repository items and editor services
 * are reached through callbacks, so they are looked up when used, not when the table is built.
 * Those that go through dmMain test it for null on each call.
 */
#include "editors/search/SearchKinds.h"

#include "editors/search/SearchLists.h"

#include "common/strings/UIStrings.h"
#include "common/report/ShowTrace.h"
#include "database/TdmMain.h"
#include "editors/EditorServices.h"
#include "editors/ReferenceRecords.h"
#include "editors/search/PersonFilters.h"
#include "editors/search/PictureCellItem.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SpinEditItem.h"
#include "platform/ui/WaitCursor.h"

#include <QApplication>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace kl {

namespace {

// Wraps a resource key rather than its text: GetUIString runs at each call, so the table, built
// once, does not freeze the strings that were current at that moment.
std::function<QString()> ui(LocRes key)
{
    return [key] { return GetUIString(key); };
}

// Keeps only the pointer, so the argument must outlive the table; string literals do. The text is
// decoded as UTF-8 because several callers pass Cyrillic literals, and it bypasses GetUIString, so
// it stays the same whatever that function returns for other captions.
std::function<QString()> fixed(const char* text)
{
    return [text] { return QString::fromUtf8(text); };
}

// Falls back to the stored value when there is no data module, so a cell still shows something,
// though as a raw code.
QString sexText(const QVariant& v)
{
    return dmMain ? dmMain->edrepSex.displayText(v) : v.toString();
}

// Any non-zero number counts as yes. A null or non-numeric value converts to 0 and therefore reads
// as no, so an unset flag cannot be told from a cleared one here.
QString yesNo(const QVariant& v)
{
    return v.toInt() != 0 ? GetUIString(LocRes::sYes) : GetUIString(LocRes::sNo);
}

// Takes a pointer to member instead of the item itself, because dmMain may not exist yet when the
// table is built. The item is resolved against the current dmMain at each call, and without one
// the raw code is shown.
std::function<QString(const QVariant&)> coded(ui::ImageComboItem TdmMain::*item)
{
    return [item](const QVariant& v) { return dmMain ? (dmMain->*item).displayText(v) : v.toString(); };
}

// A source's type: its name when it is one of the type list's codes, else the
// stored text (an imported source may carry a type word of its own).
QString sourceTypeText(const QVariant& v)
{
    const QString name = dmMain ? dmMain->edrepSourType.displayText(v) : QString();
    // An empty display text is taken to mean that the value is not a code in the list. The same
    // branch covers a null dmMain, since name is then empty too. Both the Source kind's cells and
    // its group headings use this function, so they agree on the wording.
    return name.isEmpty() ? v.toString() : name;
}

// Same scheme as coded(), kept separate because the member pointer has a different item type.
std::function<QString(const QVariant&)> lookup(ui::LookupItem TdmMain::*item)
{
    return [item](const QVariant& v) { return dmMain ? (dmMain->*item).displayText(v) : v.toString(); };
}

// A coded column edited in place: its texts, and its values in a drop-down.
SearchColumn codedColumn(const char* field, LocRes caption, ui::ImageComboItem TdmMain::*item)
{
    SearchColumn c{QString::fromLatin1(field), ui(caption), coded(item)};
    // Returns the data module's own shared item, so the owner argument is ignored and the receiver
    // must not delete the result. Null means there is no data module and hence no drop-down to
    // offer.
    c.editor = [item](QObject*) -> ui::RepositoryItem* { return dmMain ? &(dmMain->*item) : nullptr; };
    return c;
}

// A column holding the key of a row of another list (a country), chosen from that list.
SearchColumn lookupColumn(const char* field, LocRes caption, ui::LookupItem TdmMain::*item)
{
    SearchColumn c{QString::fromLatin1(field), ui(caption), lookup(item)};
    // As in codedColumn, the item belongs to dmMain and may be null; the cell shows the looked-up
    // name while the field itself holds the key.
    c.editor = [item](QObject*) -> ui::RepositoryItem* { return dmMain ? &(dmMain->*item) : nullptr; };
    return c;
}

// A year edited with a spin box.
SearchColumn yearColumn(const char* field, LocRes caption)
{
    SearchColumn c{QString::fromLatin1(field), ui(caption), {}};
    // Unlike the coded and lookup columns, this makes a new item at each call and passes it the
    // owner, so calling it repeatedly for the same column creates several items.
    c.editor = [](QObject* owner) -> ui::RepositoryItem* { return new ui::SpinEditItem(1, 9999, owner); };
    return c;
}

// A picture shown as a thumbnail and chosen through the picture menu.
SearchColumn pictureColumn(const char* field, std::function<QString()> caption)
{
    // The text callback returns an empty string on purpose: the field holds picture data, which
    // must not be turned into cell text. Display and choice are left to the PictureCellItem made
    // by the editor callback.
    SearchColumn c{QString::fromLatin1(field), std::move(caption), [](const QVariant&) { return QString(); }};
    c.editor = [](QObject* owner) -> ui::RepositoryItem* { return new PictureCellItem(owner); };
    return c;
}

// Turns a DATES key into its stored text with one query per call, so every cell shown through it
// costs a database round trip. The Church kind uses it for two columns, which keeps its own query
// free of joins to DATES.
QString dateText(const QVariant& v)
{
    if (!dmMain || v.isNull())
        return {};
    // The key is bound to the ? placeholder instead of being pasted into the SQL text.
    return dmMain->ADOConnection.scalar(QStringLiteral("SELECT DATE_STR FROM DATES WHERE DATE_ID = ?"), {{{}, v}}).toString();
}

// Like dateText, runs one query per call, here for a PLACE key; a null key gives an empty cell
// without touching the database.
QString placeText(const QVariant& v)
{
    if (!dmMain || v.isNull())
        return {};
    // GOOGLE_NAME wins only when something is left after trimming. A null becomes '' through
    // COALESCE, and a value of three spaces trims to '', so both fall through to LONG_NAME. The
    // trim serves the test only: a chosen GOOGLE_NAME is returned with its spaces.
    const auto name = dmMain->ADOConnection.scalar(
        QStringLiteral("SELECT CASE WHEN TRIM(COALESCE(GOOGLE_NAME, '')) <> '' THEN GOOGLE_NAME ELSE LONG_NAME END "
                       "FROM PLACE WHERE PLACE_ID = ?"),
        {{{}, v}});
    return name.toString();
}

// "A - B" of two fields of a row.
std::function<QString(const std::function<QVariant(const QString&)>&)> pair(const char* a, const char* b)
{
    // The separator is added even when a side is null, because a null converts to an empty string:
    // a family with no second spouse gives "A - ". The lambda stores the two field name pointers,
    // so they must be literals or live as long as the table.
    return [a, b](const std::function<QVariant(const QString&)>& field) -> QString {
        return field(QString::fromLatin1(a)).toString() + QStringLiteral(" - ") + field(QString::fromLatin1(b)).toString();
    };
}

// Groups by the shown text of one or two fields.
std::function<QString(const std::function<QVariant(const QString&)>&)> groupBy(
    const char* a, std::function<QString(const QVariant&)> textA, const char* b = nullptr,
    std::function<QString(const QVariant&)> textB = {})
{
    return [a, textA, b, textB](const std::function<QVariant(const QString&)>& field) -> QString {
        auto shown = [&](const char* name, const std::function<QString(const QVariant&)>& text) -> QString {
            const QVariant v = field(QString::fromLatin1(name));
            // Null is handled before the text callback, so a coded field with no value gives an
            // empty part instead of whatever the item would display for null. An empty callback
            // means the stored value is used as it is.
            return v.isNull() ? QString() : text ? text(v) : v.toString();
        };
        // The result is the group's identity as well as its heading: rows with equal text share a
        // group even when their stored values differ. With two fields the separator is always
        // present, so a null country with kind "K" gives " / K", and country "C" with a null kind
        // gives "C / ". With one field, a null gives an empty group text.
        QString out = shown(a, textA);
        if (b)
            out += QStringLiteral(" / ") + shown(b, textB);
        return out;
    };
}

// A small reference book: its table, key and name, edited in the list's cells
// and deleted by the dialog's own deletion.
SearchKind reference(int kind, const char* list, const char* table, const char* key, const char* name, LocRes caption,
                     std::function<QString()> warning, int dictId, std::vector<SearchColumn> columns, QStringList editable,
                     const char* order)
{
    SearchKind k;
    k.kind = kind;
    k.listName = QString::fromLatin1(list);
    k.table = QString::fromLatin1(table);
    k.keyField = QString::fromLatin1(key);
    k.nameField = QString::fromLatin1(name);
    // Set for every reference book. Grouping and a literal caption are not parameters of this
    // function; callers that need them change the returned kind afterwards through kinds.back().
    k.positionOnCurrent = true;
    k.columns = std::move(columns);
    k.caption = [caption](const TPersParam&) { return GetUIString(caption); };
    k.warning = std::move(warning);
    k.dictId = dictId;
    // Must be read before the next line moves the list away; after the move editable can no longer
    // be relied on. An empty list would leave the kind without in-place editing.
    k.inPlace = !editable.isEmpty();
    k.editableFields = std::move(editable);
    k.buttons = SearchKind::kNew | SearchKind::kDelete;
    k.confirmDelete = ui(LocRes::sWarnDelRecord);
    // The two-argument arg() fills both places in one pass; for the disease list it yields "SELECT
    // * FROM DESEASE ORDER BY DESEASE_NAME COLLATE NOCASE_U". Table and order go in as plain SQL
    // text, so they must be constants from this table, never user input. SELECT * brings along the
    // key, the editable fields and the pictures without naming them.
    const QString sql = QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(k.table, QString::fromLatin1(order));
    // The finished string is captured by value, so the query stays valid after this function
    // returns. The connection, parameters and flag are ignored: these lists are always read whole.
    k.sql = [sql](db::Connection&, const TPersParam&, bool, db::Params&) { return sql; };
    return k;
}

SearchColumn idColumn(const char* field)
{
    return {QString::fromLatin1(field), fixed("Id"), {}};
}

// A plain list: its own SQL, no parameters.
std::function<QString(db::Connection&, const TPersParam&, bool, db::Params&)> plain(const char* sql)
{
    // Stores the pointer, not a copy, so only literals should be passed. The text is read as
    // Latin-1, so a query here must stay plain ASCII, and it cannot contain ? placeholders because
    // nothing is added to the Params.
    return [sql](db::Connection&, const TPersParam&, bool, db::Params&) { return QString::fromLatin1(sql); };
}

// Fills the table in one go; order matters only where a kinds.back() line adjusts the entry pushed
// just before it. To add a kind, keep keyField, nameField, each column's field and each field used
// by groupText, resultText or parentField in step with the names its query returns. NOCASE_U is
// not built into SQLite, so the connection must have that collation registered or the queries fail
// to prepare.
std::vector<SearchKind> buildKinds()
{
    std::vector<SearchKind> kinds;
    {
        SearchKind k;
        k.kind = SearchKindId::EventType;
        k.listName = QStringLiteral("grdEvenTypeDBTableView1");
        k.keyField = QStringLiteral("EVEN_TYPE_ID");
        k.nameField = QStringLiteral("EVEN_TYPE_NAME");
        k.positionOnCurrent = true;
        // Each entry gives the field name, a caption callback and a text callback; {} in the last
        // place supplies no conversion. sEvenTypeName is reused as the name column's caption in
        // many other kinds, so rewording that resource changes their headings as well.
        k.columns = {{QStringLiteral("EVEN_TYPE_NAME"), ui(LocRes::sEvenTypeName), {}},
                     {QStringLiteral("EVEN_CAT_NAME"), ui(LocRes::sCategory), {}},
                     {QStringLiteral("GED_CODE"), ui(LocRes::sGedcomCode), {}},
                     {QStringLiteral("NOTES"), ui(LocRes::sNote), {}}};
        k.caption = [](const TPersParam&) { return GetUIString(LocRes::sEvenTypeSearch); };
        k.warning = fixed("Выберите тип события");
        k.buttons = SearchKind::kNew | SearchKind::kEdit | SearchKind::kDelete;
        k.confirmDelete = ui(LocRes::sWarnDelEvenType);
        // The grouping model lists groups in the order they first appear, so the query below sorts
        // by category name first to get the groups in alphabetical order. SQLite sorts nulls
        // first, which puts types without a category at the top under an empty group text.
        k.groupText = groupBy("EVEN_CAT_NAME", {});
        k.deleteRoutine = &DeleteEventType;
        // The pick dialog passes no category to a new type.
        k.editor = [](bool edit, int& id) { return ShowEventType(edit, -1, id); };
        k.hasEditor = [] { return true; };
        // Appended after the initial list, so these two columns come last, after the notes.
        k.columns.push_back({QStringLiteral("IS_SHOW"), ui(LocRes::sShowInMenu), yesNo});
        k.columns.push_back({QStringLiteral("ET_COUNT"), ui(LocRes::sEmergenceFrequency), {}});
        k.sql = plain("SELECT ET.EVEN_TYPE_ID, ET.GED_CODE, ET.EVEN_TYPE_NAME, ET.EVEN_CAT_ID, EC.EVEN_CAT_NAME, "
                      "ET.NOTES, ET.IS_SHOW, ET.SYSTEM, ET.ET_COUNT FROM EVEN_TYPE AS ET LEFT OUTER JOIN EVEN_CAT AS "
                      "EC ON ET.EVEN_CAT_ID = EC.EVEN_CAT_ID ORDER BY EC.EVEN_CAT_NAME COLLATE NOCASE_U, "
                      "ET.EVEN_TYPE_NAME COLLATE NOCASE_U");
        kinds.push_back(std::move(k));
    }
    {
        SearchKind k;
        k.kind = SearchKindId::Person;
        k.listName = QStringLiteral("grdPersDBTableView1");
        k.keyField = QStringLiteral("PERS_ID");
        k.nameField = QStringLiteral("DISPLAY_NAME");
        k.multiSelectAllowed = true;
        k.columns = {{QStringLiteral("PERS_ID"), fixed("Id"), {}},
                     {QStringLiteral("DISPLAY_NAME"), ui(LocRes::sPersonName), {}},
                     {QStringLiteral("SEX"), ui(LocRes::sSex), sexText},
                     {QStringLiteral("IS_LIFE"), ui(LocRes::sAlive), yesNo},
                     {QStringLiteral("DATE_STR"), ui(LocRes::sBirthDate), {}},
                     {QStringLiteral("DYNASTY_NAME"), ui(LocRes::sDyna), {}},
                     {QStringLiteral("NOTES"), ui(LocRes::sNote), {}}};
        k.caption = [](const TPersParam&) { return GetUIString(LocRes::sSearchPers); };
        k.warning = ui(LocRes::sWarnSelectPers);
        // Unlike the plain() lists, the query comes from a function that also receives the
        // connection, the person parameters and the Params to fill, so it can depend on what the
        // dialog asks for.
        k.sql = personsSql;
        k.keysInOrder = personKeys;
        // A second way to read persons, by key: %1 is to be replaced with the list of wanted
        // PERS_ID values. The clause relies on personsSelect() using the alias P for PERS and
        // having no WHERE of its own. The text is composed once, when the table is built.
        k.rowsByKeySql = personsSelect() + QStringLiteral(" WHERE P.PERS_ID IN (%1)");
        kinds.push_back(std::move(k));
    }
    {
        SearchKind k;
        k.kind = SearchKindId::Document;
        k.listName = QStringLiteral("grdDocDBTableView1");
        k.keyField = QStringLiteral("DOC_ID");
        k.nameField = QStringLiteral("DOC_NAME");
        k.multiSelectAllowed = true;
        k.columns = {{QStringLiteral("DOC_NAME"), ui(LocRes::sDocName), {}},
                     {QStringLiteral("ALBUM_NAME"), ui(LocRes::sAlbum), {}},
                     {QStringLiteral("FILE_NAME"), ui(LocRes::sFileName), {}},
                     {QStringLiteral("FILE_EXT"), ui(LocRes::sFileExt), {}},
                     {QStringLiteral("NOTES"), ui(LocRes::sNote), {}}};
        k.caption = [](const TPersParam&) { return GetUIString(LocRes::sSearchDoc); };
        k.warning = ui(LocRes::sWarnDoc3);
        k.sql = documentsSql;
        // Offers viewing but no delete button, so no confirmation text or delete routine is set
        // for documents.
        k.buttons = SearchKind::kNew | SearchKind::kEdit | SearchKind::kView;
        kinds.push_back(std::move(k));
    }
    {
        SearchKind k;
        k.kind = SearchKindId::Cemetery;
        k.listName = QStringLiteral("grdCemeteryDBTableView1");
        k.keyField = QStringLiteral("CEMETERY_ID");
        k.nameField = QStringLiteral("CEMETERY_NAME");
        k.positionOnCurrent = true;
        k.columns = {{QStringLiteral("CEMETERY_NAME"), ui(LocRes::sEvenTypeName), {}},
                     {QStringLiteral("CITY_NAME"), ui(LocRes::sCity), {}},
                     {QStringLiteral("NOTES"), ui(LocRes::sNote), {}}};
        k.caption = [](const TPersParam&) { return GetUIString(LocRes::sSearchCemet); };
        k.warning = ui(LocRes::sWarnSelectCemetery);
        k.table = QStringLiteral("CEMETERY");
        // Names its table and a dictId as the reference books do and sets no deleteRoutine, but
        // edits through ShowCemetery instead of in the cells, so inPlace and editableFields are
        // left alone.
        k.dictId = 4;
        k.buttons = SearchKind::kNew | SearchKind::kEdit | SearchKind::kDelete;
        k.confirmDelete = ui(LocRes::sWarnDelCemet);
        k.groupText = groupBy("CITY_NAME", {});
        k.editor = [](bool edit, int& id) { return ShowCemetery(edit, id); };
        k.sql = plain("SELECT CEMETERY_ID, CEMETERY_NAME, CITY_NAME, NOTES FROM CEMETERY "
                      "ORDER BY CITY_NAME COLLATE NOCASE_U, CEMETERY_NAME COLLATE NOCASE_U");
        kinds.push_back(std::move(k));
    }
    {
        SearchKind k;
        k.kind = SearchKindId::Dynasty;
        k.listName = QStringLiteral("grdDynaDBTableView1");
        k.keyField = QStringLiteral("DYNASTY_ID");
        k.nameField = QStringLiteral("DYNASTY_NAME");
        k.positionOnCurrent = true;
        k.columns = {{QStringLiteral("DYNASTY_NAME"), ui(LocRes::sGenusName), {}},
                     {QStringLiteral("DYN_MEN_NAME"), ui(LocRes::sMenSurname), {}},
                     {QStringLiteral("DYN_MISS_NAME"), ui(LocRes::sWomanSurname), {}},
                     {QStringLiteral("NOTES"), ui(LocRes::sNote), {}}};
        k.caption = [](const TPersParam&) { return GetUIString(LocRes::sSearchGender); };
        k.warning = ui(LocRes::sSelectGender);
        k.buttons = SearchKind::kNew | SearchKind::kEdit | SearchKind::kDelete;
        k.confirmDelete = ui(LocRes::sWarnDelDyna);
        k.deleteRoutine = &DeleteDynasty;
        k.editor = [](bool edit, int& id) { return ShowDynasty(edit, id); };
        k.sql = plain("SELECT DYNASTY_ID, DYNASTY_NAME, DYN_MEN_NAME, DYN_MISS_NAME, NOTES FROM DYNASTY "
                      "ORDER BY DYNASTY_NAME COLLATE NOCASE_U");
        kinds.push_back(std::move(k));
    }
    {
        SearchKind k;
        k.kind = SearchKindId::Source;
        k.listName = QStringLiteral("grdSourDBTableView1");
        k.keyField = QStringLiteral("SOUR_ID");
        k.nameField = QStringLiteral("SOUR_NAME");
        k.positionOnCurrent = true;
        k.columns = {{QStringLiteral("SOUR_NAME"), ui(LocRes::sSourTitle), {}},
                     {QStringLiteral("MEDIA_TYPE"), ui(LocRes::sMediaType), sourceTypeText},
                     {QStringLiteral("AUTH"), ui(LocRes::sAuthor), {}},
                     {QStringLiteral("ABBR"), ui(LocRes::sAbbreviation), {}},
                     {QStringLiteral("REPO_NAME"), ui(LocRes::sRepo), {}},
                     {QStringLiteral("NOTES"), ui(LocRes::sNote), {}}};
        k.caption = [](const TPersParam&) { return GetUIString(LocRes::sSearchSource); };
        k.warning = ui(LocRes::sSelectSource);
        k.buttons = SearchKind::kNew | SearchKind::kEdit | SearchKind::kDelete;
        k.confirmDelete = ui(LocRes::sWarnDelSour);
        // Groups by the shown type while the query sorts by the stored MEDIA_TYPE. Group order
        // therefore follows the stored codes or words, not the translated names, and two stored
        // values with the same shown text end up in one group.
        k.groupText = groupBy("MEDIA_TYPE", sourceTypeText);
        // The source routines live in a later folder and come through the editors' seam.
        k.deleteRoutine = [](int id) { return editorServices().deleteSour && editorServices().deleteSour(id); };
        // The service pointer is tested at each call, so it may be registered after the table is
        // built. hasDelete lets the dialog ask beforehand; the routine repeats the test itself and
        // returns false when the service is absent, instead of calling an empty function. The
        // editor pair below works the same way.
        k.hasDelete = [] { return static_cast<bool>(editorServices().deleteSour); };
        k.editor = [](bool edit, int& id) { return editorServices().showSour && editorServices().showSour(edit, id); };
        k.hasEditor = [] { return static_cast<bool>(editorServices().showSour); };
        k.sql = plain("SELECT S.SOUR_ID, S.SOUR_NAME, S.NOTES, S.REPO_ID, S.AGNC, S.CALL_NUMBER, S.MEDIA_TYPE, S.ABBR, "
                      "S.AUTH, S.PUBL, S.LINK, S.CREATE_DATE, S.MODIFY_DATE, R.REPO_NAME FROM SOUR AS S LEFT OUTER "
                      "JOIN REPO AS R ON S.REPO_ID = R.REPO_ID ORDER BY S.MEDIA_TYPE COLLATE NOCASE_U, "
                      "S.SOUR_NAME COLLATE NOCASE_U");
        kinds.push_back(std::move(k));
    }

    {
        SearchKind k;
        k.kind = SearchKindId::Family;
        k.listName = QStringLiteral("grdFamDBTableView1");
        k.keyField = QStringLiteral("FAM_ID");
        k.nameField = QStringLiteral("DISPLAY_NAME1");
        k.multiSelectAllowed = true;
        k.columns = {idColumn("FAM_ID"),
                     {QStringLiteral("DISPLAY_NAME1"), ui(LocRes::sHusb), {}},
                     {QStringLiteral("DATE_STR1"), ui(LocRes::sBirthDateHusb), {}},
                     {QStringLiteral("DISPLAY_NAME2"), ui(LocRes::sWife), {}},
                     {QStringLiteral("DATE_STR2"), ui(LocRes::sBirthDateWife), {}},
                     {QStringLiteral("TYPE_ID"), ui(LocRes::sType), coded(&TdmMain::edrepFamType)},
                     {QStringLiteral("IS_RAZVOD"), ui(LocRes::sDivorced), yesNo},
                     {QStringLiteral("CREATE_DATE"), ui(LocRes::sCreateDate), {}},
                     {QStringLiteral("NOTES"), ui(LocRes::sNote), {}}};
        k.caption = [](const TPersParam&) { return GetUIString(LocRes::sFamSearch); };
        k.warning = ui(LocRes::sWarnSearchFam);
        k.resultText = pair("DISPLAY_NAME1", "DISPLAY_NAME2");
        // PERS and DATES are each joined twice, and the aliases ending in 1 and 2 keep the spouses
        // apart; the columns and resultText use those aliases. The outer joins keep families where
        // a spouse or a birth date is absent. FAM_ID as the last sort key gives a fixed order to
        // families whose first spouse has the same name.
        k.sql = plain("SELECT F.FAM_ID, F.PERS1_ID, F.PERS2_ID, F.TYPE_ID, F.NOTES, F.IS_RAZVOD, F.CREATE_DATE, "
                      "F.MODIFY_DATE, F.RESN, P1.DISPLAY_NAME AS DISPLAY_NAME1, P2.DISPLAY_NAME AS DISPLAY_NAME2, "
                      "D1.DATE_STR AS DATE_STR1, D2.DATE_STR AS DATE_STR2 FROM (((FAM AS F LEFT OUTER JOIN PERS AS P1 "
                      "ON F.PERS1_ID = P1.PERS_ID) LEFT OUTER JOIN PERS AS P2 ON F.PERS2_ID = P2.PERS_ID) LEFT OUTER "
                      "JOIN DATES AS D1 ON P1.BIRTH_DATE_ID = D1.DATE_ID) LEFT OUTER JOIN DATES AS D2 ON "
                      "P2.BIRTH_DATE_ID = D2.DATE_ID ORDER BY P1.DISPLAY_NAME COLLATE NOCASE_U, F.FAM_ID");
        kinds.push_back(std::move(k));
    }
    {
        SearchKind k;
        k.kind = SearchKindId::Event;
        k.listName = QStringLiteral("grdEvenDBTableView1");
        k.keyField = QStringLiteral("PERS_EVEN_ID");
        k.nameField = QStringLiteral("EVEN_TYPE_NAME");
        k.positionOnCurrent = true;
        k.multiSelectAllowed = true;
        k.columns = {idColumn("PERS_EVEN_ID"),
                     {QStringLiteral("EVEN_TYPE_NAME"), ui(LocRes::sTypeEven), {}},
                     {QStringLiteral("DISPLAY_NAME"), ui(LocRes::sMemberEvent), {}},
                     {QStringLiteral("DATE_STR"), ui(LocRes::sDate), {}},
                     {QStringLiteral("SHORT_NAME"), ui(LocRes::sPlace), {}},
                     {QStringLiteral("RESN"), ui(LocRes::sConfidentiality), coded(&TdmMain::edrepResn)},
                     {QStringLiteral("NOTES"), ui(LocRes::sNote), {}}};
        k.caption = [](const TPersParam&) { return GetUIString(LocRes::sSearchEvent); };
        k.warning = ui(LocRes::sWarnSearchEven1);
        k.resultText = pair("EVEN_TYPE_NAME", "DISPLAY_NAME");
        k.groupText = groupBy("EVEN_TYPE_NAME", {});
        // Type and person are inner joins, so an event lacking either is not listed, while the
        // outer joins keep events without a date or place. Sorting starts with the type name to
        // match groupText, and PERS_EVEN_ID settles ties, such as a person with two events of one
        // type.
        k.sql = plain("SELECT PE.PERS_EVEN_ID, ET.EVEN_TYPE_NAME, P.DISPLAY_NAME, PE.DATE_ID, D.DATE_STR, PE.PLACE_ID, "
                      "PL.SHORT_NAME, PE.RESN, PE.NOTES FROM (((PERS_EVEN AS PE INNER JOIN EVEN_TYPE AS ET ON "
                      "PE.EVEN_TYPE_ID = ET.EVEN_TYPE_ID) INNER JOIN PERS AS P ON PE.PERS_ID = P.PERS_ID) LEFT OUTER "
                      "JOIN DATES AS D ON PE.DATE_ID = D.DATE_ID) LEFT OUTER JOIN PLACE AS PL ON PE.PLACE_ID = "
                      "PL.PLACE_ID ORDER BY ET.EVEN_TYPE_NAME COLLATE NOCASE_U, P.DISPLAY_NAME COLLATE NOCASE_U, "
                      "PE.PERS_EVEN_ID");
        kinds.push_back(std::move(k));
    }
    {
        SearchKind k;
        k.kind = SearchKindId::Place;
        k.listName = QStringLiteral("lcgPlace");
        k.caption = [](const TPersParam&) { return GetUIString(LocRes::sSearchPlace); };
        k.warning = [] { return QString(); };
        // This kind has no key field, columns or query. Its sql callback is empty, and calling an
        // empty std::function throws, so users of the table must test noList before asking for
        // rows. The warning is still callable and returns an empty string.
        k.noList = true;
        kinds.push_back(std::move(k));
    }
    {
        SearchKind k;
        k.kind = SearchKindId::Reward;
        k.listName = QStringLiteral("grdRewardDBTableView1");
        k.table = QStringLiteral("REWARD");
        k.keyField = QStringLiteral("REWARD_ID");
        k.nameField = QStringLiteral("REWARD_NAME");
        k.positionOnCurrent = true;
        k.columns = {{QStringLiteral("COUNTRY_NAME"), ui(LocRes::sCountry), {}},
                     {QStringLiteral("KIND_ID"), ui(LocRes::sType), coded(&TdmMain::edrepRewardKind)},
                     {QStringLiteral("REWARD_NAME"), ui(LocRes::sEvenTypeName), {}},
                     {QStringLiteral("TYPE_ID"), ui(LocRes::sLevel), coded(&TdmMain::edrepRewardLevel)},
                     {QStringLiteral("FOUNDED_DATE"), ui(LocRes::sDateEstablish), {}},
                     {QStringLiteral("FOUNDED_BY"), ui(LocRes::sByWhom), {}},
                     {QStringLiteral("START_DATE"), ui(LocRes::sFirstAward), {}},
                     {QStringLiteral("WHO_AWARD"), ui(LocRes::sWhoAward), {}},
                     {QStringLiteral("REASON"), ui(LocRes::sReasonAward), {}},
                     {QStringLiteral("QTY"), ui(LocRes::sNumberAwards), {}},
                     {QStringLiteral("STATUS"), ui(LocRes::sStatus), coded(&TdmMain::edrepRewardStatus)},
                     {QStringLiteral("MOTTO"), ui(LocRes::sMotto), {}},
                     {QStringLiteral("NUMBER_DEGREES"), ui(LocRes::sNumberDegrees), {}},
                     {QStringLiteral("NOTES"), ui(LocRes::sNote), {}}};
        k.caption = [](const TPersParam&) { return GetUIString(LocRes::sSearchReward); };
        k.warning = ui(LocRes::sWarnSelectReward);
        k.buttons = SearchKind::kNew | SearchKind::kEdit | SearchKind::kDelete;
        k.confirmDelete = ui(LocRes::sWarnDelReward);
        // Headings combine country name and kind text, in the form "C / K". The query sorts by the
        // same two fields, but the kind by its stored KIND_ID, so kinds within a country follow
        // code order and not the alphabet. Rewards without a country come first.
        k.groupText = groupBy("COUNTRY_NAME", {}, "KIND_ID", coded(&TdmMain::edrepRewardKind));
        k.deleteRoutine = &DeleteReward;
        k.editor = [](bool edit, int& id) { return ShowReward(edit, id); };
        k.sql = plain("SELECT R.REWARD_ID, R.KIND_ID, R.COUNTRY_ID, R.TYPE_ID, R.REWARD_NAME, R.FOUNDED_DATE, "
                      "R.FOUNDED_BY, R.START_DATE, R.WHO_AWARD, R.REASON, R.QTY, R.STATUS, R.MOTTO, R.NUMBER_DEGREES, "
                      "R.NOTES, C.COUNTRY_NAME FROM REWARD AS R LEFT OUTER JOIN COUNTRY AS C ON R.COUNTRY_ID = "
                      "C.COUNTRY_ID ORDER BY C.COUNTRY_NAME COLLATE NOCASE_U, R.KIND_ID, R.REWARD_NAME COLLATE NOCASE_U");
        kinds.push_back(std::move(k));
    }
    // The Id column is shown but left out of the editable list, so the key stays read-only. That
    // list is separate from the columns: a new column can be edited in its cell only if its field
    // is added to both.
    kinds.push_back(reference(SearchKindId::Desease, "grdDeseaseDBTableView1", "DESEASE", "DESEASE_ID", "DESEASE_NAME",
                              LocRes::sSearchDesease, ui(LocRes::sWarnSelectDesease), 2,
                              {idColumn("DESEASE_ID"),
                               {QStringLiteral("DESEASE_NAME"), ui(LocRes::sEvenTypeName), {}},
                               codedColumn("KIND_ID", LocRes::sType, &TdmMain::edrepDeseaseKind),
                               {QStringLiteral("NOTES"), ui(LocRes::sNote), {}}},
                              {QStringLiteral("DESEASE_NAME"), QStringLiteral("KIND_ID"), QStringLiteral("NOTES")},
                              "DESEASE_NAME COLLATE NOCASE_U"));
    {
        SearchKind k;
        k.kind = SearchKindId::Battle;
        k.listName = QStringLiteral("tlBattle");
        k.table = QStringLiteral("BATTLE");
        k.keyField = QStringLiteral("BATTLE_ID");
        k.nameField = QStringLiteral("BATTLE_NAME");
        k.positionOnCurrent = true;
        k.columns = {idColumn("BATTLE_ID"),
                     {QStringLiteral("BATTLE_NAME"), ui(LocRes::sEvenTypeName), {}},
                     {QStringLiteral("START_DATE"), ui(LocRes::sDateStart), {}},
                     {QStringLiteral("END_DATE"), ui(LocRes::sDateEnd), {}},
                     {QStringLiteral("TYPE_ID"), ui(LocRes::sType), coded(&TdmMain::edrepBattleType)},
                     {QStringLiteral("URL"), ui(LocRes::sTypeLink), {}},
                     {QStringLiteral("NOTES"), ui(LocRes::sNote), {}}};
        k.caption = [](const TPersParam&) { return GetUIString(LocRes::sSearchBattle); };
        k.warning = ui(LocRes::sWarnSelectBattle);
        k.buttons = SearchKind::kNew | SearchKind::kEdit | SearchKind::kDelete;
        k.confirmDelete = ui(LocRes::sWarnDelRecord);
        k.deleteRoutine = &DeleteBattle;
        // Makes the list a tree instead of groups: each battle goes under the one whose BATTLE_ID
        // equals its PARENT_ID, and to the top level if that battle is not listed. PARENT_ID is
        // not a visible column, so the query must go on returning it, which SELECT * does.
        k.parentField = QStringLiteral("PARENT_ID");
        k.editor = [](bool edit, int& id) { return ShowBattle(edit, -1, id); };
        k.sql = plain("SELECT * FROM BATTLE ORDER BY BATTLE_NAME COLLATE NOCASE_U");
        kinds.push_back(std::move(k));
    }
    // PLACE_ID is shown through placeText but is missing from the editable list, so a school's
    // place can be read here but not changed. The founding year is START_YEAR in this table,
    // whereas ORG calls it YEAR_START.
    kinds.push_back(reference(SearchKindId::School, "grdSchoolDBTableView1", "SCHOOL", "SCHOOL_ID", "SCHOOL_NAME",
                              LocRes::sSearchSchool, ui(LocRes::sWarnSelectSchool), 5,
                              {idColumn("SCHOOL_ID"),
                               codedColumn("TYPE_ID", LocRes::sType, &TdmMain::edrepSchoolType),
                               {QStringLiteral("SCHOOL_NAME"), ui(LocRes::sEvenTypeName), {}},
                               {QStringLiteral("SCHOOL_NAME_EN"), ui(LocRes::sNameEnglish), {}},
                               {QStringLiteral("PLACE_ID"), ui(LocRes::sPlace), placeText},
                               yearColumn("START_YEAR", LocRes::sYearFound),
                               {QStringLiteral("WEB"), ui(LocRes::sFactWeb), {}},
                               {QStringLiteral("NOTES"), ui(LocRes::sNote), {}},
                               pictureColumn("EMBLEM", ui(LocRes::sEmblem)),
                               pictureColumn("IMAGE_FOTO", ui(LocRes::sPhoto))},
                              {QStringLiteral("SCHOOL_NAME"), QStringLiteral("TYPE_ID"), QStringLiteral("SCHOOL_NAME_EN"),
                               QStringLiteral("START_YEAR"), QStringLiteral("WEB"), QStringLiteral("NOTES"),
                               QStringLiteral("EMBLEM"), QStringLiteral("IMAGE_FOTO")},
                              "TYPE_ID, SCHOOL_NAME COLLATE NOCASE_U"));
    // Refers to the school entry just pushed, so it has to stay directly after that call; another
    // push_back in between would group the wrong kind. The query sorts by TYPE_ID first, which
    // puts the groups in code order.
    kinds.back().groupText = groupBy("TYPE_ID", coded(&TdmMain::edrepSchoolType));
    kinds.push_back(reference(SearchKindId::Speciality, "grdSpecialityDBTableView1", "SPECIALITY", "SPECIALITY_ID",
                              "SPECIALITY_NAME", LocRes::sSearchSpec, ui(LocRes::sWarnSelectSpec), 6,
                              {idColumn("SPECIALITY_ID"),
                               {QStringLiteral("SPECIALITY_NAME"), ui(LocRes::sEvenTypeName), {}},
                               {QStringLiteral("NOTES"), ui(LocRes::sNote), {}}},
                              {QStringLiteral("SPECIALITY_NAME"), QStringLiteral("NOTES")},
                              "SPECIALITY_NAME COLLATE NOCASE_U"));
    kinds.push_back(reference(SearchKindId::Country, "grdCountryDBTableView1", "COUNTRY", "COUNTRY_ID", "COUNTRY_NAME",
                              LocRes::sSearchCountry, ui(LocRes::sWarnSelectCountry), 7,
                              {idColumn("COUNTRY_ID"),
                               {QStringLiteral("COUNTRY_NAME"), ui(LocRes::sEvenTypeName), {}},
                               {QStringLiteral("NOTES"), ui(LocRes::sNote), {}},
                               pictureColumn("IMAGE_FOTO", ui(LocRes::sPhoto))},
                              {QStringLiteral("COUNTRY_NAME"), QStringLiteral("NOTES"), QStringLiteral("IMAGE_FOTO")},
                              "COUNTRY_NAME COLLATE NOCASE_U"));
    {
        SearchKind k;
        k.kind = SearchKindId::Church;
        k.listName = QStringLiteral("grdChurchDBTableView1");
        k.table = QStringLiteral("CHURCH");
        k.keyField = QStringLiteral("CHURCH_ID");
        k.nameField = QStringLiteral("CHURCH_NAME");
        k.positionOnCurrent = true;
        k.columns = {idColumn("CHURCH_ID"),
                     {QStringLiteral("CITY_NAME"), ui(LocRes::sCity), {}},
                     {QStringLiteral("CHURCH_NAME"), ui(LocRes::sEvenTypeName), {}},
                     {QStringLiteral("CONFESSION"), ui(LocRes::sConfession), {}},
                     {QStringLiteral("EPARCH"), ui(LocRes::sDiocese), {}},
                     {QStringLiteral("BLAGOCH"), ui(LocRes::sDeanery), {}},
                     {QStringLiteral("ARCH_STYLE"), ui(LocRes::sArchStyle), {}},
                     {QStringLiteral("FIRST_DATE_ID"), ui(LocRes::sFirstMent), dateText},
                     {QStringLiteral("BUILD_DATE_ID"), ui(LocRes::sDateConst), dateText},
                     {QStringLiteral("STATUS"), ui(LocRes::sStatus), {}},
                     {QStringLiteral("STATE"), ui(LocRes::sState), coded(&TdmMain::edrepChurchState)},
                     {QStringLiteral("WEB"), ui(LocRes::sFactWeb), {}},
                     {QStringLiteral("PLACE_ID"), ui(LocRes::sPlace), placeText},
                     {QStringLiteral("NOTES"), ui(LocRes::sNote), {}}};
        k.caption = [](const TPersParam&) { return GetUIString(LocRes::sSearchChurch); };
        k.warning = ui(LocRes::sWarnSelectChurch);
        k.buttons = SearchKind::kNew | SearchKind::kEdit | SearchKind::kDelete;
        k.confirmDelete = ui(LocRes::sWarnDelChurch);
        k.groupText = groupBy("CITY_NAME", {});
        k.deleteRoutine = &DeleteChurch;
        k.editor = [](bool edit, int& id) { return ShowChurch(edit, id); };
        // Lists its fields by name, so a column added above also needs its field here. The two
        // date fields and PLACE_ID come back as keys, which dateText and placeText resolve cell by
        // cell.
        k.sql = plain("SELECT CHURCH_ID, CHURCH_NAME, CONFESSION, EPARCH, BLAGOCH, ARCH_STYLE, FIRST_DATE_ID, "
                      "BUILD_DATE_ID, STATUS, STATE, WEB, CITY_NAME, PLACE_ID, NOTES FROM CHURCH ORDER BY "
                      "CITY_NAME COLLATE NOCASE_U, CHURCH_NAME COLLATE NOCASE_U");
        kinds.push_back(std::move(k));
    }
    // COUNTRY_ID is stored as a key, and the lookup column shows the country's name and lets it be
    // picked from the list. The query needs no join to COUNTRY for that, but it also cannot sort
    // by country name.
    kinds.push_back(reference(SearchKindId::Org, "grdOrgDBTableView1", "ORG", "ORG_ID", "ORG_NAME", LocRes::sSearchOrg,
                              ui(LocRes::sWarnSelectOrg), 9,
                              {idColumn("ORG_ID"),
                               {QStringLiteral("ORG_NAME"), ui(LocRes::sShortName), {}},
                               {QStringLiteral("LONG_NAME"), ui(LocRes::sLongName), {}},
                               codedColumn("TYPE_ID", LocRes::sType, &TdmMain::edrepOrgType),
                               lookupColumn("COUNTRY_ID", LocRes::sCountry, &TdmMain::edrepCountry),
                               yearColumn("YEAR_START", LocRes::sYearFound),
                               {QStringLiteral("NOTES"), ui(LocRes::sNote), {}},
                               pictureColumn("IMAGE_FOTO", ui(LocRes::sPhoto))},
                              {QStringLiteral("ORG_NAME"), QStringLiteral("LONG_NAME"), QStringLiteral("TYPE_ID"),
                               QStringLiteral("COUNTRY_ID"), QStringLiteral("YEAR_START"), QStringLiteral("NOTES"),
                               QStringLiteral("IMAGE_FOTO")},
                              "ORG_NAME COLLATE NOCASE_U"));
    kinds.push_back(reference(SearchKindId::MiliRank, "grdMiliRankDBTableView1", "MILI_RANK", "MILI_RANK_ID",
                              "MILI_RANK_NAME", LocRes::sSearchOrg, fixed("Выберите вонское звание"), 10,
                              {idColumn("MILI_RANK_ID"),
                               codedColumn("TYPE_ID", LocRes::sType, &TdmMain::edrepMiliRankType),
                               codedColumn("CATEGORY_ID", LocRes::sCategory, &TdmMain::edrepMiliRankCategory),
                               {QStringLiteral("MILI_RANK_NAME"), ui(LocRes::sEvenTypeName), {}},
                               lookupColumn("COUNTRY_ID", LocRes::sCountry, &TdmMain::edrepCountry),
                               {QStringLiteral("NOTES"), ui(LocRes::sNote), {}},
                               pictureColumn("STRAP_FOTO", ui(LocRes::sShoulderStrap))},
                              {QStringLiteral("MILI_RANK_NAME"), QStringLiteral("TYPE_ID"), QStringLiteral("CATEGORY_ID"),
                               QStringLiteral("COUNTRY_ID"), QStringLiteral("NOTES"), QStringLiteral("STRAP_FOTO")},
                              "TYPE_ID, CATEGORY_ID, MILI_RANK_NAME COLLATE NOCASE_U"));
    // reference() accepts a caption only as a resource key, while this one is literal text, so the
    // sSearchOrg caption passed above is replaced here. Without this line the dialog would carry
    // the organisation search caption.
    kinds.back().caption = [](const TPersParam&) { return QStringLiteral("Поиск воинского звания"); };
    kinds.back().groupText =
        groupBy("TYPE_ID", coded(&TdmMain::edrepMiliRankType), "CATEGORY_ID", coded(&TdmMain::edrepMiliRankCategory));
    kinds.push_back(reference(SearchKindId::ChurchRank, "grdChurchRankDBTableView1", "CHURCH_RANK", "CHURCH_RANK_ID",
                              "RANK_NAME", LocRes::sSearchOrg, fixed("Выберите церковный чин"), 11,
                              {idColumn("CHURCH_RANK_ID"),
                               codedColumn("TYPE_ID", LocRes::sType, &TdmMain::edrepChurchRankType),
                               codedColumn("LEVEL_ID", LocRes::sLevel, &TdmMain::edrepChurchRankLevel),
                               {QStringLiteral("RANK_NAME"), ui(LocRes::sEvenTypeName), {}},
                               {QStringLiteral("APPEAL_OFF"), fixed("Обращение официальное"), {}},
                               {QStringLiteral("APPEAL_PERS"), fixed("Обращение неофициальное"), {}},
                               {QStringLiteral("NOTES"), ui(LocRes::sNote), {}}},
                              {QStringLiteral("RANK_NAME"), QStringLiteral("TYPE_ID"), QStringLiteral("LEVEL_ID"),
                               QStringLiteral("APPEAL_OFF"), QStringLiteral("APPEAL_PERS"), QStringLiteral("NOTES")},
                              "TYPE_ID, LEVEL_ID, RANK_NAME COLLATE NOCASE_U"));
    // Replaces the sSearchOrg caption in the same way as for military ranks. This line and the
    // grouping below both act on the last entry, so they must stay ahead of any further push_back.
    kinds.back().caption = [](const TPersParam&) { return QStringLiteral("Поиск чина священнослужителя"); };
    kinds.back().groupText =
        groupBy("TYPE_ID", coded(&TdmMain::edrepChurchRankType), "LEVEL_ID", coded(&TdmMain::edrepChurchRankLevel));
    return kinds;
}

} // namespace

const SearchKind* searchKind(int kind)
{
    // Built on the first call, and C++ makes that initialisation happen once even if threads race
    // to it. The vector is const and never resized afterwards, so the returned pointers stay valid
    // until the program shuts down; callers must neither delete nor modify the entries.
    static const std::vector<SearchKind> kinds = buildKinds();
    // A linear scan is enough for a table this small. If two entries had the same kind, only the
    // first would ever be found.
    for (const SearchKind& k : kinds)
        if (k.kind == kind)
            return &k;
    // An unknown kind gives null, not a default entry, so callers have to check the result before
    // using it.
    return nullptr;
}

} // namespace kl
