#pragma once

#include "common/dates/TDateStruct.h"

#include <QLineEdit>

#include <optional>

class QAction;

namespace kl {

// A date field: one line of text with one button at its right end, carrying
// one genealogical date by value. The owner keeps the text and DateRec in step
// (see DateField). It also serves unparented and unshown as a plain holder.
class TcxDateEditM : public QLineEdit {
    Q_OBJECT
public:
    // When digits typed into the field get the date separator added.
    enum class AutoSeparators { Never, FromSettings, Always };

    explicit TcxDateEditM(QWidget* parent = nullptr);
    ~TcxDateEditM() override;

    TDateStruct DateRec;

    QAction* buttonAction() const { return button_; }
    void setAutoSeparators(AutoSeparators mode) { autoSeparators_ = mode; }
    AutoSeparators autoSeparators() const { return autoSeparators_; }

Q_SIGNALS:
    // The user changed the text (an inserted separator included); never for
    // text set by code.
    void typed(const QString& text);
    void buttonClicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QAction* button_ = nullptr;
    AutoSeparators autoSeparators_ = AutoSeparators::Never;
};

// The text after typing `digit` at the end of `text` when the date format's
// separators are due (before the digit that follows a complete day and month,
// or year and month) and the text holds no separator the user typed; none
// when the key takes its ordinary course. Four digits alone stay a year.
std::optional<QString> autoSeparatedText(const QString& text, QChar digit, int dateFormat);

} // namespace kl
