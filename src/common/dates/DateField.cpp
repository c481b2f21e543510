#include "common/dates/DateField.h"

#include "common/dates/DateText.h"
#include "common/dates/TfmDate.h"

namespace kl {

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

void DateField::load(const std::optional<TDateStruct>& row)
{
    if (!row) {
        edit_->DateRec.DATE_ID = -1;
        edit_->DateRec.TypedText.clear();
        edit_->setText(QString());
        return;
    }
    edit_->DateRec = *row;
    edit_->DateRec.TypedText.clear();
    edit_->setText(shownText());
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
    Q_EMIT modified();
}

void DateField::openDialog()
{
    if (!EditDate(options_.noPeriod, options_.defaultKind, edit_->DateRec, edit_->window()))
        return;
    edit_->DateRec.TypedText.clear();
    edit_->setText(shownText());
    Q_EMIT modified();
}

} // namespace kl
