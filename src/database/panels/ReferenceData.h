#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace kl {

namespace db {
class Connection;
}

// Changes the reference-book pages make themselves (the record editors and
// delete routines make the others). Every value is bound.
namespace refdata {

// True when `candidate` is `id` itself or lies below it in the tree of
// `table` (BATTLE or EVEN_CAT; keys `keyField`, parents PARENT_ID).
bool isSelfOrDescendant(db::Connection& c, const QString& table, const QString& keyField, int id, int candidate);

// Puts a battle under another (0: the top level). Refused (false, nothing
// written) when the new parent is the battle itself or one of its sub-battles.
bool moveBattle(db::Connection& c, int battleId, int newParentId);
// The same for an event category; category 1, the root, never moves.
bool moveEventCategory(db::Connection& c, int categoryId, int newParentId);
// Puts an event type into a category.
void moveEventType(db::Connection& c, int evenTypeId, int categoryId);

// A new category under `parentId`; returns its key.
int insertEventCategory(db::Connection& c, int parentId, const QString& name);
// The category and its descendants, the category first.
QList<int> categorySubtree(db::Connection& c, int categoryId);
// True when an event type lies in one of the categories.
bool categoriesHaveTypes(db::Connection& c, const QList<int>& categoryIds);
// Deletes the categories in one transaction (the caller checked them first).
void deleteCategories(db::Connection& c, const QList<int>& categoryIds);

// The event types with a typed field of the dictionary kind (1 rewards,
// 3 battles, 4 cemeteries, 8 churches): type id and name, in the query's order.
QList<QPair<int, QString>> eventTypesForDictionary(db::Connection& c, int dictKind);

} // namespace refdata

} // namespace kl
