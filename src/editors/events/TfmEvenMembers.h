#pragma once

#include <QDialog>

class QPushButton;
class QTableWidget;
class QToolButton;

namespace kl {

class TfmEvenPers;

// The other participants of one event editor: its list with the add menu of
// its roles and a remove button. It touches only its owner's participants,
// delete list and role menu, so a second event editor opened meanwhile keeps
// its own.
class TfmEvenMembers : public QDialog {
    Q_OBJECT
public:
    explicit TfmEvenMembers(TfmEvenPers& owner);
    void Localize();
    void refresh();
    // Asks, then removes the current participant (a stored one at the owner's save).
    void bnDelMemClick();

    QTableWidget* grdMem = nullptr;
    QToolButton* bnAddMem = nullptr;
    QToolButton* bnDelMem = nullptr;
    QPushButton* bnOk = nullptr;

private:
    TfmEvenPers& owner_;
};

} // namespace kl
