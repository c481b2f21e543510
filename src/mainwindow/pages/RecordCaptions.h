#pragma once

class QLabel;
class QWidget;

namespace kl {

class TfmMain;

// The notes caption of a record panel was clicked: the notes dialog of the
// shown page's current record, by the caption's tag (1 person, 2 family,
// 3 event, 4 document), then that page's list on the same record. Does
// nothing on another page or without a record.
void lcDocItem4CaptionClick(TfmMain& main, int tag);

// A notes caption ("Note:" as a link) for the notes editor of a record
// panel, placed before it in the editor's layout.
QLabel* addNotesCaption(TfmMain& main, QWidget* notesEditor, int tag);
// Captions them again in the interface language.
void localizeNotesCaptions(TfmMain& main);

} // namespace kl
