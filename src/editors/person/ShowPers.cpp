/*
 * Runs the person editor as a modal dialog and passes the saved person's id and a changed flag
 * back to the caller.
 */
#include "editors/person/ShowPers.h"

#include "common/dates/TcxDateEditM.h"
#include "editors/person/TfmPers.h"
#include "platform/ui/ModalRunner.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>

namespace kl {

bool ShowPers(int mode, const QString& kind, int relPersId, int secondPersId, int& persId, bool& changed)
{
    TfmPers editor(QApplication::activeWindow());
    editor.prepare(mode, kind, relPersId, secondPersId, persId);
    // Unless the dialog is accepted, both output arguments keep the caller's values.
    if (ui::execModal(editor) != QDialog::Accepted)
        return false;
    persId = editor.fPersId;
    changed = editor.edDisplayName->text() != editor.fInitialDisplayName || editor.cbIsLife->isChecked() != editor.fInitialAlive
           || editor.edDeadDay->text() != editor.fInitialDeathText;
    return true;
}

} // namespace kl
