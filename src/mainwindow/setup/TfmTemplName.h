#pragma once

#include <QDialog>

#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace kl {

// The display-name template editor: the template's items (name part, prefix,
// suffix, text for an empty part) with a live preview of the built name and a
// sample, the three sex marks and what to do when the surname equals the birth
// surname. The caller fills it, shows it, and on OK reads it back.
class TfmTemplName : public QDialog {
    Q_OBJECT
public:
    struct Item {
        QString ITEM_NAME, PRFX, SPFX, EMPTY_VAL;
        int SORT_NO = 0;
    };
    struct Part {
        QString ITEM_CODE, ITEM_NAME, SAMPLE_NAME;
    };

    explicit TfmTemplName(QWidget* parent = nullptr);

    QLineEdit* edTemplName;
    QLineEdit* edSample;
    QCheckBox *cbSexM, *cbSexF, *cbSexN;
    QComboBox* cbShowModeLastName;
    QTableWidget* grdTemplItem;
    QPushButton *bnAdd, *bnDel, *bnUp, *bnDown, *bnOk, *bnCancel;

    // The items, in SORT_NO order, and the next position.
    std::vector<Item> dxTemplItem;
    std::vector<Part> dxPartsName;
    int nextSortNo = 1;

    void setItems(std::vector<Item> items);
    void bnAddClick();
    void bnDelClick();
    void bnUpClick();
    void bnDownClick();
    void BuildPreview();
    // Renumbers the items 1, 2, 3 ... in their order.
    void renumber();
    int currentItem() const;
    void setCurrentItem(int row);
    // Sets the part code of an item (as choosing it in the grid does).
    void setItemCode(int row, const QString& code);
    void setItemText(int row, int column, const QString& text); // 1 prefix, 2 suffix, 3 empty value

    void accept() override;

private:
    void refresh();
    void updateMode();
    bool refreshing_ = false;
};

} // namespace kl
