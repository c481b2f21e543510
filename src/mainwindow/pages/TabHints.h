#pragma once

#include <QObject>
#include <QPointer>

class QTabBar;
class QTimer;

namespace kl {

// Hints of tabs that show only their icon (the tab style "icon only"): moving
// the pointer onto such a tab shows its caption as a hint 16 pixels above the
// pointer, once, until the pointer leaves the tab row or `Timer1` (800 ms)
// ends the hint. Tabs that show their text get no hint.
class TabHints : public QObject {
    Q_OBJECT
public:
    explicit TabHints(QObject* parent = nullptr);

    // Watches a tab bar's pointer moves.
    void watch(QTabBar* bar);
    // Ends a shown hint and allows the next one.
    void Timer1Timer();

    int shownTab() const { return shownTab_; }
    bool hintAllowed() const { return allowed_; }
    int hintsShown() const { return shown_; }
    QTimer* Timer1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int shownTab_ = -1;
    bool allowed_ = true;
    int shown_ = 0;
};

} // namespace kl
