#pragma once

#include <QList>
#include <QPointer>

class QTabBar;

namespace kl {

// The record pages' tab bars, which follow the tab style ("TabStyle"): a
// page registers each bar once (a destroyed bar drops out by itself).
class TabBarStyles {
public:
    // Registers the bar and shows it in `style` at once.
    void add(QTabBar* bar, int style);
    // Shows every registered bar in `style`.
    void apply(int style);
    QList<QTabBar*> bars() const;

private:
    QList<QPointer<QTabBar>> bars_;
};

} // namespace kl
