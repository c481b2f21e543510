/*
 * Starts the search in the last chosen file's folder when initialDir is empty, and replaces
 * fileName_ only with an existing file.
 */
#include "platform/ui/OpenFileDialog.h"

#include "platform/ui/Dialogs.h"

#include <QFileInfo>

namespace kl::ui {

bool OpenFileDialog::execute(QWidget* parent)
{
    QString dir = initialDir;
    if (dir.isEmpty() && !fileName_.isEmpty())
        dir = QFileInfo(fileName_).absolutePath();
    const QString chosen = dialogs().openFileName(parent, title, dir, filter);
    if (chosen.isEmpty() || !QFileInfo(chosen).isFile())
        return false;
    fileName_ = chosen;
    return true;
}

} // namespace kl::ui
