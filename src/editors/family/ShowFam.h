#pragma once

namespace kl {

// Opens the family editor: mode 0 a new family, mode 1 the family `famId`.
// True when the dialog closed with OK; `famId` then holds the family's id
// (the new id after an insert). False when cancelled (`famId` unchanged).
bool ShowFam(int mode, int& famId);

} // namespace kl
