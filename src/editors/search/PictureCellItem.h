#pragma once

#include "platform/ui/RepositoryItem.h"

#include <QCache>

namespace kl {

// A picture kept in a list's cell (an emblem, a photo, a shoulder strap): the
// cell shows a thumbnail; its editor is the picture menu of the editors'
// picture box: "Select from disk...", "Select from project..." and "Delete".
// The picture chosen is stored as the reference editors store theirs (JPEG,
// at most 400 pixels wide) and written at once.
class PictureCellItem : public ui::RepositoryItem {
    Q_OBJECT
public:
    explicit PictureCellItem(QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent) override;
    void setEditorValue(QWidget* editor, const QVariant& value) const override;
    QVariant editorValue(const QWidget* editor) const override;
    QString displayText(const QVariant& value) const override;
    QIcon displayIcon(const QVariant& value) const override;

    // The editor's commands, callable without the menu (tests).
    void loadFromDisk(QWidget* editor);
    void pickFromProject(QWidget* editor);
    void remove(QWidget* editor);

private:
    void put(QWidget* editor, const QVariant& value);
    // A chosen picture, stored as the reference editors store theirs.
    void putImage(QWidget* editor, const QImage& image);
    mutable QCache<size_t, QIcon> icons_;
};

} // namespace kl
