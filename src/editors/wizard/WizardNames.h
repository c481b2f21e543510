#pragma once

#include "common/names/DisplayName.h"

#include <QHash>
#include <QList>
#include <QString>

namespace kl {

// The display-name template of a sex ("M", "F", anything else "N") of the open
// project, in item order.
QList<TNameItem> loadNameTemplate(const QString& sex);

// The child dialog's display name: field texts trimmed; items without a field
// ("SURN", "GIVN", "MIDN", "MAR_SURN" have fields) are skipped; the maiden
// name is skipped when it equals the last name (both empty included).
QString childDisplayName(const QList<TNameItem>& items, const QHash<QString, QString>& fields);
// The wizard's parent display name: field texts as typed; items without a
// field give their empty value; the maiden name is never skipped.
QString parentDisplayName(const QList<TNameItem>& items, const QHash<QString, QString>& fields);

// A daughter's maiden name from her father's last name: "ов", "ев" or "ин"
// endings (compared exactly) get "а"; other names of 3 or more letters give
// an empty name; shorter ones leave `current` as it is.
QString daughterMaidenName(const QString& fatherLastName, const QString& current);
// The patronymic for a son or daughter of a father's first name (NAME_O,
// any letter case); empty when the name is not listed.
QString patronymicOf(const QString& fatherFirstName, bool daughter);

} // namespace kl
