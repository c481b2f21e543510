#pragma once

namespace kl {

class TfmMain;

// The change log of the current record of the list a menu's tag names:
// 6 persons, 5 families, 7 documents, 8 events, 0 places, 4 the shown
// reference list (sources, repositories, event types or dynasties; nothing on
// the others). Nothing without a current record or without the log viewer.
void bnHistoryPersClick(TfmMain& main, int tag);
// Puts the history command into the pop-up menus of the record lists.
void installHistoryCommands(TfmMain& main);

} // namespace kl
