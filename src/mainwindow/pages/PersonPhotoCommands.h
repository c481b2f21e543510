#pragma once

class QString;

namespace kl {

class PersonsPage;
class TfmMain;

// The commands of the person's photo menu beside loading and deleting, each
// written at once like every portrait command of the page: pick a picture
// among the project's documents (`bnImgSelect`), cut, copy and paste the main
// photo (`bnImgCut`, `bnImgCopy`, `bnImgPaste`) and save it to a file
// (`bnImgSaveAs`), and take one with the camera (`bnImgCamera`).
void buildPhotoCommands(TfmMain& main, PersonsPage& page);
// Before the menu opens: captions in the current language; the pick from the
// project only while the pick and crop dialogs are installed.
void preparePhotoMenu(PersonsPage& page);

// The handlers (no effect without a current person or, for the picture
// commands, without a main photo).
void bnImgSelectClick(TfmMain& main, PersonsPage& page);
void bnImgCutClick(PersonsPage& page);
void bnImgCopyClick(PersonsPage& page);
void bnImgPasteClick(PersonsPage& page);
void bnImgCameraClick(TfmMain& main, PersonsPage& page);
void bnImgSaveAsClick(TfmMain& main, PersonsPage& page);

// After a photo loaded from disk became the person's portrait: the file also
// becomes a document of the person (album 1, linked unmarked), and the
// person's documents panel and the documents page follow.
void addLoadedPhotoToDocuments(TfmMain& main, int persId, const QString& file);

} // namespace kl
