#pragma once

#include <QTreeView>

#include <functional>

namespace kl {

// The album tree `tlAlbum`: albums are dragged onto other albums (into one,
// or before or after it by the upper or lower quarter of its row), documents
// from the documents table or gallery onto an album.
class AlbumTreeView : public QTreeView {
    Q_OBJECT
public:
    static constexpr const char* kDocMime = "application/x-kl-doc-id";
    static constexpr const char* kAlbumMime = "application/x-kl-album-id";

    explicit AlbumTreeView(QWidget* parent = nullptr);

    // The ALBUM_ID of a model index; the caller knows the model.
    std::function<int(const QModelIndex&)> albumOf;
    std::function<void(int docId, int albumId)> onDocDropped;
    std::function<void(int albumId, int targetId, bool asChild, bool before)> onAlbumMoved;

protected:
    void startDrag(Qt::DropActions supported) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

} // namespace kl
