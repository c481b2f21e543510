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

// Record kinds of the pick dialog.
namespace SearchKindId {
inline constexpr int EventType = 0;
inline constexpr int Person = 1;
inline constexpr int Family = 2;
inline constexpr int Document = 3;
inline constexpr int Event = 4;
inline constexpr int Place = 5;
inline constexpr int Reward = 6;
inline constexpr int Desease = 7;
inline constexpr int Battle = 8;
inline constexpr int Cemetery = 9;
inline constexpr int School = 10;
inline constexpr int Speciality = 11;
inline constexpr int Country = 12;
inline constexpr int Church = 13;
inline constexpr int Dynasty = 14;
inline constexpr int Source = 15;
inline constexpr int Org = 16;
inline constexpr int MiliRank = 17;
inline constexpr int ChurchRank = 18;
}

// Shows the pick dialog for a record kind (0 to 18), positioned on
// `currentID` when above 0 (kinds 0, 4, 6 to 18), and on OK adds the chosen
// records to `result` (several for kinds 1 to 4 with `multiSelect`; each
// record once). Kind 5 has no list: OK returns true and adds nothing. False
// when the user cancelled. Another kind number raises.
bool ShowSearch(int kind, int currentID, const TPersParam& param, SearchResult& result, bool multiSelect);

} // namespace kl
