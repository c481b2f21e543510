#pragma once

#include "charts/engine/ChartTypes.h"

#include <QStringList>

namespace kl::charts {

// The template settings dialog on a template (mode 1 edits it); true when the
// user confirmed it: `templId` is then the template to draw with (a copy
// made of a built-in one), `newTags` the card fields added, `layoutChanged`
// whether the cards must be laid out again. Until the dialog exists it
// reports a cancel and changes nothing.
bool ShowTreeSetup(int mode, int sourceTemplId, int kind, TBackData& background, QStringList& newTags,
                   bool& layoutChanged, int& templId);

} // namespace kl::charts
