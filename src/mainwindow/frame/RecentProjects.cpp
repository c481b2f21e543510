/*
 * Keeps the recently opened projects in a list widget and stores them in the settings. The methods
 * work directly on the widget's items: the text is the caption, Qt::UserRole holds the project id,
 * and the roles after it hold the rest. restore rebuilds the items, add puts a project first, and
 * save writes the items in their current order. A change made by add reaches the settings only
 * through save.
 */
#include "mainwindow/frame/RecentProjects.h"

#include "mainwindow/backstage/CommandIcons.h"
#include "platform/core/Error.h"
#include "platform/settings/Registry.h"
#include "platform/ui/PlainText.h"

#include <QListWidget>

#include <algorithm>

namespace kl {

namespace {
const QString kRecentKey = QStringLiteral("SOFTWARE\\KL\\fmMain\\RecentList");
constexpr int kRoleDescription = Qt::UserRole + 1;
constexpr int kRoleImage = Qt::UserRole + 2;
constexpr int kRolePinned = Qt::UserRole + 3;
} // namespace

RecentProjects::RecentProjects(QListWidget& list)
    : list_(list)
{
}

void RecentProjects::restore()
{
    list_.clear();
    Registry reg;
    if (!reg.openKey(kRecentKey, false))
        return;
    QStringList names = reg.getKeyNames();
    // Entries come back in the order they were written: "2" before "10".
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        // Two numeric names compare by value, a numeric name comes before any other, and two other
        // names compare as text.
        bool okA = false, okB = false;
        const int na = a.toInt(&okA), nb = b.toInt(&okB);
        if (okA && okB)
            return na < nb;
        return okA != okB ? okA : a < b;
    });
    for (const QString& name : names) {
        Registry entry;
        // An entry that cannot be opened is left out, and the remaining ones still load.
        if (!entry.openKey(kRecentKey + QLatin1Char('\\') + name, false))
            continue;
        auto* item = new QListWidgetItem(commandIcon(QStringLiteral("projectItem")),
                                         entry.readString(QStringLiteral("Caption")), &list_);
        item->setData(Qt::UserRole, entry.readInteger(QStringLiteral("Tag")));
        item->setData(kRoleDescription, entry.readString(QStringLiteral("Description")));
        item->setData(kRoleImage, entry.readInteger(QStringLiteral("ImageIndex"), 38));
        item->setData(kRolePinned, entry.readBool(QStringLiteral("Pinned")));
        item->setToolTip(ui::plainToolTip(item->data(kRoleDescription).toString()));
    }
}

void RecentProjects::save() const
{
    Registry reg;
    // Removing the whole key first keeps old entries from surviving a shorter list: after ten
    // items, saving seven writes 0 to 6, and 7, 8 and 9 would otherwise remain.
    reg.deleteKey(kRecentKey);
    for (int i = 0; i < list_.count(); ++i) {
        const QListWidgetItem* item = list_.item(i);
        reg.openKey(kRecentKey + QLatin1Char('\\') + QString::number(i), true);
        reg.writeString(QStringLiteral("Caption"), item->text());
        reg.writeString(QStringLiteral("Description"), item->data(kRoleDescription).toString());
        reg.writeInteger(QStringLiteral("Tag"), item->data(Qt::UserRole).toInt());
        reg.writeInteger(QStringLiteral("ImageIndex"), item->data(kRoleImage).toInt());
        reg.writeBool(QStringLiteral("Pinned"), item->data(kRolePinned).toBool());
    }
    if (!reg.sync())
        throw Error(QStringLiteral("The settings file %1 cannot be written.").arg(Registry::fileName()));
}

void RecentProjects::add(int projectId, const QString& caption, const QString& description)
{
    // The project's older entry goes first, so the list never holds it twice.
    for (int i = list_.count() - 1; i >= 0; --i)
        if (list_.item(i)->data(Qt::UserRole).toInt() == projectId)
            delete list_.takeItem(i);
    // takeItem hands the item to the caller, so it must be deleted. A list of ten is cut to nine,
    // and the insertion below makes it ten again.
    while (list_.count() >= 10)
        delete list_.takeItem(list_.count() - 1);
    // Created without the list as parent, which would append it at the end; insertItem places it
    // on top and gives the list ownership.
    auto* item = new QListWidgetItem(commandIcon(QStringLiteral("projectItem")), caption);
    item->setData(Qt::UserRole, projectId);
    item->setData(kRoleDescription, description);
    item->setData(kRoleImage, 38);
    item->setData(kRolePinned, false);
    item->setToolTip(ui::plainToolTip(description));
    list_.insertItem(0, item);
}

bool RecentProjects::contains(int projectId) const
{
    for (int i = 0; i < list_.count(); ++i)
        if (list_.item(i)->data(Qt::UserRole).toInt() == projectId)
            return true;
    return false;
}

} // namespace kl
