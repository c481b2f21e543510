#pragma once

#include "platform/ui/RepositoryItem.h"

namespace kl::ui {

// A one-line text; when read-only the editor still lets the user select and copy.
class TextItem : public RepositoryItem {
    Q_OBJECT
public:
    explicit TextItem(QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent) override;
    void setEditorValue(QWidget* editor, const QVariant& value) const override;
    QVariant editorValue(const QWidget* editor) const override;
    bool editorWhenReadOnly() const override { return true; }
};

} // namespace kl::ui
