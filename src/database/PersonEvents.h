#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace kl {

namespace ui {
class ImageComboItem;
}
namespace db {
class Connection;
}

// Makes sure a person has an event of a type with the given date and place:
// the first such event gets them (when they differ), otherwise a new event
// with its history row and the person in the type's principal role (none
// when the type has no principal role). Runs inside the caller's transaction.
void SetPersEvent(int evenTypeId, int persId, std::optional<int> dateId, std::optional<int> placeId);

// A person's birth or death worded with its date and place; kind 0 the date
// alone, 1 the short word, 2 the word by sex.
QString BirthPhrase(int kind, const QString& sex, int birthDateId, int birthPlaceId);
QString DeathPhrase(int kind, const QString& sex, int deathDateId, int deathPlaceId, bool isAlive);

// A battle's name after the names of the battles it belongs to ("A - B").
// A chain that leads back to a battle already named stops there.
QString GetBattleFullName(int battleId);
// The same on any connection (a worker's own).
QString GetBattleFullName(db::Connection& connection, int battleId);

// Refills the data module's 21 coded-value lists from the project's DICT_VAL.
void LoadDictionaries();
// The text of a coded value in a list; "" when no entry carries it.
QString GetEditRepoDescription(const ui::ImageComboItem& item, const QVariant& value);
// The text of the first entry, in list order, carrying the value; "" when
// none does or there is no list.
QString GetImageComboDescription(const QVariant& value, const ui::ImageComboItem* properties);

} // namespace kl
