/*
 * Runs one pick from start to end: the dialog is filled under the wait state, shown modally at its
 * restored placement, and its choice is merged into the caller's map only on OK.
 */
#include "editors/search/ShowSearch.h"

#include "database/TdmMain.h"
#include "editors/search/TfmSearch.h"
#include "platform/settings/Registry.h"
#include "platform/ui/ModalRunner.h"

namespace kl {

namespace {

const QString kRegKey = QStringLiteral("SOFTWARE\\KL\\fmSearch");

// StopWait is tied to scope exit, so the wait state also ends when PrepareKind throws.
struct WaitLevel {
    WaitLevel() { StartWait(); }
    ~WaitLevel() { StopWait(); }
};

} // namespace

bool ShowSearch(int kind, int currentID, const TPersParam& param, SearchResult& result, bool multiSelect)
{
    TfmSearch dialog;
    {
        WaitLevel wait;
        dialog.PrepareKind(kind, currentID, param, multiSelect);
    }
    Registry::restorePlacement(&dialog, kRegKey);
    const int answer = ui::execModal(dialog);
    Registry::savePlacement(&dialog, kRegKey);
    if (answer != QDialog::Accepted)
        return false;
    const SearchResult chosen = dialog.chosen();
    for (auto it = chosen.begin(); it != chosen.end(); ++it)
        result.insert(it.key(), it.value());
    return true;
}

} // namespace kl
