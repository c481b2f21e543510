/*
 * Shows a tab's hidden caption as a tooltip when the pointer moves onto it. Events of the watched
 * bars pass through eventFilter, which shows the hint and blocks further ones until the timer runs
 * out. All watched bars share one shown tab and one timer.
 */
#include "mainwindow/pages/TabHints.h"

#include "platform/ui/TabStyle.h"

#include <QMouseEvent>
#include <QTabBar>
#include <QTimer>
#include <QToolTip>

namespace kl {

TabHints::TabHints(QObject* parent)
    : QObject(parent), Timer1(new QTimer(this))
{
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(800);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
}

void TabHints::watch(QTabBar* bar)
{
    if (!bar)
        return;
    // Without tracking, Qt reports moves only while a mouse button is held.
    bar->setMouseTracking(true);
    bar->installEventFilter(this);
}

void TabHints::Timer1Timer()
{
    QToolTip::hideText();
    Timer1->stop();
    allowed_ = true;
}

bool TabHints::eventFilter(QObject* watched, QEvent* event)
{
    auto* bar = qobject_cast<QTabBar*>(watched);
    if (!bar)
        return false;
    if (event->type() == QEvent::Leave) {
        shownTab_ = -1;
        return false;
    }
    if (event->type() != QEvent::MouseMove)
        return false;
    const auto* move = static_cast<QMouseEvent*>(event);
    const int tab = bar->tabAt(move->position().toPoint());
    if (tab < 0) {
        shownTab_ = -1;
        return false;
    }
    // If tab 2's hint came up 300 ms ago, moving to tab 3 shows nothing; the first move after the
    // 800 ms does.
    if (tab == shownTab_ || !allowed_)
        return false;
    // Only a tab whose caption is hidden behind its icon gets the hint.
    if (!bar->tabText(tab).isEmpty())
        return false;
    const QString caption = ui::styledTabCaption(bar, tab);
    if (caption.isEmpty())
        return false;
    allowed_ = false;
    shownTab_ = tab;
    ++shown_;
    QToolTip::showText(move->globalPosition().toPoint() - QPoint(0, 16), caption, bar);
    Timer1->start();
    return false;
}

} // namespace kl
