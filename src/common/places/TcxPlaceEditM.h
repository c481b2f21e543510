#pragma once

#include "common/places/PlaceData.h"

#include <QLineEdit>

#include <vector>

class QCompleter;
class QStandardItemModel;
class QTimer;

namespace kl {

// Where a place field looks typed names up (the geocoder, when the settings
// allow it). The answer is the list of suggestions.
class PlaceLookupProvider {
public:
    virtual ~PlaceLookupProvider() = default;
    virtual std::vector<TPlaceData> suggest(const QString& text) = 0;
};

// The place edit control: an editable field with a suggestion popup whose
// entries carry a TPlaceData. It holds the field's place value (PlaceData).
// Typing marks the value modified and, 500 ms after the last keystroke, asks
// the lookup provider (when one is set and the text is longer than the
// minimum) and offers its answers.
class TcxPlaceEditM : public QLineEdit {
    Q_OBJECT
public:
    explicit TcxPlaceEditM(QWidget* parent = nullptr);
    ~TcxPlaceEditM() override;

    TPlaceDataObj PlaceData;

    // Shows a stored place without counting as a change.
    void setStoredPlace(int placeId, const QString& name);
    // The lookup of typed names; nullptr switches it off. Texts of
    // `minLetters` letters or fewer are not looked up.
    void setLookup(PlaceLookupProvider* provider, int minLetters);
    // Offers suggestions in the popup (replacing earlier ones).
    void setSuggestions(std::vector<TPlaceData> suggestions);
    const std::vector<TPlaceData>& suggestions() const { return suggestions_; }
    // Takes a suggestion as the value (as a click on the popup entry does).
    void chooseSuggestion(int index);
    // Leaving the field: a typed text equal to a suggestion's (letter case
    // ignored) takes that suggestion; any other typed text stays plain text.
    void resolveText();
    // The typing pause before a lookup, in milliseconds.
    static constexpr int kLookupDelayMs = 500;

Q_SIGNALS:
    // Queued: the user changed the text.
    void placeTextChanged();
    // Queued: the user took a suggestion.
    void suggestionChosen();

private:
    void onEdited(const QString& text);
    void lookup();

    QTimer* timer_ = nullptr;
    QCompleter* completer_ = nullptr;
    QStandardItemModel* model_ = nullptr;
    PlaceLookupProvider* provider_ = nullptr;
    int minLetters_ = 4;
    std::vector<TPlaceData> suggestions_;
};

} // namespace kl
