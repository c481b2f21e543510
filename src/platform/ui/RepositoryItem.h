#pragma once

#include <QIcon>
#include <QObject>
#include <QString>
#include <QVariant>

class QPainter;
class QStyleOptionViewItem;
class QStyledItemDelegate;
class QWidget;

namespace kl::ui {

// A shared editor kind for grid cells and dialog fields: how a stored value is
// shown (text, icon, custom painting) and which editor changes it. Grids take
// a delegate from createDelegate(); dialogs call createEditor() directly.
// Several views may share one item; a change of the item's entries or texts
// emits changed() so that they repaint.
class RepositoryItem : public QObject {
    Q_OBJECT
public:
    explicit RepositoryItem(QObject* parent = nullptr);
    ~RepositoryItem() override;

    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool on);
    // Every change in the editor is written to the model at once.
    bool immediatePost() const { return immediatePost_; }
    void setImmediatePost(bool on) { immediatePost_ = on; }

    // A new editor for one value, owned by `parent`.
    virtual QWidget* createEditor(QWidget* parent) = 0;
    virtual void setEditorValue(QWidget* editor, const QVariant& value) const = 0;
    virtual QVariant editorValue(const QWidget* editor) const = 0;

    // What a cell shows for a stored value.
    virtual QString displayText(const QVariant& value) const;
    virtual QIcon displayIcon(const QVariant& value) const;
    // What a saved list holds for a stored value: the word an icon or a check
    // mark stands for, a looked-up name; invalid to take the list's own cell.
    virtual QVariant exportValue(const QVariant& value) const { return {}; }
    virtual bool iconOnRight() const { return false; }
    // Adjusts a cell's look (font, colours) before it is painted.
    virtual void styleCell(QStyleOptionViewItem& option, const QVariant& value) const;
    // Items that draw their cells themselves (check box, track bar) return true.
    virtual bool paintsCell() const { return false; }
    virtual void paintCell(QPainter* painter, const QStyleOptionViewItem& option, const QVariant& value) const;
    // A click on a cell without an open editor; true when the item acted on it.
    virtual bool cellClicked(const QVariant& value);
    // Read-only items open an editor in a grid only when it still offers
    // something (buttons, text to copy).
    virtual bool editorWhenReadOnly() const { return false; }

    // A delegate that shows and edits cells through this item.
    QStyledItemDelegate* createDelegate(QObject* parent = nullptr);

Q_SIGNALS:
    // The value in `editor` changed (each key or pick).
    void editValueChanged(QWidget* editor);
    // Button `buttonIndex` of `editor` was pressed (button items).
    void buttonClicked(QWidget* editor, int buttonIndex);
    // Entries, texts or the read-only state changed.
    void changed();

private:
    bool readOnly_ = false;
    bool immediatePost_ = false;
};

// Compares stored values loosely, as a grid does: integers whatever their
// type and integral text ("1" equals 1), otherwise by text; null equals only null.
bool sameValue(const QVariant& a, const QVariant& b);
// Any non-zero number, "true" or "True" reads as true.
bool toBool(const QVariant& value);

} // namespace kl::ui
