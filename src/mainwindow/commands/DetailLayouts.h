#pragma once

namespace kl {

class TfmMain;

// The detail lists and trees of the record pages (a person's names, citations
// and documents, a family's children, a source's records, the place and
// battle trees, ...) keep their columns under "SOFTWARE\KL\fmMain", each in
// its own sub-key, with "<view>_ColumnAutoWidth" beside them. Restoring
// attaches the store to every such view of the window; a view whose list
// opens later gets its columns as they come.
void restoreDetailLayouts(TfmMain& window);
void saveDetailLayouts(const TfmMain& window);

} // namespace kl
