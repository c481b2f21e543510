#pragma once

#include "platform/ui/RepositoryItem.h"

namespace kl::ui {

// A whole number in a range (a year), edited with a spin box; an empty cell
// stays null until a number is chosen, and clearing the box makes it null again.
class SpinEditItem : public RepositoryItem {
    Q_OBJECT
public:
    SpinEditItem(int minimum, int maximum, QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent) override;
    void setEditorValue(QWidget* editor, const QVariant& value) const override;
    QVariant editorValue(const QWidget* editor) const override;
    QString displayText(const QVariant& value) const override;

private:
    int min_;
    int max_;
};

} // namespace kl::ui
