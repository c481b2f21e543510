#pragma once

#include "sync/SyncHandler.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QSet>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QTreeWidget;

namespace kl::sync {

// The clients waiting for the user's answer, in a box beside the window
// (not modal): each by its number, name and address, so that the user finds
// the own phone among whatever else asks; the question and its Yes and No
// are about the client the user chose, "Refuse all others" about every other
// one.
//
// However fast clients come, the rows stay readable: while the user has
// chosen a row or holds the pointer over the list, no row is added, removed
// or changed (the clients come since are counted on the refresh button), and
// otherwise the rows follow the clients at most once per kRefreshMs. The
// rows the user has before them are held (see held): the server keeps their
// clients as shown, so that an answer goes to the client of the row seen.
// The find field narrows the list to the clients whose number, name or
// address holds its text (the rows found are held too), so that the user's
// phone is found by its address among strangers that copy its name.
class SyncQuestionsBox : public QDialog {
    Q_OBJECT
public:
    // The shortest time between two changes of the rows that the user did
    // not make.
    static constexpr int kRefreshMs = 1000;

    explicit SyncQuestionsBox(QWidget* parent);

    // The clients waiting now (oldest first); the rows follow as above.
    void setQuestions(const std::vector<ClientQuestion>& waiting);
    // The question the user chose (0: none).
    int chosen() const;
    // Whether the rows stay as they are now.
    bool frozen() const;
    // How many times the rows were made anew.
    int refreshes() const { return refreshes_; }
    void localize();

    QTreeWidget* lvClients;
    QLineEdit* edFind;
    QPushButton* bnRefresh;
    QPushButton* bnAllow;
    QPushButton* bnRefuse;
    QPushButton* bnRefuseOthers;

Q_SIGNALS:
    void answered(int question, bool yes);
    void refuseOthers(int keep);
    // The questions whose rows the user has before them now (none while the
    // rows may change): their clients must stay as the rows show them.
    void held(const QSet<int>& questions);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Makes the rows anew from the clients waiting, under the find text,
    // keeping the chosen client chosen.
    void refresh();
    // A refresh now, or when kRefreshMs has passed since the last one.
    void refreshSoon();
    // After the user's own answer: the rows at once.
    void afterAnswer();
    void onCurrentChanged();
    void updateButtons();
    void updateHeld();

    QLabel* lblText_;
    QTimer* refreshTimer_;
    QElapsedTimer lastRefresh_;
    std::vector<ClientQuestion> waiting_;
    QSet<int> shown_;
    QSet<int> held_;
    bool filling_ = false;   // the rows are being made (no choice of the user's)
    bool userChose_ = false; // the current row is the user's choice
    bool pointerOver_ = false;
    int refreshes_ = 0;
};

} // namespace kl::sync
