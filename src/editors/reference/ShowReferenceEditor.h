#pragma once

#include "editors/RecordEditor.h"

namespace kl {

// Opens a reference-book editor on record `id` (edit) or on a new record, and
// hands back the record's key when the user confirmed; `id` is left as it was
// otherwise.
template <class Editor>
bool showReferenceEditor(bool edit, int& id, void (Editor::*load)(int), void (Editor::*prepareNew)(), int Editor::*key)
{
    Editor dialog;
    const bool ok = showRecordEditor(dialog, [&] {
        if (edit)
            (dialog.*load)(id);
        else
            (dialog.*prepareNew)();
    });
    if (ok)
        id = dialog.*key;
    return ok;
}

} // namespace kl
