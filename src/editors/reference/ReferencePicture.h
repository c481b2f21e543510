#pragma once

#include "editors/panels/PicturePolicy.h"

#include <QByteArray>
#include <QImage>
#include <QVariant>

#include <functional>

class QGroupBox;
class QObject;
class QLabel;
class QWidget;

namespace kl {

namespace db {
class Connection;
}

// The picture of a reference editor: the image shown, the bytes stored when
// it came from the record (written back unchanged), and whether the record
// holds one at all (the placeholder does not count).
struct EditorPicture {
    QImage image;
    QByteArray stored;
    bool present = false;

    void set(const QImage& img);
    void load(const QVariant& blob);
    // The column's value under `policy`: null when there is no picture.
    QVariant value(PictureStore policy) const;
};

// The further commands of a picture menu: the picture the box holds (for
// cut, copy and "Save As") and where a picture chosen from the project or
// pasted goes, with the bytes it was read from (empty for a pasted one).
struct PictureMenuActions {
    std::function<const EditorPicture&()> picture;
    std::function<void(const QImage&, const QByteArray&)> put;
};

// A picture group: a header button with the picture menu and the picture
// view. "Select from disk..." runs `load`, "Delete" runs `remove`; with
// `more`, "Select from project...", "Cut", "Copy", "Paste" and "Save As ..."
// are there too, enabled as the picture and the clipboard allow.
QGroupBox* makePictureGroup(QWidget* owner, const QString& name, QLabel*& view, const std::function<void()>& load,
                            const std::function<void()>& remove, const PictureMenuActions& more = {});
// A picture of the project's documents picked in the pick dialog: its file's
// bytes (a metafile's too), or its stored preview when the file is gone;
// empty when none was picked or it is no picture.
QByteArray pickProjectPicture(QWidget* owner);
// The bytes pickProjectPicture gives for the document `docId` of `project`:
// its file's when that is a picture inside `docFolder` (never read through a
// symbolic link), else its stored preview; empty when neither is a picture.
QByteArray projectPictureBytes(db::Connection& project, int docId, const QString& docFolder);
// The picture of a picked document's bytes: JPEG, PNG, BMP, GIF, or a
// metafile drawn within the decoder's limits (never on the window's thread);
// null for anything else.
QImage decodePickedPicture(const QByteArray& bytes);
// The same handed to `done` on `context`'s thread: at once for a picture, once
// drawn on a worker for a metafile (not at all when `context` is gone first).
void decodePickedPictureLater(QObject* context, const QByteArray& bytes, std::function<void(const QImage&)> done);
// Writes the picture to a file the user names: JPG, PNG, BMP, GIF or ICO,
// and EMF or WMF when `source` (the file it was loaded from) is such a
// metafile, written as it is. The format it is held in is written byte for byte.
void savePictureAs(QWidget* owner, const EditorPicture& picture, const QByteArray& source = {});
// Re-captions a group made by makePictureGroup.
void localizePictureGroup(QGroupBox* group, const QString& title);
// Shows the picture, or `placeholder` when there is none. A metafile loaded
// from the record shows the placeholder until a worker has drawn it; the
// drawing then becomes the picture's image.
void showEditorPicture(QLabel* view, EditorPicture& picture, const QImage& placeholder);
// Asks for a picture file; a null image when none was chosen. A file that is
// no picture is reported and gives a null image.
QImage choosePictureFile(QWidget* owner);
// A picture group whose "Select from disk..." loads a picture file into `set`
// and whose "Delete" clears it and marks the editor changed through `changed`.
// With `picture`, the menu has the further commands; a picture from the
// project or the clipboard goes through `set` as well.
QGroupBox* makeFilePictureGroup(QWidget* owner, const QString& name, QLabel*& view,
                                const std::function<void(const QImage&)>& set, const std::function<void()>& changed,
                                const std::function<const EditorPicture&()>& picture = {});

} // namespace kl
