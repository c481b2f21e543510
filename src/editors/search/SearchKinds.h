#pragma once

#include "editors/search/ShowSearch.h"
#include "platform/db/Connection.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

namespace kl {

// One column of a pick list: the field, its caption, and how a value reads.
struct SearchColumn {
    QString field;
    std::function<QString()> caption;
    // Display text of a value; empty function: the value as text.
    std::function<QString(const QVariant&)> text;
};

// What the pick dialog needs to know of one record kind: its list, query,
// captions, warning and result. Widget-free, so tests read it directly.
struct SearchKind {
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
};

// The description of a kind; nullptr for a kind not built.
const SearchKind* searchKind(int kind);

// The persons' sex condition for a participant role of an event type (as the
// role's STATUS asks): "M", "F", or empty for anybody.
QString eventRoleSex(db::Connection& project, int eventType, int role);

} // namespace kl
