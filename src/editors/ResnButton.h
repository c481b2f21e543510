#pragma once

#include <QIcon>

class QAction;
class QToolButton;

namespace kl {

// The restriction button of the person, family and event editors: each level
// (0 none, 1 confidential, 2 locked, 3 privacy) shows its own picture, the one
// the record grids show for it, with its name as the hint.
QIcon resnIcon(int level);

// Shows `level` on the button (picture and hint) and checks its menu item;
// a level out of range shows as none. Returns the level shown.
int showResn(QToolButton* button, QAction* const items[4], int level);

// Captions and pictures of the four menu items in the current language.
void localizeResnItems(QAction* const items[4]);

} // namespace kl
