#pragma once

#include <QDate>
#include <QDialog>

#include <functional>

class QCalendarWidget;
class QPushButton;
class QWidget;

namespace kl {

// A month calendar in which the user picks one day or, in span mode, a span:
// a click selects a day, Shift+click extends the span from the anchor, a
// double click closes with OK. Placement is kept under "SOFTWARE\KL\fmCalendar".
class TfmCalendar : public QDialog {
    Q_OBJECT
public:
    explicit TfmCalendar(QWidget* parent = nullptr);
    ~TfmCalendar() override;

    // Starts on `first` (and, in span mode, the span up to `second`).
    void setup(bool range, const QDate& first, const QDate& second);
    // Shows the months and days of the Julian calendar (the dates stay days in time).
    void setJulian(bool julian);
    // The selection, first day not after the last.
    QDate first() const;
    QDate last() const;
    bool isRange() const { return range_; }

    // A click on a day, with or without Shift.
    void clickDay(const QDate& date, bool extend);
    // Restores the stored placement (on first showing).
    void FormShow();

    QCalendarWidget* MonthCalendar = nullptr;
    QWidget* gbBottom = nullptr;
    QPushButton* bnOk = nullptr;
    QPushButton* bnCancel = nullptr;

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void highlight();

    bool range_ = false;
    bool shown_ = false;
    QDate anchor_;
    QDate end_;
};

// Shows the picker modally. True on OK or a double click: `first` gets the
// chosen day (span mode: the span's first day, `second` its last). On False
// neither is written. `julian` shows the Julian calendar's pages.
bool ShowCalendar(bool range, QDate& first, QDate& second, QWidget* parent = nullptr, bool julian = false);

// Replaces the modal picker while set (tests of windows that open it).
void setShowCalendarHook(std::function<bool(bool range, QDate& first, QDate& second)> hook);

} // namespace kl
