#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace kl {

namespace db {
class Connection;
}

// The project lists the settings dialog edits, held in memory from its opening
// to OK or Cancel, with the statements that load, check and store them. New
// rows carry no key until a save; each deletion list holds the keys of stored
// rows only. `recId` fields are record ids that stay with a row through sorting
// and deletes, so that a new fact type's values and a new tab's event types
// find their owner before it has a key.
namespace setup {

struct FactRow {
    int recId = 0;
    int ID = 0;                // the dialog's own tree key
    int PARENT_ID = 0;         // 0 for a category, else the category row's ID
    QString NODE_NAME;
    QString COLUMN_TYPE;
    int COLUMN_SIZE = 0;
    bool SHOW_IN_TBL = false;
    bool SHOW_IN_STAT = false;
    QString COLUMN_NAME;
    std::optional<int> FACT_TYPE_ID;
    std::optional<int> FACT_TYPE_CAT_ID;
    int IMAGE_INDEX = 0;
    int SORT_NO = 0;
    QString FACT_CODE;
    bool isCategory() const { return PARENT_ID == 0; }
};

struct FactListValue {
    std::optional<int> FACT_TYPE_LIST_ID;
    int REC_ID_FT = 0;
    QString VALUE_TEXT;
};

struct TemplRow {
    std::optional<int> TEMPL_ID;
    QString TEMPL_NAME;
    bool SEX_M = false, SEX_F = false, SEX_N = false;
    int TEMPL_ID_TECH = 0;
    int ACTION_FN = 0;
};

struct TemplItemRow {
    std::optional<int> TEMPL_ITEM_ID;
    int TEMPL_ID = 0; // the template's TEMPL_ID_TECH
    QString ITEM_NAME, PRFX, SPFX, EMPTY_VALUE;
    int SORT_ID = 0;
};

struct NotifyRow {
    std::optional<int> EVEN_TYPE_ID;
    std::optional<int> FREQ_ID;
};

struct DocTabRow {
    std::optional<int> DOC_KIND_ID;
    QString DOC_KIND_NAME, DOC_KIND_HINT;
    int IMAGE_INDEX = 0;
    int SORT_NO = 0;
};

struct FileExtRow {
    std::optional<int> FILE_EXT_ID;
    QString FILE_EXT;
    std::optional<int> DOC_TYPE_ID;
};

struct PlaceTypeRow {
    std::optional<int> PLACE_TYPE_ID;
    int IMAGE_ID = 0;
    QString TYPE_NAME, TYPE_NAME_EN, NOTES;
};

struct EvenTabRow {
    int recId = 0;
    std::optional<int> TAB_ID;
    QString TAB_NAME, TAB_HINT;
    int IMAGE_INDEX = 0;
    int SORT_NO = 0;
    int COLUMN_SET = 1;
};

struct EvenRow {
    std::optional<int> TAB_EVEN_TYPE_ID;
    int TAB_ID = 0;
    int EVEN_TYPE_ID = 0;
    QString EVEN_TYPE_NAME;
    int SORT_NO = 0;
    int tabRecId = 0;
};

// A changed person column, for the persons grid after the commit.
struct FieldItem {
    QString name;
    QString kind;
    QString caption;
    int size = 0;
};

struct ColumnChanges {
    QList<FieldItem> added, altered, dropped, retitled;
    bool any() const { return !added.isEmpty() || !altered.isEmpty() || !dropped.isEmpty(); }
};

struct Lists {
    std::vector<FactRow> dxFactType;          // kept in SORT_NO order within each parent
    std::vector<FactListValue> dxFactTypeList;
    QList<int> dxFactTypeCatDelete, dxFactTypeDelete, dxFactTypeListDelete;
    std::vector<TemplRow> dxTempl;
    std::vector<TemplItemRow> dxTemplItem;
    QList<int> dxTemplDelete;
    std::vector<NotifyRow> dxNotify;
    std::vector<DocTabRow> dxDocTabs;         // display order
    QList<int> dxDocTabsDelete;
    bool fileExtLoaded = false;
    std::vector<FileExtRow> dxFileExt;
    std::vector<PlaceTypeRow> dxPlaceType;
    QList<int> dxPlaceTypeDelete;
    std::vector<EvenTabRow> dxEvenTabs;       // display order
    QList<int> dxEvenTabsDelete;
    std::vector<EvenRow> dxEven;              // display order within each tab
    QList<int> dxEvenDelete;
    int nextRecId = 1;
    int fMaxDocTabSortNo = 0;
    int fMaxEvenTabSortNo = 0;

    int newRecId() { return nextRecId++; }
};

// Loading, each from the project connection.
void loadFactTypes(db::Connection& project, Lists& l);
void loadTemplates(db::Connection& project, Lists& l);
// Reads "NOTIFICATION"; a project without the row gets "67_1" at once and the
// dialog shows "67_0". A malformed piece raises.
void loadNotifications(db::Connection& project, Lists& l);
void loadDocTabs(db::Connection& project, Lists& l);
void loadFileExt(db::Connection& project, Lists& l);
void loadPlaceTypes(db::Connection& project, Lists& l);
void loadEventTabs(db::Connection& project, Lists& l);
// "NOTIFICATION" text of the reminders ("67_0;83_7"; empty for none).
QString notificationText(const std::vector<NotifyRow>& rows);

// Fact-type rows in tree order: each category (by SORT_NO) followed by its types (by SORT_NO).
std::vector<int> factTreeOrder(const Lists& l);
// Fact-type rows of one parent, in SORT_NO order (indexes into dxFactType).
std::vector<int> factChildren(const Lists& l, int parentId);
// Event-type rows of a tab, in display order (indexes into dxEven).
std::vector<int> tabEvents(const Lists& l, int tabRecId);

// A failed check: the message and the failing row (an index into the list, -1 for none).
struct ListProblem {
    QString message;
    int row = -1;
};
std::optional<ListProblem> checkFactTypes(const Lists& l);
std::optional<ListProblem> checkTemplates(const Lists& l);
std::optional<ListProblem> checkNotifications(const Lists& l);
// Document categories, then file types; `row` is the category's, or the file type's plus 1000000.
std::optional<ListProblem> checkDocuments(const Lists& l);
std::optional<ListProblem> checkPlaceTypes(const Lists& l);
std::optional<ListProblem> checkEventTabs(const Lists& l);
constexpr int kFileExtRowBase = 1000000;

// The project date settings.
struct DateSettings {
    int dateFormat = 0;
    int julianDate = 0;
    int dateStrFormat = 0;
    bool operator==(const DateSettings&) const = default;
};

// What changed, page by page.
struct Changed {
    bool common = false, person = false, names = false, doc = false, place = false;
    bool notify = false, system = false, interface = false, event = false;
    bool any() const { return common || person || names || doc || place || notify || system || interface || event; }
};

// Stores the changed project pages on the project connection, in the order
// General, Persons, Names, Documents, Places, Notifications, Event types,
// inside the caller's transaction. The date strings are rebuilt from `dates`
// only when they differ from `datesAtOpen`; display names are regenerated
// after a template change. Keys given to new rows are written into the lists.
// `closePersons` runs once before the first person-column change.
void saveProjectPages(db::Connection& project, Lists& l, const Changed& changed, const DateSettings& dates,
                      const DateSettings& datesAtOpen, ColumnChanges& columns,
                      const std::function<void()>& closePersons = {});

// Writes "PROJ_PATH" into the master's CONFIG (an upsert).
void saveProjectsFolder(db::Connection& master, const QString& folder);

} // namespace setup
} // namespace kl
