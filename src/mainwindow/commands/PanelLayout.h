#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class QListWidget;
class QWidget;

namespace kl {

// The items of a record panel: the named widgets of its layout, in order.
struct PanelItem {
    QString name;
    bool visible = true;
};

QList<PanelItem> panelItems(const QWidget* panel);
// Puts the named items in the given order and shows or hides them; names the
// panel lacks are ignored, items not named keep their place after the others.
void applyPanelItems(QWidget* panel, const QList<PanelItem>& items);

// "ItemOrder" (the item names, comma separated) and "HiddenItems" under a
// Registry key such as "SOFTWARE\KL\fmMain\LayoutControl_PersV16".
void savePanelLayout(const QWidget* panel, const QString& keyPath);
// False when nothing is stored.
bool restorePanelLayout(QWidget* panel, const QString& keyPath);

// The layout key of a panel ("lcPers" -> "SOFTWARE\KL\fmMain\LayoutControl_PersV16").
QString panelLayoutKey(const QString& panelName);

// Lists a panel's items to show or hide (check boxes) and to reorder.
class TfmLayoutCustomize : public QDialog {
    Q_OBJECT
public:
    TfmLayoutCustomize(const QList<PanelItem>& items, QWidget* parent = nullptr);
    QList<PanelItem> items() const;
    // Moves the selected item one place up (-1) or down (+1).
    void move(int by);

    QListWidget* lbItems;
};

} // namespace kl
