#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QAction;

namespace kl {

// The author of the open project: the SUBMITTER row with the lowest SUBM_ID,
// written by the exports as the GEDCOM submitter and the XML "author".
class TfmSubmitter : public QDialog {
    Q_OBJECT
public:
    explicit TfmSubmitter(QWidget* parent = nullptr);

    // Captions from the named strings; the main font.
    void LocalizeCaptions();
    // Fills the fields from the row; empty fields (masks shown) without one.
    void Load();
    // The name check: not blank after trimming; shows or clears the error icon.
    bool ValidateName();
    // Checks and saves in one transaction on the open project: inserts the row
    // (with CREATE_DATE) when there is none, else updates it (MODIFY_DATE).
    // On a database error rolls back, shows the error report and returns false.
    bool Save();
    // The text a masked field stores: its display text with "_" as a space.
    static QString maskedText(const QLineEdit* edit);
    bool nameErrorShown() const;

    QLineEdit *edName, *edAddress, *edCity, *edState, *edPost, *edCountry, *edPhone1, *edPhone2, *edPhone3, *edFax,
        *edEmail, *edWWW, *edLang;
    QPlainTextEdit* edNotes;
    QPushButton *bnOk, *bnCancel;

    void done(int result) override;

private:
    QAction* nameError_ = nullptr;
};

// Opens the dialog on the open project; true when the user confirmed and the row was saved.
bool ShowSubmitter(QWidget* parent = nullptr);

} // namespace kl
