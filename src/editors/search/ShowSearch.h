#pragma once

#include <QMap>
#include <QString>

namespace kl {

// The filter context of a pick: what the record is wanted for.
// Persons (kind 1): Role "ALL" or "EVENT" (ID1 the event type, ID2 the
// participant role). Documents (kind 3): Role "ONLY_IMAGE" lists pictures
// only; ID1 a person whose own documents the user may narrow the list to.
struct TPersParam {
    QString Role;
    int ID1 = -1;
    int ID2 = -1;
};

// Chosen records: id -> display text.
using SearchResult = QMap<int, QString>;

// Record kinds of the pick dialog that exist so far.
namespace SearchKindId {
inline constexpr int EventType = 0;
inline constexpr int Person = 1;
inline constexpr int Document = 3;
inline constexpr int Cemetery = 9;
inline constexpr int Dynasty = 14;
inline constexpr int Source = 15;
}

// Shows the pick dialog for a record kind, positioned on `currentID` (kinds 0,
// 9, 14, 15) when above 0, and on OK adds the chosen records to `result`
// (several only for persons and documents with `multiSelect`). False when the
// user cancelled. A kind not built raises.
bool ShowSearch(int kind, int currentID, const TPersParam& param, SearchResult& result, bool multiSelect);

} // namespace kl
