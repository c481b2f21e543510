#pragma once

#include <QString>

namespace kl {

// Opens the person editor: mode 0 creates (kind empty, "M", "F" or one of the
// ten relative kinds with the related person and, for a child, the mother),
// 1 edits and 2 views the person `persId`. True when the window closed with a
// saved person: `persId` then holds its id and `changed` whether its display
// name, living mark or death date text differ from the window's first showing.
bool ShowPers(int mode, const QString& kind, int relPersId, int secondPersId, int& persId, bool& changed);

} // namespace kl
