#pragma once

#include "common/places/PlaceData.h"

#include <QMap>
#include <QString>

#include <functional>
#include <optional>
#include <QVariant>

#include <vector>

class QAbstractItemView;
class QMenu;
class QWidget;

namespace kl {

// A citation of a record as the citation dialog edits it.
struct CitationValues {
    int sourId = -1;
    QString sourName;
    QString page;
    QString sourText;
    QVariant quay; // null: no reliability given
    // The stored record the citation belongs to (its kind as the record
    // pages number them, its key, the citation's key or -1): where changes
    // kept when the program is closed from outside are written when they
    // are offered back. -1 while the record itself is new.
    int ownerKind = -1;
    int ownerId = -1;
    int citationId = -1;
};

// What the editors use of windows in folders they may not link (help, the
// settings dialog, the citation and document dialogs, the image viewer, the
// place finder). The program fills these at start, tests fill what they need;
// an entry left empty hides the command that would call it.
struct EditorServices {
    // Opens the help topic.
    std::function<void(int helpContext)> showHelp;
    // Applies the notes word-wrap setting to the main window's notes fields
    // (the setting itself is stored by the caller).
    std::function<void(bool wrap)> applyWordWrap;
    // Adds the main window's column auto-width command to a grid's header menu.
    std::function<void(QMenu* menu, QAbstractItemView* view)> extendGridHeaderMenu;
    // Opens the settings dialog at a page; true when it was confirmed.
    std::function<bool(int page)> showSetup;
    // The citation dialog with `caption`, filled from and written back to `values`; true on OK.
    std::function<bool(QWidget* parent, const QString& caption, CitationValues& values)> editCitation;
    // The document editor in edit mode; true when it saved.
    std::function<bool(int docId)> showDoc;
    // The image viewer over documents, starting at `current`.
    std::function<void(const std::vector<int>& docIds, int current)> showPreviewImages;
    // The report preview of a record (report code "DOC": the document card).
    std::function<void(const QString& reportCode, int recordId)> showPreview;
    // The place finder for a field's text; none when cancelled.
    std::function<std::optional<PlaceFinderResult>(QWidget* parent, const QString& text)> placeFind;
    // Moves the main window's persons page to a person; false when it is not listed.
    std::function<bool(int persId)> locatePerson;
    // The source records' delete (refuses a source in use) and editor; true when done.
    std::function<bool(int sourId)> deleteSour;
    std::function<bool(bool edit, int& sourId)> showSour;
};

EditorServices& editorServices();

} // namespace kl
