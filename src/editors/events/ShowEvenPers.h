#pragma once

namespace kl {

// Opens the event editor: `mode` 0 creates an event of `evenTypeId` (0 or less:
// the user chooses the type) for the main person `persId` (-1 none), from the
// reference record `dictRecordId` of the dictionary kind `dictKind` (-1 none);
// 1 edits the event `evenId`. True when the event was written; `evenId` then
// holds its key, else it keeps its value.
bool ShowEvenPers(int mode, int evenTypeId, int persId, int dictKind, int dictRecordId, int& evenId);

} // namespace kl
