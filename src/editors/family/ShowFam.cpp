#include "editors/family/ShowFam.h"

#include "editors/family/TfmFam.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/WaitCursor.h"

#include <QApplication>

namespace kl {

bool ShowFam(int mode, int& famId)
{
    TfmFam editor(QApplication::activeWindow());
    {
        ui::WaitScope wait;
        editor.prepare(mode, famId);
    }
    if (ui::execModal(editor) != QDialog::Accepted)
        return false;
    famId = editor.fFamId;
    return true;
}

} // namespace kl
