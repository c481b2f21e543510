/*
 * Ties a date edit to its DateRec. Loading a row and accepting the dialog both clear TypedText and
 * then show the record's text, while typing stores the raw text in TypedText and leaves its
 * parsing into the record for later. Each path ends in markKeptAsText, which reads the edit's
 * text, so that text must be set first.
 */
#include "common/dates/DateField.h"

#include "common/dates/DateParse.h"
#include "common/dates/DateText.h"
#include "common/dates/TfmDate.h"
#include "common/strings/UIStrings.h"

#include <QFont>

namespace kl {

// Without a parent given, the edit owns this object.
DateField::DateField(TcxDateEditM* edit, Options options, QObject* parent)
    : QObject(parent ? parent : edit)
    , edit_(edit)
    , options_(options)
{
    edit_->setAutoSeparators(options_.separators);
    connect(edit_, &TcxDateEditM::typed, this, &DateField::onTyped);
    connect(edit_, &TcxDateEditM::buttonClicked, this, &DateField::openDialog);
}

DateField::DateField(TcxDateEditM* edit, QObject* parent)
    : DateField(edit, Options{}, parent)
{
}

QString DateField::shownText() const
{
    return options_.showComposedText ? DateRecordToText(edit_->DateRec) : edit_->DateRec.DATE_STR;
}

void DateField::markKeptAsText(const TDateStruct& date)
{
    // Both 0 and -1 count as unknown: "spring 1900" parses to no numbers and turns italic, "abt
    // 1850" gives Y1 = 1850 and stays upright.
    const bool kept = !edit_->text().trimmed().isEmpty() && date.D1 <= 0 && date.M1 <= 0 && date.Y1 <= 0
                      && date.D2 <= 0 && date.M2 <= 0 && date.Y2 <= 0;
    if (kept == keptAsText_)
        return;
    keptAsText_ = kept;
    QFont font = edit_->font();
    font.setItalic(kept);
    edit_->setFont(font);
    edit_->setToolTip(kept ? GetUIString(LocRes::sDateKeptAsTextHint) : QString());
}

void DateField::load(const std::optional<TDateStruct>& row)
{
    if (!row) {
        edit_->DateRec.DATE_ID = -1;
        edit_->DateRec.TypedText.clear();
        edit_->setText(QString());
        markKeptAsText(edit_->DateRec);
        return;
    }
    edit_->DateRec = *row;
    edit_->DateRec.TypedText.clear();
    edit_->setText(shownText());
    markKeptAsText(edit_->DateRec);
}

void DateField::onTyped(const QString& text)
{
    TDateStruct& r = edit_->DateRec;
    r.TypedText = text;
    if (text.isEmpty() && options_.resetOnClear) {
        // An empty date that keeps its key, so that saving deletes the row.
        r.STYLE_ID = 0;
        r.TYPE_ID = 1;
        r.TYPE_D1 = 1;
        r.D1 = r.M1 = r.Y1 = -1;
        r.TYPE_D2 = r.D2 = r.M2 = r.Y2 = -1;
        r.DATE_STR.clear();
    }
    // Read as the save will read it, without changing the record.
    TDateStruct read;
    // ParseDateText overwrites the style, the numbers and DATE_STR, hence the scratch record.
    read.TypedText = text;
    ParseDateText(read);
    markKeptAsText(read);
    Q_EMIT modified();
}

void DateField::openDialog()
{
    if (!EditDate(options_.noPeriod, options_.defaultKind, edit_->DateRec, edit_->window()))
        return;
    // Typed text left here would be parsed again later, overwriting what the dialog set.
    edit_->DateRec.TypedText.clear();
    edit_->setText(shownText());
    markKeptAsText(edit_->DateRec);
    Q_EMIT modified();
}

} // namespace kl
