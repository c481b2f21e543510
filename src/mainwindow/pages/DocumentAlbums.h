#pragma once

namespace kl {

class DocumentsPage;

// The album tree of the documents page: new, edit, delete, expand, the
// order of albums and documents dropped on an album.
class DocumentAlbums {
public:
    explicit DocumentAlbums(DocumentsPage& page) : page_(page) {}

    static int currentAlbumId();
    static bool locateAlbum(int albumId);
    void bnNewAlbumClick();
    void bnEditAlbumClick();
    void bnDelAlbumClick();
    void bnAlbumExpandClick(int tag);
    // A document dropped on an album: it moves there and the list refreshes.
    void dropDocOnAlbum(int docId, int albumId);
    // An album dropped on another: as a child of it, or before/after it
    // among its siblings (SORT_NO renumbered 1..n).
    void tlAlbumMoveTo(int albumId, int targetId, bool asChild, bool before);

private:
    DocumentsPage& page_;
};

} // namespace kl
