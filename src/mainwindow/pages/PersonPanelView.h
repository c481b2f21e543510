#pragma once

#include <vector>

#include <QHash>
#include <QWidget>

class QFormLayout;
class QLabel;

namespace kl {

struct PersPanel;

// One layout of the person panel (the list's `dxLayoutControl1` or the
// card's `dxLayoutControl3`): rows of birth, family line, age, death, burial,
// length of life, occupation, phone, e-mail and residence. Labels bear the
// names LBL_1_1 … (the card's end in "C"); a label's Tag (property "Tag")
// holds the record it opens; an item's Tag the PERS_EVEN_ID of its event.
class PersonPanelView : public QWidget {
    Q_OBJECT
public:
    // `layoutName` "dxLayoutControl1" or "dxLayoutControl3"; `suffix` "" or "C".
    PersonPanelView(const QString& layoutName, const QString& suffix, QWidget* parent = nullptr);

    void apply(const PersPanel& panel);
    // The state without a person: every label empty, visibility kept.
    void clearLabels();
    void localize();

    QLabel* label(const QString& name) const { return labels_.value(name); }
    QWidget* item(int n) const { return items_.value(n); }
    QLabel* caption(int n) const { return captions_.value(n); }

Q_SIGNALS:
    // A place, family line or event label was clicked: its name and Tag.
    void labelActivated(const QString& name, int tag);

private:
    QWidget* addRow(int item, int secondItem, const char* first, const char* second);
    QString layoutName_, suffix_;
    QFormLayout* form_ = nullptr;
    QHash<QString, QLabel*> labels_; // by base name (LBL_1_1)
    QHash<int, QWidget*> items_;     // row items by number
    QHash<int, QLabel*> captions_;
    QWidget* separator_ = nullptr;
    // Every row in its order (label or none, field) and whether it is shown:
    // hidden rows are taken out of the form, since Qt 6.4's QFormLayout
    // overruns its row table in heightForWidth when rows are invisible.
    struct FormRow {
        QWidget* label;
        QWidget* field;
        bool shown;
    };
    std::vector<FormRow> rows_;
    void setRowShown(QWidget* field, bool shown);
    void relayoutRows();
};

} // namespace kl
