/*
 * Keeps a place field's text, its PlaceData value and the suggestion popup in step. A keystroke
 * marks the value as typed text and restarts a timer; when that runs out, lookup asks the provider
 * and setSuggestions fills the popup. A picked entry goes through chooseSuggestion, while
 * resolveText settles text that was typed without picking.
 */
#include "common/places/TcxPlaceEditM.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QStandardItemModel>
#include <QTimer>

namespace kl {

TcxPlaceEditM::TcxPlaceEditM(QWidget* parent)
    : QLineEdit(parent)
    , timer_(new QTimer(this))
    , completer_(new QCompleter(this))
    , model_(new QStandardItemModel(this))
{
    timer_->setSingleShot(true);
    timer_->setInterval(kLookupDelayMs);
    completer_->setModel(model_);
    // The provider has already done the matching; filtering by prefix would hide answers whose
    // full name starts differently from the typed text.
    completer_->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    completer_->setWidget(this);
    // textEdited fires for user input only, not for setText, so setStoredPlace and
    // chooseSuggestion can set the text without ending up here.
    connect(this, &QLineEdit::textEdited, this, &TcxPlaceEditM::onEdited);
    connect(timer_, &QTimer::timeout, this, &TcxPlaceEditM::lookup);
    connect(completer_, qOverload<const QModelIndex&>(&QCompleter::activated), this,
            [this](const QModelIndex& index) { chooseSuggestion(index.row()); });
}

TcxPlaceEditM::~TcxPlaceEditM() = default;

void TcxPlaceEditM::setStoredPlace(int placeId, const QString& name)
{
    PlaceData.Clear();
    PlaceData.Id = placeId;
    PlaceData.FullName = name;
    PlaceData.Modified = false;
    setText(name);
}

void TcxPlaceEditM::setLookup(PlaceLookupProvider* provider, int minLetters)
{
    provider_ = provider;
    minLetters_ = minLetters;
}

void TcxPlaceEditM::onEdited(const QString& text)
{
    Q_UNUSED(text);
    PlaceData.Modified = true;
    // A typed text is no suggestion any more.
    PlaceData.FromList = false;
    PlaceData.Components.clear();
    PlaceData.FullName = text;
    QMetaObject::invokeMethod(this, &TcxPlaceEditM::placeTextChanged, Qt::QueuedConnection);
    // Starting a running timer restarts it, so a lookup waits for a pause in typing.
    if (provider_)
        timer_->start();
}

void TcxPlaceEditM::lookup()
{
    if (!provider_)
        return;
    // A text too short to look up empties the list instead of keeping old answers.
    if (text().trimmed().size() <= minLetters_) {
        // With the default minimum of 4, "Oslo" ends here and "Paris" is looked up.
        setSuggestions({});
        return;
    }
    setSuggestions(provider_->suggest(text()));
}

void TcxPlaceEditM::setSuggestions(std::vector<TPlaceData> suggestions)
{
    suggestions_ = std::move(suggestions);
    model_->clear();
    // Rows are added in the order of suggestions_, which lets the popup's row number serve as the
    // index for chooseSuggestion.
    for (const TPlaceData& s : suggestions_)
        model_->appendRow(new QStandardItem(s.FullName));
    if (!suggestions_.empty() && isVisible())
        completer_->complete();
}

void TcxPlaceEditM::resolveText()
{
    // Only a typed text: a stored place or a suggestion already taken stays.
    if (!PlaceData.Modified || PlaceData.FromList)
        return;
    const QString typed = text();
    for (const TPlaceData& s : suggestions_) {
        if (s.FullName.compare(typed, Qt::CaseInsensitive) == 0) {
            PlaceData.setFromSuggestion(s);
            PlaceData.Modified = true;
            return;
        }
    }
    // No suggestion matches: Id becomes -1 and the old type and coordinates go, while Modified
    // stays true.
    PlaceData.Clear();
    PlaceData.FullName = typed;
}

void TcxPlaceEditM::chooseSuggestion(int index)
{
    if (index < 0 || index >= static_cast<int>(suggestions_.size()))
        return;
    PlaceData.setFromSuggestion(suggestions_[static_cast<size_t>(index)]);
    PlaceData.Modified = true;
    setText(PlaceData.FullName);
    if (completer_->popup())
        completer_->popup()->hide();
    // Queued, so receivers run only after control is back in the event loop, with value, text and
    // popup already settled.
    QMetaObject::invokeMethod(this, &TcxPlaceEditM::suggestionChosen, Qt::QueuedConnection);
}

} // namespace kl
