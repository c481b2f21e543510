#pragma once

#include "editors/panels/PicturePolicy.h"

#include <QByteArray>
#include <QImage>
#include <QVariant>

#include <functional>

class QGroupBox;
class QLabel;
class QWidget;

namespace kl {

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

// A picture group: a header button with the menu "Select from disk..." and
// "Delete", and the picture view. The menu runs `load` and `remove`.
QGroupBox* makePictureGroup(QWidget* owner, const QString& name, QLabel*& view, const std::function<void()>& load,
                            const std::function<void()>& remove);
// Re-captions a group made by makePictureGroup.
void localizePictureGroup(QGroupBox* group, const QString& title);
// Shows the picture, or `placeholder` when there is none.
void showEditorPicture(QLabel* view, const EditorPicture& picture, const QImage& placeholder);
// Asks for a picture file; a null image when none was chosen. A file that is
// no picture is reported and gives a null image.
QImage choosePictureFile(QWidget* owner);
// A picture group whose "Select from disk..." loads a picture file into `set`
// and whose "Delete" clears it and marks the editor changed through `changed`.
QGroupBox* makeFilePictureGroup(QWidget* owner, const QString& name, QLabel*& view,
                                const std::function<void(const QImage&)>& set, const std::function<void()>& changed);
// Adds "Cut", "Copy" and "Paste" to such a group's menu: cut and copy put
// `current()` on the clipboard (cut then clears it through `set({})` and
// `changed`), paste hands the clipboard's picture to `set`.
void addPictureClipboard(QGroupBox* group, const std::function<QImage()>& current, const std::function<void(const QImage&)>& set,
                         const std::function<void()>& changed);

} // namespace kl
