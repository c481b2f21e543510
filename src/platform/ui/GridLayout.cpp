#include "platform/ui/GridLayout.h"

#include "platform/settings/Registry.h"

#include <QHeaderView>

#include <algorithm>

namespace kl::ui {

void saveGridLayout(const QHeaderView* header, const QStringList& fields, const QString& keyPath,
                    const GridSort& sort)
{
    Registry reg;
    reg.deleteKey(keyPath);
    reg.openKey(keyPath, true);
    reg.writeString(QStringLiteral("SortField"), sort.field);
    reg.writeInteger(QStringLiteral("SortOrder"), sort.order == Qt::DescendingOrder ? 1 : 0);
    for (int logical = 0; logical < fields.size() && logical < header->count(); ++logical) {
        const QString& f = fields.at(logical);
        if (f.isEmpty())
            continue;
        reg.openKey(keyPath + QLatin1Char('\\') + f, true);
        reg.writeInteger(QStringLiteral("Index"), header->visualIndex(logical));
        const int width = header->sectionSize(logical);
        reg.writeInteger(QStringLiteral("Width"), width > 0 ? width : header->defaultSectionSize());
        reg.writeBool(QStringLiteral("Visible"), !header->isSectionHidden(logical));
    }
}

bool restoreGridLayout(QHeaderView* header, const QStringList& fields, const QString& keyPath, GridSort* sort)
{
    Registry reg;
    if (!reg.openKey(keyPath, false))
        return false;
    if (sort) {
        sort->field = reg.readString(QStringLiteral("SortField"));
        sort->order = reg.readInteger(QStringLiteral("SortOrder")) == 1 ? Qt::DescendingOrder : Qt::AscendingOrder;
    }
    struct Placed {
        int logical;
        int index;
    };
    std::vector<Placed> placed;
    const QStringList stored = reg.getKeyNames();
    for (const QString& name : stored) {
        const int logical = static_cast<int>(fields.indexOf(name));
        if (logical < 0 || logical >= header->count())
            continue;
        Registry col;
        col.openKey(keyPath + QLatin1Char('\\') + name, false);
        const int width = col.readInteger(QStringLiteral("Width"), -1);
        if (width > 0)
            header->resizeSection(logical, width);
        header->setSectionHidden(logical, !col.readBool(QStringLiteral("Visible"), true));
        if (col.valueExists(QStringLiteral("Index")))
            placed.push_back({logical, col.readInteger(QStringLiteral("Index"))});
    }
    // Place columns from the leftmost stored position on, so earlier moves hold.
    std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.index < b.index; });
    for (const Placed& p : placed) {
        const int target = std::clamp(p.index, 0, header->count() - 1);
        header->moveSection(header->visualIndex(p.logical), target);
    }
    return true;
}

} // namespace kl::ui
