#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace kl {

// One item of a display-name template: the name-part code ("SURN", "GIVN",
// "MIDN", "MAR_SURN", "NPFX", "NICK", "SPFX", "NSFX", "ALIA"), the text put
// before and after the value, and the text shown when the value is empty.
struct TNameItem {
    QString code;
    QString prefix;
    QString suffix;
    QString emptyValue;
};

// Yields the text of one name part by its code; an absent part is empty text.
using NamePartReader = std::function<QString(const QString& code)>;

// Whether the surname already shows the birth surname in parentheses
// ("Miller (Baker)" and "Baker"), without regard to case.
bool SurnameHoldsBirthSurname(const QString& surname, const QString& birthSurname);

// Builds a person's display name from one template's items (in their order)
// and the person's name parts. `mode` is the template's ACTION_FN: 1 leaves the
// surname out and 2 the birth surname out when both are the same text; any
// other value, or none, shows both. A birth surname that the surname already
// shows in parentheses is not shown again. Pure: reads nothing else.
QString BuildDisplayName(const QList<TNameItem>& items, const NamePartReader& row, std::optional<int> mode);
// The same over a map of name parts by code.
QString BuildDisplayName(const QList<TNameItem>& items, const QHash<QString, QString>& row, std::optional<int> mode);

} // namespace kl
