#pragma once

namespace kl {

class DocumentsPage;
class TfmMain;

// The documents page's commands: new, edit, delete, view, open, save as,
// slide show, the change log, the notes caption and the records of marked areas.
class DocumentsCommands {
public:
    DocumentsCommands(DocumentsPage& docs, TfmMain& main) : docs_(docs), main_(main) {}

    void bnNewDocClick();
    void bnEditDocClick();
    void bnDelDocClick();
    void bnViewDocClick();
    void bnOpenDocClick();
    void bnSaveAsDocCardClick();
    void bnSlideShowClick();
    // The change log of the current document (DOC_HIST).
    void bnHistoryDocClick();
    // The notes caption of the panel: EditNotes of the document (kind 3).
    void lcDocItem4CaptionClick();
    // Opens the record of a marked area (kind 1 person, 2 family, 3 event, 4 text).
    void imgPreviewClick(int kind, int id);

private:
    // The album a new document goes to (and the person of the persons tab, or -1).
    int newDocAlbum(int* persId) const;

    DocumentsPage& docs_;
    TfmMain& main_;
};

} // namespace kl
