/*
 * Builds a checkable or plain action with empty text, owned by the widget it is added to.
 */
#include "charts/export/ChartCommand.h"

#include "platform/ui/ThemeIcon.h"

#include <QAction>
#include <QWidget>

namespace kl::charts {

QAction* chartCommand(QWidget* owner, const char* name, const QStringList& icons, const char* mark, bool checkable)
{
    auto* a = new QAction(ui::themedIcon(icons, ui::badgeIcon(QString::fromLatin1(mark), QColor(0x3a, 0x6e, 0xa5))),
                          QString(), owner);
    a->setObjectName(QString::fromLatin1(name));
    a->setCheckable(checkable);
    // Parentage alone does not attach the action; a shortcut set on it needs this to work in the
    // owner.
    owner->addAction(a);
    return a;
}

} // namespace kl::charts
