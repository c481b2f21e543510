/*
 * Lets the user pick one day or a span of days in a month view and hands the result back through
 * references. ShowCalendar builds the dialog, sets the calendar system, loads the dates with setup
 * and runs it modally. Clicks go through clickDay, which moves anchor_ and end_; first() and
 * last() put those two in order when the result is read. highlight() paints the span from the same
 * fields, so it runs again after a change of selection, page or calendar system.
 */
#include "common/dates/TfmCalendar.h"

#include "common/strings/UIStrings.h"
#include "platform/settings/Registry.h"

#include <QApplication>
#include <QCalendar>
#include <QCalendarWidget>
#include <QPushButton>
#include <QTextCharFormat>
#include <QVBoxLayout>

namespace kl {

namespace {

const QString kPlacementKey = QStringLiteral("SOFTWARE\\KL\\fmCalendar");

std::function<bool(bool, QDate&, QDate&)>& showCalendarHook()
{
    static std::function<bool(bool, QDate&, QDate&)> hook;
    return hook;
}

} // namespace

TfmCalendar::TfmCalendar(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmCalendar"));
    setWindowTitle(GetUIString(sCalendar));
    setFont(QFont(QStringLiteral("Tahoma"), font().pointSize()));
    resize(245, 242);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    MonthCalendar = new QCalendarWidget(this);
    MonthCalendar->setObjectName(QStringLiteral("MonthCalendar"));
    MonthCalendar->setVerticalHeaderFormat(QCalendarWidget::ISOWeekNumbers);
    MonthCalendar->setDateRange(QDate(1, 1, 1), QDate(9999, 12, 31));
    root->addWidget(MonthCalendar, 1);

    gbBottom = new QWidget(this);
    gbBottom->setObjectName(QStringLiteral("gbBottom"));
    gbBottom->setFixedHeight(50);
    bnOk = new QPushButton(QStringLiteral("&Ok"), gbBottom);
    bnOk->setObjectName(QStringLiteral("bnOk"));
    bnOk->setDefault(true);
    bnCancel = new QPushButton(GetUIString(sCancel), gbBottom);
    bnCancel->setObjectName(QStringLiteral("bnCancel"));
    root->addWidget(gbBottom);

    connect(bnOk, &QPushButton::clicked, this, &TfmCalendar::accept);
    connect(bnCancel, &QPushButton::clicked, this, &TfmCalendar::reject);
    connect(MonthCalendar, &QCalendarWidget::clicked, this, [this](QDate date) {
        clickDay(date, QApplication::keyboardModifiers().testFlag(Qt::ShiftModifier));
    });
    connect(MonthCalendar, &QCalendarWidget::activated, this, [this](QDate date) {
        // A Shift+click has already moved end_ to this day, so an equal date must not go through
        // clickDay, which would collapse the span to one day. Enter on another day still selects
        // it first.
        if (date != end_)
            clickDay(date, false);
        accept();
    });
    // highlight() marks only the dates around the shown page, so turning the page has to mark
    // again.
    connect(MonthCalendar, &QCalendarWidget::currentPageChanged, this, [this] { highlight(); });
}

TfmCalendar::~TfmCalendar() = default;

void TfmCalendar::setup(bool range, const QDate& first, const QDate& second)
{
    range_ = range;
    anchor_ = first;
    end_ = range ? second : first;
    // The span fields are set before this call because a page change here already runs
    // highlight().
    MonthCalendar->setSelectedDate(first);
    highlight();
}

void TfmCalendar::setJulian(bool julian)
{
    MonthCalendar->setCalendar(QCalendar(julian ? QCalendar::System::Julian : QCalendar::System::Gregorian));
    highlight();
}

QDate TfmCalendar::first() const
{
    return anchor_ <= end_ ? anchor_ : end_;
}

QDate TfmCalendar::last() const
{
    return anchor_ <= end_ ? end_ : anchor_;
}

void TfmCalendar::clickDay(const QDate& date, bool extend)
{
    if (!date.isValid())
        return;
    // Only end_ moves, so it may lie before anchor_: anchor 10, Shift+click on 5 gives 5 to 10,
    // and a further Shift+click on 20 gives 10 to 20.
    if (range_ && extend) {
        end_ = date;
    } else {
        anchor_ = date;
        end_ = date;
    }
    MonthCalendar->setSelectedDate(date);
    highlight();
}

void TfmCalendar::highlight()
{
    // Only the shown month's days are marked: a span may be as long as the calendar.
    MonthCalendar->setDateTextFormat(QDate(), QTextCharFormat());
    if (!range_ || !anchor_.isValid())
        return;
    const QDate pageStart(MonthCalendar->yearShown(), MonthCalendar->monthShown(), 1);
    QDate from = pageStart.addDays(-7);
    // The page start is a Gregorian date. A Julian page begins 13 days later in the present
    // century, so its 31st day is 43 days on, still inside the 45.
    const QDate to = pageStart.addDays(45);
    if (from < first())
        from = first();
    QTextCharFormat marked;
    marked.setBackground(MonthCalendar->palette().highlight());
    marked.setForeground(MonthCalendar->palette().highlightedText());
    for (QDate d = from; d.isValid() && d <= to && d <= last(); d = d.addDays(1))
        MonthCalendar->setDateTextFormat(d, marked);
}

void TfmCalendar::FormShow()
{
    Registry::restorePlacement(this, kPlacementKey);
}

void TfmCalendar::showEvent(QShowEvent* event)
{
    // The placement is restored once only, so hiding and showing the window again keeps where the
    // user moved it.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
    QDialog::showEvent(event);
}

void TfmCalendar::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    const int h = gbBottom->width() / 2;
    const int top = (gbBottom->height() - bnOk->height()) / 2;
    bnOk->move(h - bnOk->width() - 11, top);
    bnCancel->move(h + 11, top);
}

// OK, Cancel and closing the window all end here, so the placement is saved whatever the result.
void TfmCalendar::done(int result)
{
    Registry::savePlacement(this, kPlacementKey);
    QDialog::done(result);
}

bool ShowCalendar(bool range, QDate& first, QDate& second, QWidget* parent, bool julian)
{
    if (showCalendarHook())
        return showCalendarHook()(range, first, second);
    TfmCalendar window(parent);
    window.setJulian(julian);
    window.setup(range, first, second);
    if (window.exec() != QDialog::Accepted)
        return false;
    first = window.first();
    // A single-day pick leaves `second` as the caller passed it.
    if (range)
        second = window.last();
    return true;
}

void setShowCalendarHook(std::function<bool(bool, QDate&, QDate&)> hook)
{
    showCalendarHook() = std::move(hook);
}

} // namespace kl
