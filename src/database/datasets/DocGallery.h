#pragma once

#include "platform/ui/IconGallery.h"

#include <QString>

namespace kl::db {
class Connection;
class Dataset;
} // namespace kl::db
class QAbstractItemModel;
class QModelIndex;

namespace kl {

// Fills a gallery with the documents of a dataset (DOC_ID, DOC_NAME,
// IMAGE_FOTO, FILE_EXT, and for grouping DOC_TYPE_ID and DOC_TYPE_NAME): the
// stored thumbnail, else the icon of the file type; grouped by document type
// in order of first appearance, or in one group without a caption. The
// dataset is left after its last row.
void FillDocTypeGallery(bool grouping, ui::IconGallery& gallery, db::Dataset& dataset);

// Reads a document's thumbnail by its DOC_ID when a gallery paints it, on one
// statement kept while the connection stays the same.
ui::IconGallery::Loader docThumbnailLoader(db::Connection* connection);

// Appends the album ids of a node's descendants in the album tree (depth
// first, parents before their children) to `list`, each followed by ",". The
// id is the display value of column `idColumn`.
void AppendChildAlbumIds(const QAbstractItemModel& tree, const QModelIndex& node, QString& list, int idColumn = 0);

} // namespace kl
