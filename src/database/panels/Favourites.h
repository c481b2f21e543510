#pragma once

#include <QString>

namespace kl {

class TdmMain;

// The favourites of persons (FAV_PERS, PERS.FAVORITE) or of families
// (FAV_FAM, FAM.FAVORITE): folders and entries in one tree. Every change runs
// in one transaction and keeps each record's FAVORITE mark equal to whether
// the record has an entry.
enum class FavKind { Pers, Fam };

enum class DropPosition { OnItem, Above, Below };

// The parent of a new node next to a reference node (-1 none): a folder
// takes it in, an entry's folder takes it; without one the top level.
int FavParentOf(TdmMain& dm, FavKind kind, int refNode);

// A new folder under the reference node's folder (without one, under folder
// 1 when it exists, else at the top), numbered after all others; its FAV_ID.
int AddFavFolder(TdmMain& dm, FavKind kind, int refNode, const QString& name);

// Adds the record as an entry (none when it has one) or, when it is a
// favourite, removes all its entries. Returns the record's new mark.
bool ToggleFavorite(TdmMain& dm, FavKind kind, int recordId, int refNode);

// A record dropped from the grid onto a node: a new entry numbered after
// all others, when the record has none. True when an entry was added.
bool DropRecordOnFav(TdmMain& dm, FavKind kind, int recordId, int targetNode);

// Moves a node: onto a folder (into it, numbers kept), before or after a
// node (into its parent, numbered S-0.5 or S+0.5, then all renumbered 1..n).
// Refused (false) onto an entry, onto itself or into its own subtree.
bool MoveFavNode(TdmMain& dm, FavKind kind, int favId, int targetNode, DropPosition where);

// Deletes a node with its whole subtree; records left without an entry lose
// their mark. False (nothing changed) when the delete failed; the error is shown.
bool DeleteFavNode(TdmMain& dm, FavKind kind, int favId);

} // namespace kl
