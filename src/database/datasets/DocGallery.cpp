/*
 * Turns the rows of a document dataset into gallery items, and gathers the ids found below a node
 * of a tree model. Rows of a query that has a connection carry no image bytes: their items are
 * marked for loading, and the gallery gets a function that reads one image by DOC_ID on demand.
 * Rows of other datasets hand over their bytes during the fill. The loader keeps a bare pointer to
 * the connection, which must stay valid for as long as the gallery can call it.
 */
#include "database/datasets/DocGallery.h"

#include "database/datasets/FileIcons.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/Query.h"
#include "platform/db/Statement.h"
#include "platform/ui/IconGallery.h"

#include <QHash>
#include <QAbstractItemModel>
#include <QPointer>

#include <memory>

namespace kl {

ui::IconGallery::Loader docThumbnailLoader(db::Connection* connection)
{
    struct State {
        db::Connection* connection;
        quint64 generation = 0;
        std::unique_ptr<db::Statement> statement;
    };
    // Shared because the returned function can be copied while the statement has a single owner;
    // the copies then work on the same prepared statement.
    auto state = std::make_shared<State>(State{connection, 0, nullptr});
    return [state](int docId) -> QByteArray {
        db::Connection* c = state->connection;
        if (!c || !c->isOpen())
            return {};
        // Prepared on the first call, and again once the connection reports another generation
        // than the one the statement was made under.
        if (!state->statement || state->generation != c->generation()) {
            state->statement = c->prepare(QStringLiteral("SELECT IMAGE_FOTO FROM DOC WHERE DOC_ID = ?"));
            state->generation = c->generation();
        }
        db::Statement& st = *state->statement;
        st.reset();
        st.bind(1, docId);
        QByteArray bytes;
        if (st.step())
            bytes = st.blob(0);
        st.reset();
        return bytes;
    };
}

void FillDocTypeGallery(bool grouping, ui::IconGallery& gallery, db::Dataset& ds)
{
    if (!ds.active())
        return;
    ds.disableControls();
    try {
        // A project dataset leaves the thumbnails in the database until they
        // are painted; an in-memory table hands over its bytes.
        auto* query = dynamic_cast<db::Query*>(&ds);
        const bool lazy = query && query->connection();
        std::vector<ui::IconGallery::Item> items;
        for (ds.first(); !ds.eof(); ds.next()) {
            ui::IconGallery::Item item;
            // The type's icon stands in for a missing or unreadable thumbnail.
            item.icon = datasets::fileTypeIcon(ds.fieldByName(QStringLiteral("FILE_EXT")).asString());
            if (lazy)
                item.load = true;
            else
                item.encoded = ds.fieldByName(QStringLiteral("IMAGE_FOTO")).asBlob();
            item.caption = ds.fieldByName(QStringLiteral("DOC_NAME")).asString();
            item.tag = ds.fieldByName(QStringLiteral("DOC_ID")).asInteger();
            if (grouping) {
                item.groupKey = ds.fieldByName(QStringLiteral("DOC_TYPE_ID")).asInteger();
                item.groupCaption = ds.fieldByName(QStringLiteral("DOC_TYPE_NAME")).asString();
            }
            items.push_back(std::move(item));
        }
        gallery.beginUpdate();
        if (lazy)
            gallery.setLoader(docThumbnailLoader(query->connection()));
        gallery.setItems(std::move(items), grouping);
        // Without rows there are no groups, so one with no caption is added.
        if (gallery.groupCount() == 0)
            gallery.addGroup(QString());
        gallery.endUpdate();
    } catch (...) {
        ds.enableControls();
        throw;
    }
    ds.enableControls();
}

void AppendChildAlbumIds(const QAbstractItemModel& tree, const QModelIndex& node, QString& list, int idColumn)
{
    // Children hang from column 0, whichever column the caller's index is in. An invalid node
    // gives the root, so the whole tree is listed.
    const QModelIndex parent = node.sibling(node.row(), 0);
    for (int i = 0; i < tree.rowCount(parent); ++i) {
        // With children 5 and 6, and 8 below 5, the list grows by "5,8,6,".
        list += tree.index(i, idColumn, parent).data(Qt::DisplayRole).toString() + QLatin1Char(',');
        AppendChildAlbumIds(tree, tree.index(i, 0, parent), list, idColumn);
    }
}

} // namespace kl
