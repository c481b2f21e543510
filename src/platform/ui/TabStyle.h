#pragma once

#include <QIcon>
#include <QString>

class QTabBar;

namespace kl::ui {

// Tab captions and icons under the program's tab style: 0 text and icon,
// 1 text only, 2 icon only. A bar keeps each tab's full caption and icon, so
// that a later style change can show them again.

// Sets tab `index` of the bar to `caption` and `icon`, shown as `style` says.
void setStyledTab(QTabBar* bar, int index, const QString& caption, const QIcon& icon, int style);
// Adds a tab at the end the same way; returns its index.
int addStyledTab(QTabBar* bar, const QString& caption, const QIcon& icon, int style);
// The full caption of a tab (also while the style hides it).
QString styledTabCaption(const QTabBar* bar, int index);
// Removes every tab with its kept caption and icon.
void clearStyledTabs(QTabBar* bar);
// Shows every tab of the bar under `style`. Tabs never set through these
// helpers keep their present text and icon as their full caption and icon.
void applyTabStyle(QTabBar* bar, int style);

} // namespace kl::ui
