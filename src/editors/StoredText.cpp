#include "editors/StoredText.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVariant>

namespace kl {

namespace {

const char* const kStored = "klStoredText";
const char* const kShown = "klShownText";

// The stored text when the field shows `now` as it showed it at loading.
QString keptIfShown(const QObject* field, const QString& now, const QString& edited)
{
    const QVariant shown = field->property(kShown);
    if (shown.isValid() && shown.toString() == now)
        return field->property(kStored).toString();
    return edited;
}

} // namespace

void showStoredText(QPlainTextEdit* field, const QString& stored)
{
    field->setPlainText(stored);
    field->setProperty(kStored, stored);
    field->setProperty(kShown, field->toPlainText());
}

void showStoredText(QLineEdit* field, const QString& stored)
{
    field->setText(stored);
    field->setProperty(kStored, stored);
    field->setProperty(kShown, field->text());
}

QString storedOrEdited(const QPlainTextEdit* field)
{
    const QString now = field->toPlainText();
    return keptIfShown(field, now, now);
}

QString storedOrEdited(const QLineEdit* field)
{
    const QString now = field->text();
    return keptIfShown(field, now, now.trimmed());
}

} // namespace kl
