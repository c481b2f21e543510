#pragma once
// What the chart benchmarks share: the founder's full-tree tab (kind 3) of
// the 5,000-person family group they append to the large project.
#include "charts/engine/ChartTypes.h"
#include "database/tools/ProjectGenerator.h"

#include <QString>

namespace kl::bench {

// Appends the family group to the project; its founder's id.
inline int appendChartGroup(const QString& project)
{
    gen::ProjectGenOptions group;
    group.persons = 5000;
    group.seed = 5;
    return static_cast<int>(gen::appendFamilyGroup(project, group));
}

// A full-tree tab on `root`, every kind of partner and adoption shown.
inline charts::TTabData fullTreeTab(int root, const QString& folder)
{
    charts::TTabData tab;
    tab.TreeType = 3;
    tab.PersID = root;
    tab.ShowSpouse = tab.ShowFormerSpouse = tab.ShowNoOfficialSpouse = tab.ShowAdopChilds = true;
    tab.OrderType = 1;
    tab.Scale = 100;
    tab.Folder = folder;
    return tab;
}

} // namespace kl::bench
