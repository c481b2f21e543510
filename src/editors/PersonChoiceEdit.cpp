#include "editors/PersonChoiceEdit.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QSignalBlocker>
#include <QStandardItemModel>

namespace kl {

namespace {
constexpr int kRoleId = Qt::UserRole + 1;
}

PersonChoiceEdit::PersonChoiceEdit(QWidget* parent)
    : QLineEdit(parent)
    , source_([](const QString& prefix) { return PersonNameIndex::ofProject().find(prefix); })
{
    model_ = new QStandardItemModel(this);
    completer_ = new QCompleter(model_, this);
    // The offers are already the matches: the completer shows them as they are.
    completer_->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    completer_->setCaseSensitivity(Qt::CaseInsensitive);
    completer_->setMaxVisibleItems(12);
    setCompleter(completer_);
    connect(completer_, qOverload<const QModelIndex&>(&QCompleter::activated), this,
            [this](const QModelIndex& index) { choose(index.row()); });
    connect(this, &QLineEdit::textEdited, this, &PersonChoiceEdit::onEdited);
}

PersonChoiceEdit::~PersonChoiceEdit() = default;

void PersonChoiceEdit::setPerson(int persId, const QString& displayName)
{
    const QSignalBlocker block(this);
    persId_ = persId > 0 ? persId : -1;
    setText(displayName);
    model_->clear();
}

void PersonChoiceEdit::clearPerson()
{
    setPerson(-1, QString());
}

void PersonChoiceEdit::onEdited(const QString&)
{
    persId_ = -1;
    refreshSuggestions();
    if (model_->rowCount() > 0)
        completer_->complete();
}

void PersonChoiceEdit::refreshSuggestions()
{
    model_->clear();
    if (!source_)
        return;
    for (const PersonNameEntry& e : source_(text())) {
        // Names are plain text in the popup's list.
        auto* item = new QStandardItem(e.displayName);
        item->setData(e.persId, kRoleId);
        item->setEditable(false);
        model_->appendRow(item);
    }
}

int PersonChoiceEdit::suggestionCount() const
{
    return model_->rowCount();
}

QString PersonChoiceEdit::suggestionText(int row) const
{
    const QStandardItem* item = model_->item(row);
    return item ? item->text() : QString();
}

void PersonChoiceEdit::choose(int row)
{
    const QStandardItem* item = model_->item(row);
    if (!item)
        return;
    const int id = item->data(kRoleId).toInt();
    const QString name = item->text();
    {
        const QSignalBlocker block(this);
        setText(name);
    }
    persId_ = id;
    if (completer_->popup())
        completer_->popup()->hide();
    Q_EMIT personChosen(id);
}

} // namespace kl
