#pragma once

#include <QDialog>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace kl {

// The album dialog: the name, description and icon of one album. It writes
// nothing itself: the caller sets the caption and the values, shows it, and
// on OK reads them and writes the ALBUM row.
class TfmAlbum : public QDialog {
    Q_OBJECT
public:
    explicit TfmAlbum(QWidget* parent = nullptr);

    // The icons offered, in order; each item's value is its il16 number.
    static constexpr int kIcons[8] = {6, 34, 83, 87, 174, 27, 62, 17};

    // Chooses the item whose value is `imageIndex`; none when no item has it.
    void setImageIndex(int imageIndex);
    // The chosen item's value, -1 when none is chosen.
    int imageIndex() const;

    // The OK checks: a name beyond blanks and a chosen icon; every failing
    // field is marked at once. False keeps the dialog open.
    bool validate();
    bool nameInError() const;
    bool iconInError() const;

    void done(int result) override;

    QLabel* lblName = nullptr;
    QLineEdit* edName = nullptr;
    QLabel* lblNotes = nullptr;
    QPlainTextEdit* edNotes = nullptr;
    QLabel* lblIcon = nullptr;
    QComboBox* cbIcon = nullptr;
    QPushButton* bnOk = nullptr;
    QPushButton* bnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QAction* nameError_ = nullptr;
    QLabel* iconError_ = nullptr;
    bool shown_ = false;
};

// The caller's sequence: the caption of `mode` (0 "New Album", 1 "Edit
// Album"); a new album starts with icon 34, an existing one with the values
// given. On OK the values come back and true is returned; the caller writes
// the row.
bool askAlbum(int mode, QString& name, QString& notes, int& imageIndex, QWidget* parent = nullptr);

} // namespace kl
