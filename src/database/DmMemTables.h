#pragma once

namespace kl {

// The data module's memory tables (dxLang, dxSex, dxFamily, ...).
struct DmMemTables {
};

} // namespace kl
