#pragma once

#include "platform/ui/RepositoryItem.h"

#include <QList>

namespace kl::ui {

class ImageList;

// Maps a stored value (a code or a number) to a text and an icon of an image
// list; the editor is a drop-down of the entries.
class ImageComboItem : public RepositoryItem {
    Q_OBJECT
public:
    struct Entry {
        QVariant value;
        QString description;
        int imageIndex = -1;
    };

    explicit ImageComboItem(QObject* parent = nullptr);

    void setImages(const ImageList* images) { images_ = images; }
    const ImageList* images() const { return images_; }

    void clear();
    void addItem(const QVariant& value, const QString& description, int imageIndex = -1);
    const QList<Entry>& items() const { return items_; }
    int count() const { return static_cast<int>(items_.size()); }
    // The entry of a value, or -1.
    int indexOfValue(const QVariant& value) const;
    // Changes the text of entry `index` (re-captioning); ignored outside the list.
    void setDescription(int index, const QString& description);

    // Texts shown beside the icons (off: icons only).
    bool showDescriptions() const { return showDescriptions_; }
    void setShowDescriptions(bool on) { showDescriptions_ = on; }
    void setImageAlignRight(bool on) { imageRight_ = on; }
    bool imageAlignRight() const { return imageRight_; }
    // A value that matches no entry shows an error icon.
    void setShowErrorIcon(bool on) { showErrorIcon_ = on; }
    bool showErrorIcon() const { return showErrorIcon_; }
    // The list drops down as soon as the editor opens.
    void setImmediateDropDown(bool on) { immediateDropDown_ = on; }
    bool immediateDropDown() const { return immediateDropDown_; }

    QWidget* createEditor(QWidget* parent) override;
    void setEditorValue(QWidget* editor, const QVariant& value) const override;
    QVariant editorValue(const QWidget* editor) const override;
    QString displayText(const QVariant& value) const override;
    // The entry's description, also where the cell shows only its icon.
    QVariant exportValue(const QVariant& value) const override;
    QIcon displayIcon(const QVariant& value) const override;
    bool iconOnRight() const override { return imageRight_; }

private:
    QIcon entryIcon(int index) const;

    const ImageList* images_ = nullptr;
    QList<Entry> items_;
    bool showDescriptions_ = true;
    bool imageRight_ = false;
    bool showErrorIcon_ = false;
    bool immediateDropDown_ = false;
};

} // namespace kl::ui
