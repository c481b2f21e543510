#pragma once

#include "common/dates/TcxDateEditM.h"

#include <QObject>

#include <optional>

namespace kl {

// The protocol every editor follows with a date field: load the record from
// its DATES row, take typing as the new text, open the date dialog from the
// button, and (at save time) hand the field to SaveDateEdit. The options carry
// the differences between the windows.
class DateField : public QObject {
    Q_OBJECT
public:
    struct Options {
        // The date dialog's Period button is disabled.
        bool noPeriod = false;
        // The dialog's page for a date without text: 1 single, 2 range, 3 period.
        int defaultKind = 1;
        // Show the record's composed text instead of its stored DATE_STR
        // (on load and after the dialog).
        bool showComposedText = false;
        // Clearing the text resets the record to an empty date; windows that
        // only keep the typed text switch it off.
        bool resetOnClear = true;
        TcxDateEditM::AutoSeparators separators = TcxDateEditM::AutoSeparators::FromSettings;
    };

    DateField(TcxDateEditM* edit, Options options, QObject* parent = nullptr);
    DateField(TcxDateEditM* edit, QObject* parent = nullptr);

    TcxDateEditM* edit() const { return edit_; }
    const Options& options() const { return options_; }

    // Shows the date of a DATES row (DATE_ID and STYLE_ID to DATE_STR filled),
    // or no date at all; neither counts as typing.
    void load(const std::optional<TDateStruct>& row);
    // The button: runs the date dialog and shows its result.
    void openDialog();

    // Whether the field's date is only its text (no day, month or year read
    // from it): such a date neither sorts nor gives ages, and the field
    // shows it in italics with a hint that says so.
    bool keptAsText() const { return keptAsText_; }

Q_SIGNALS:
    // The user changed the date (typing or the dialog).
    void modified();

private:
    void onTyped(const QString& text);
    QString shownText() const;
    void markKeptAsText(const TDateStruct& date);

    TcxDateEditM* edit_;
    Options options_;
    bool keptAsText_ = false;
};

} // namespace kl
