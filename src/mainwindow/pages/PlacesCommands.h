#pragma once

#include <QString>

namespace kl {

namespace ui {
struct GridExportResult;
}
class PlacesPage;
class TfmMain;

// The place commands of the places page: the place's new, edit, delete,
// refresh and save-as, its historical names and citations, the search on a
// map site, and the moves of the tree's drags.
class PlacesCommands {
public:
    PlacesCommands(PlacesPage& page, TfmMain& main) : page_(page), main_(main) {}

    // A place was changed elsewhere: the tree is read again, on that place.
    void afterPlaceChange(int placeId);
    // `tag` is the parent of the new place (the commands' Tag).
    void bnNewPlaceClick(int tag);
    void bnEditPlaceClick();
    void bnDelPlaceClick();
    void bnRefreshPlaceClick();
    void bnSaveAsPlaceClick();
    // Writes every place (one query) to the file: "csv", "txt", "xml", "html" or "xlsx".
    ui::GridExportResult saveTree(const QString& path, const QString& format);
    void bnAddPlaceNameClick();
    void bnEditPlaceNameClick();
    void bnDelPlaceNameClick();
    void bnFindGoogleClick();
    void bnAddPlaceSourClick();
    void bnEditPlaceSourClick();
    void bnDelPlaceSourClick();
    // Whether a place may go under the target, and the move itself (refused
    // for the root and for a target inside the dragged place).
    bool tlPlaceDragOver(int dragged, int target) const;
    bool movePlace(int dragged, int target);

private:
    // The historical names read again, on that name (none: the first).
    void reopenNames(int nameId);

    PlacesPage& page_;
    TfmMain& main_;
};

} // namespace kl
