#pragma once

#include "platform/ui/RepositoryItem.h"

namespace kl::ui {

// A long text or binary value: the cell shows the text's first line (binary
// data as "(BLOB)"), the editor the whole text in a scrolling box.
class BlobItem : public RepositoryItem {
    Q_OBJECT
public:
    explicit BlobItem(QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent) override;
    void setEditorValue(QWidget* editor, const QVariant& value) const override;
    QVariant editorValue(const QWidget* editor) const override;
    QString displayText(const QVariant& value) const override;
    bool editorWhenReadOnly() const override { return true; }
};

} // namespace kl::ui
