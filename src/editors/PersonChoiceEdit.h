#pragma once

#include "database/persons/PersonNameIndex.h"

#include <QLineEdit>

#include <functional>
#include <vector>

class QCompleter;
class QStandardItemModel;

namespace kl {

// A field for choosing one person by typing: after each edit it offers the
// persons whose display name starts with the text (at most 50, from the
// project's name index), and taking an offer makes that person the field's
// value. Editing the text afterwards clears the value again.
class PersonChoiceEdit : public QLineEdit {
    Q_OBJECT
public:
    using Source = std::function<std::vector<PersonNameEntry>(const QString& prefix)>;

    explicit PersonChoiceEdit(QWidget* parent = nullptr);
    ~PersonChoiceEdit() override;

    // Where offers come from; by default the open project's name index.
    void setSource(Source source) { source_ = std::move(source); }

    // The chosen person's PERS_ID, -1 when none.
    int personId() const { return persId_; }
    // Shows a person as the value (no offers, no signal).
    void setPerson(int persId, const QString& displayName);
    void clearPerson();

    // Fills the offers for the current text (typing does this itself).
    void refreshSuggestions();
    int suggestionCount() const;
    QString suggestionText(int row) const;
    // Takes an offer as a click on it does.
    void choose(int row);
    QCompleter* personCompleter() const { return completer_; }

Q_SIGNALS:
    void personChosen(int persId);

private:
    void onEdited(const QString& text);

    Source source_;
    QCompleter* completer_ = nullptr;
    QStandardItemModel* model_ = nullptr;
    int persId_ = -1;
};

} // namespace kl
