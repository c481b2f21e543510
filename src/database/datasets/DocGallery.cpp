#include "database/datasets/DocGallery.h"

#include "database/datasets/FileIcons.h"
#include "platform/db/Dataset.h"
#include "platform/ui/IconGallery.h"

#include <QHash>
#include <QAbstractItemModel>

namespace kl {

void FillDocTypeGallery(bool grouping, ui::IconGallery& gallery, db::Dataset& ds)
{
    if (!ds.active())
        return;
    gallery.beginUpdate();
    ds.disableControls();
    try {
        gallery.clearGroups();
        QHash<int, int> groupOfType;
        if (grouping) {
            for (ds.first(); !ds.eof(); ds.next()) {
                const int type = ds.fieldByName(QStringLiteral("DOC_TYPE_ID")).asInteger();
                if (!groupOfType.contains(type))
                    groupOfType.insert(type, gallery.addGroup(ds.fieldByName(QStringLiteral("DOC_TYPE_NAME")).asString()));
            }
        }
        if (gallery.groupCount() == 0)
            gallery.addGroup(QString());
        for (ds.first(); !ds.eof(); ds.next()) {
            ui::IconGallery::Item item;
            // The type's icon stands in for a missing or unreadable thumbnail.
            item.icon = datasets::fileTypeIcon(ds.fieldByName(QStringLiteral("FILE_EXT")).asString());
            item.encoded = ds.fieldByName(QStringLiteral("IMAGE_FOTO")).asBlob();
            item.caption = ds.fieldByName(QStringLiteral("DOC_NAME")).asString();
            item.tag = ds.fieldByName(QStringLiteral("DOC_ID")).asInteger();
            const int group =
                grouping ? groupOfType.value(ds.fieldByName(QStringLiteral("DOC_TYPE_ID")).asInteger(), 0) : 0;
            gallery.addItem(group, std::move(item));
        }
    } catch (...) {
        ds.enableControls();
        gallery.endUpdate();
        throw;
    }
    ds.enableControls();
    gallery.endUpdate();
}

void AppendChildAlbumIds(const QAbstractItemModel& tree, const QModelIndex& node, QString& list, int idColumn)
{
    const QModelIndex parent = node.sibling(node.row(), 0);
    for (int i = 0; i < tree.rowCount(parent); ++i) {
        list += tree.index(i, idColumn, parent).data(Qt::DisplayRole).toString() + QLatin1Char(',');
        AppendChildAlbumIds(tree, tree.index(i, 0, parent), list, idColumn);
    }
}

} // namespace kl
