#include "platform/ui/ModalRunner.h"

#include "platform/core/CloseRequest.h"

#include "platform/core/Error.h"

#include <QDialog>

namespace kl::ui {

namespace {
ScriptedModals* g_modals = nullptr;
}

int execModal(QDialog& dialog)
{
    // Nobody may be there to answer once the program is asked to close
    // from outside: the dialog ends as if closed.
    if (AtCloseRequest::requested())
        return QDialog::Rejected;
    if (g_modals)
        return g_modals->run(dialog);
    return dialog.exec();
}

ScriptedModals::ScriptedModals()
    : previous_(g_modals)
{
    g_modals = this;
}

ScriptedModals::~ScriptedModals()
{
    g_modals = previous_;
}

int ScriptedModals::run(QDialog& dialog)
{
    ++shown_;
    if (steps_.empty())
        throw Error(QStringLiteral("Unexpected modal dialog: %1").arg(dialog.objectName()));
    Step step = std::move(steps_.front());
    steps_.pop_front();
    const int result = step(dialog);
    dialog.setResult(result);
    return result;
}

} // namespace kl::ui
