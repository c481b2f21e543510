#pragma once

#include "editors/search/ShowSearch.h"
#include "platform/db/Connection.h"

#include <QString>
#include <QStringList>

class QObject;
class QWidget;
#include <QVariant>

#include <functional>
#include <vector>

namespace kl {

namespace ui {
class RepositoryItem;
}

// One column of a pick list: the field, its caption, and how a value reads.
struct SearchColumn {
    QString field;
    std::function<QString()> caption;
    // Display text of a value; empty function: the value as text.
    std::function<QString(const QVariant&)> text;
    // The cell editor of a column edited in place (a lookup, a year, a
    // picture): a shared item of the data module or one made for `owner`;
    // empty function: free text.
    std::function<ui::RepositoryItem*(QObject* owner)> editor = {};
};

// What the pick dialog needs to know of one record kind: its list, query,
// captions, warning and result. Widget-free, so tests read it directly.
struct SearchKind {
    // Header buttons of the kind.
    enum Buttons { kNew = 1, kEdit = 2, kDelete = 4, kView = 8 };

    int kind = 0;
    QString listName;  // the list's object name and its layout sub-key
    QString keyField;
    QString nameField; // result text and sort order
    bool positionOnCurrent = false;
    bool multiSelectAllowed = false;
    std::vector<SearchColumn> columns;
    std::function<QString(const TPersParam&)> caption;
    std::function<QString()> warning;
    // The list's SQL and its bound values; `onlyPers` is the documents' "person's own" box.
    std::function<QString(db::Connection&, const TPersParam&, bool onlyPers, db::Params&)> sql;
    // Large lists: the keys in the list's order (the order `sql` gives), read
    // at open, and the query of `sql`'s columns for the keys bound in place of
    // "%1"; a row's other fields are read when it is first shown.
    std::function<std::vector<qint64>(db::Connection&, const TPersParam&)> keysInOrder;
    QString rowsByKeySql;

    // The result text of a row from its fields (empty function: the name field).
    std::function<QString(const std::function<QVariant(const QString&)>& field)> resultText;
    // Header buttons the dialog shows (a command whose routine is missing stays hidden).
    int buttons = 0;
    // The reference table and, for the small books edited in the list's cells, those cells.
    QString table;
    bool inPlace = false;
    QStringList editableFields;
    // The dictionary number of event values that keep this kind's ids (0: none).
    int dictId = 0;
    // The delete question's text (a "%s" for the name).
    std::function<QString()> confirmDelete;
    // The kind's own delete routine (warns and returns false when it refuses); an empty
    // function with a dictionary number runs the dialog's own deletion.
    std::function<bool(int id)> deleteRoutine;
    // The kind's editor: new (id in: the parent or -1) or edit; true with the saved id.
    std::function<bool(bool edit, int& id)> editor;
    // Whether the routines above exist; placeholders answer false and their commands stay hidden.
    std::function<bool()> hasEditor = [] { return false; };
    std::function<bool()> hasDelete = [] { return true; };
    // The group text of a row of a grouped list (empty function: a flat list).
    std::function<QString(const std::function<QVariant(const QString&)>& field)> groupText;
    // The field naming a row's parent row (a tree of the records; empty: none).
    QString parentField;
    // The list has no rows at all (kind 5: confirming returns an empty result).
    bool noList = false;
};

// The description of a kind (0 to 18); nullptr for any other number.
const SearchKind* searchKind(int kind);

// The dialog's own deletion of a small reference record: refused with the
// warning sWarnDel while an event value of the kind's dictionary (for
// countries also an award or an organisation) refers to it; otherwise the
// row is deleted in a transaction. A database error is shown and undone.
// True when the row is gone.
bool deleteReferenceRow(const SearchKind& kind, int id, QWidget* parent);

// The persons' sex condition for a participant role of an event type (as the
// role's STATUS asks): "M", "F", or empty for anybody.
QString eventRoleSex(db::Connection& project, int eventType, int role);

} // namespace kl
