#include "editors/ResnButton.h"

#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"

#include <QAction>
#include <QToolButton>

namespace kl {

namespace {

// The pictures of the levels follow one another in the small image list.
constexpr int kNoResnImage = 183;

const LocRes kResnNames[4] = {LocRes::sNoResn, LocRes::sConfResn, LocRes::sLockResn, LocRes::sPrivResn};

} // namespace

QIcon resnIcon(int level)
{
    if (level < 0 || level > 3 || !dmMain)
        return {};
    return dmMain->il16.icon(kNoResnImage + level);
}

int showResn(QToolButton* button, QAction* const items[4], int level)
{
    const int shown = level >= 0 && level <= 3 ? level : 0;
    button->setIcon(resnIcon(shown));
    button->setToolTip(GetUIString(kResnNames[shown]));
    items[shown]->setChecked(true);
    return shown;
}

void localizeResnItems(QAction* const items[4])
{
    for (int i = 0; i < 4; ++i) {
        items[i]->setText(GetUIString(kResnNames[i]));
        items[i]->setIcon(resnIcon(i));
    }
}

} // namespace kl
