/*
 * Runs one event editor held on the stack for this call; the callback passed to showRecordEditor
 * prepares a new event or loads the stored one, and evenId changes only on success.
 */
#include "editors/events/ShowEvenPers.h"

#include "editors/RecordEditor.h"
#include "editors/events/TfmEvenPers.h"

namespace kl {

bool ShowEvenPers(int mode, int evenTypeId, int persId, int dictKind, int dictRecordId, int& evenId)
{
    TfmEvenPers dialog;
    const bool ok = showRecordEditor(dialog, [&] {
        dialog.fHeld = false;
        if (mode == RecordEditor::ModeNew) {
            dialog.fEvenTypeId = evenTypeId > 0 ? evenTypeId : 0;
            dialog.PrepareNewEvent(persId, dictKind, dictRecordId);
        } else {
            dialog.LoadEvent(evenId);
        }
    });
    if (ok)
        evenId = dialog.fEvenId;
    return ok;
}

} // namespace kl
