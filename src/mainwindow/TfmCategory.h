#pragma once

#include <QDialog>

#include <optional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QAction;

namespace kl {

// Asks for one name: a new favourites folder or a new event category. The
// caller sets the window caption, lblCatName and bnCancel, shows it and on OK
// reads edCatName's text as typed (blanks around it included).
class TfmCategory : public QDialog {
    Q_OBJECT
public:
    explicit TfmCategory(QWidget* parent = nullptr);

    QGroupBox* gbMain = nullptr;
    QLabel* lblCatName = nullptr;
    QLineEdit* edCatName = nullptr;
    QPushButton* bnOk = nullptr;
    QPushButton* bnCancel = nullptr;

    // The name is valid when it holds more than blanks; otherwise the field
    // shows its error icon with "Please enter a value" and false is returned.
    bool validateName();
    // True while the field shows its error icon.
    bool nameInError() const;

    void accept() override;
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QAction* errorIcon_ = nullptr;
    bool fShown = false;
};

// The caller's whole sequence: the dialog with this caption and label, shown
// modally; the typed name on OK, nothing on Cancel.
std::optional<QString> askCategoryName(const QString& caption, const QString& label, QWidget* parent = nullptr);

} // namespace kl
