#pragma once

#include "platform/ui/RepositoryItem.h"

#include <QList>

#include <functional>

namespace kl::ui {

// A text field with buttons at its right end that open a dialog or run a
// command; a press emits buttonClicked(editor, index). Usually read-only: the
// value is chosen through the buttons, never typed.
class ButtonItem : public RepositoryItem {
    Q_OBJECT
public:
    // A glyph made on first use (icons need a running GUI).
    using GlyphSource = std::function<QIcon()>;
    struct Button {
        QString hint;
        GlyphSource glyph; // none or a null icon: the plain "..." button
    };

    explicit ButtonItem(QObject* parent = nullptr);

    void addButton(const QString& hint, GlyphSource glyph = nullptr);
    const QList<Button>& buttons() const { return buttons_; }
    void setHint(int index, const QString& hint);
    void setGlyph(int index, GlyphSource glyph);
    // The glyph button `index` shows.
    QIcon glyph(int index) const;
    // No text cursor in the field (the value is never typed).
    void setHideCursor(bool on) { hideCursor_ = on; }
    bool hideCursor() const { return hideCursor_; }

    QWidget* createEditor(QWidget* parent) override;
    void setEditorValue(QWidget* editor, const QVariant& value) const override;
    QVariant editorValue(const QWidget* editor) const override;
    bool editorWhenReadOnly() const override { return true; }

private:
    QList<Button> buttons_;
    bool hideCursor_ = false;
};

} // namespace kl::ui
