/*
 * Shows tabs with text, icon or both, while the full captions and icons stay in two dynamic
 * properties of the bar, matched to the tabs by position. Setting, adding and restyling tabs first
 * go through remember, which brings both lists to the tab count before show may blank a text or
 * icon.
 */
#include "platform/ui/TabStyle.h"

#include <QTabBar>
#include <QVariant>

namespace kl::ui {

namespace {
// The full captions and icons are kept on the bar, one entry per tab.
const char* const kCaptions = "klTabCaptions";
const char* const kIcons = "klTabIcons";

// Kept entries are not read again, since the visible text may be blank under the present style;
// only tabs past the end of a list are. With one caption kept and three tabs, the texts of tabs 1
// and 2 are added.
void remember(QTabBar* bar)
{
    QStringList captions = bar->property(kCaptions).toStringList();
    QVariantList icons = bar->property(kIcons).toList();
    while (captions.size() < bar->count()) {
        captions << bar->tabText(static_cast<int>(captions.size()));
    }
    while (icons.size() < bar->count())
        icons << QVariant::fromValue(bar->tabIcon(static_cast<int>(icons.size())));
    captions = captions.mid(0, bar->count());
    icons = icons.mid(0, bar->count());
    bar->setProperty(kCaptions, captions);
    bar->setProperty(kIcons, icons);
}

void show(QTabBar* bar, int index, const QString& caption, const QIcon& icon, int style)
{
    bar->setTabText(index, style == 2 ? QString() : caption);
    bar->setTabIcon(index, style == 1 ? QIcon() : icon);
}
} // namespace

void setStyledTab(QTabBar* bar, int index, const QString& caption, const QIcon& icon, int style)
{
    if (!bar || index < 0 || index >= bar->count())
        return;
    // Makes both lists long enough for the index used below.
    remember(bar);
    QStringList captions = bar->property(kCaptions).toStringList();
    QVariantList icons = bar->property(kIcons).toList();
    captions[index] = caption;
    icons[index] = QVariant::fromValue(icon);
    bar->setProperty(kCaptions, captions);
    bar->setProperty(kIcons, icons);
    show(bar, index, caption, icon, style);
}

int addStyledTab(QTabBar* bar, const QString& caption, const QIcon& icon, int style)
{
    remember(bar);
    const int index = bar->addTab(QString());
    setStyledTab(bar, index, caption, icon, style);
    return index;
}

void clearStyledTabs(QTabBar* bar)
{
    if (!bar)
        return;
    while (bar->count() > 0)
        bar->removeTab(bar->count() - 1);
    // Without this, tabs later added straight to the bar could take over the old captions and
    // icons.
    bar->setProperty(kCaptions, QStringList());
    bar->setProperty(kIcons, QVariantList());
}

QString styledTabCaption(const QTabBar* bar, int index)
{
    const QStringList captions = bar->property(kCaptions).toStringList();
    if (index >= 0 && index < captions.size())
        return captions[index];
    return bar->tabText(index);
}

// A tab "Plan" under style 2 has an empty text; style 0 then brings "Plan" back from the kept
// list.
void applyTabStyle(QTabBar* bar, int style)
{
    if (!bar)
        return;
    remember(bar);
    const QStringList captions = bar->property(kCaptions).toStringList();
    const QVariantList icons = bar->property(kIcons).toList();
    for (int i = 0; i < bar->count(); ++i)
        show(bar, i, captions[i], icons[i].value<QIcon>(), style);
}

} // namespace kl::ui
