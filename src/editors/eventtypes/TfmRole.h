#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class QSpinBox;

namespace kl {

// One role of an event type: the names for men and women and how many
// participants one event may have in it. OK needs at least one name.
class TfmRole : public QDialog {
    Q_OBJECT
public:
    explicit TfmRole(QWidget* parent = nullptr);
    void Localize();
    void accept() override;

    QLineEdit* edRoleNameMen = nullptr;
    QLineEdit* edRoleNameMiss = nullptr;
    QSpinBox* edRoleCount = nullptr;
    QPushButton* bnOk = nullptr;
    QPushButton* bnCancel = nullptr;
};

} // namespace kl
