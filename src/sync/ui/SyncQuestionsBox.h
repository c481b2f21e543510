#pragma once

#include "sync/SyncHandler.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace kl::sync {

// The clients waiting for the user's answer, in a box beside the window
// (not modal): each by its number, name and address, so that the user finds
// the own phone among whatever else asks; the question and its Yes and No
// are about the chosen one, "Refuse all others" about every other one.
class SyncQuestionsBox : public QDialog {
    Q_OBJECT
public:
    explicit SyncQuestionsBox(QWidget* parent);

    // Shows this list, keeping the chosen client chosen while it is listed.
    void setQuestions(const std::vector<ClientQuestion>& waiting);
    // The question chosen now (0: none).
    int chosen() const;
    void localize();

    QTreeWidget* lvClients;
    QPushButton* bnAllow;
    QPushButton* bnRefuse;
    QPushButton* bnRefuseOthers;

Q_SIGNALS:
    void answered(int question, bool yes);
    void refuseOthers(int keep);

private:
    void updateButtons();
    QLabel* lblText_;
};

} // namespace kl::sync
