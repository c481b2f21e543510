#pragma once

#include <QStringList>

class QAction;
class QWidget;

namespace kl::charts {

// A command of the chart windows: named as its component, with the theme's
// icon of the first name the theme has, else a lettered badge.
QAction* chartCommand(QWidget* owner, const char* name, const QStringList& icons, const char* mark,
                      bool checkable = false);

} // namespace kl::charts
