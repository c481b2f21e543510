/*
 * Makes the input fields of the editors, turns typed dates into stored values and fills drop-downs
 * from dictionaries.
 */
#include "editors/reference/ReferenceFields.h"

#include "database/TdmMain.h"

#include <QComboBox>
#include <QDate>
#include <QLineEdit>

namespace kl {

QLineEdit* textField(QWidget* parent, const char* name, int maxLength)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

QLineEdit* isoDateField(QWidget* parent, const char* name)
{
    // Ten characters are exactly the length of yyyy-MM-dd.
    auto* e = textField(parent, name, 10);
    e->setPlaceholderText(QStringLiteral("yyyy-MM-dd"));
    return e;
}

QVariant isoDateValue(const QLineEdit* field, bool& ok)
{
    const QString t = field->text().trimmed();
    // Only bad text touches ok, so the caller has to set it to true beforehand.
    if (t.isEmpty())
        return QVariant(QMetaType::fromType<QString>());
    const QDate d = QDate::fromString(t, Qt::ISODate);
    if (!d.isValid()) {
        ok = false;
        return QVariant(QMetaType::fromType<QString>());
    }
    return d.toString(Qt::ISODate);
}

void fillDictionaryBox(QComboBox* box, int dictType)
{
    if (const ui::ImageComboItem* item = dmMain->dictionaryItem(dictType))
        for (const auto& entry : item->items())
            box->addItem(entry.description, entry.value);
    // Qt chooses the first item added to an empty box; this takes that choice back.
    box->setCurrentIndex(-1);
}

} // namespace kl
