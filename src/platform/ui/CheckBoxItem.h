#pragma once

#include "platform/ui/RepositoryItem.h"

namespace kl::ui {

// A boolean shown as a check mark; any non-zero stored value counts as checked.
class CheckBoxItem : public RepositoryItem {
    Q_OBJECT
public:
    explicit CheckBoxItem(QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent) override;
    void setEditorValue(QWidget* editor, const QVariant& value) const override;
    QVariant editorValue(const QWidget* editor) const override;
    QString displayText(const QVariant& value) const override;
    QVariant exportValue(const QVariant& value) const override;
    bool paintsCell() const override { return true; }
    void paintCell(QPainter* painter, const QStyleOptionViewItem& option, const QVariant& value) const override;
};

} // namespace kl::ui
