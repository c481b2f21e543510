#pragma once

namespace kl {

// Whether an event value of a dictionary field (EVEN_TYPE_FIELD.DICT_ID) holds `id`.
bool dictionaryValueInUse(int dictId, int id);

// Deletes of reference records. Each refuses a record still in use with its
// warning and returns false; otherwise it deletes the rows in a transaction
// and returns true. None asks for confirmation: the caller has asked. A
// database error is shown, undone, and false comes back.
// Event types: system types and types used by events are refused; the
// type's fields, roles and history go with it.
bool DeleteEventType(int evenTypeId);
bool DeleteReward(int rewardId);
bool DeleteBattle(int battleId);
bool DeleteChurch(int churchId);
bool DeleteCemetery(int cemeteryId);
// Refused while persons carry the family line; an error shows "Error delete".
bool DeleteDynasty(int dynastyId);
// Research tasks are never in use elsewhere; an error shows "Error delete".
bool DeleteTask(int taskId);

// The event type editor (editors/eventtypes/TfmEventType.h): true on OK with
// the type's key in `evenTypeId`.
bool ShowEventType(bool edit, int categoryId, int& evenTypeId);
// The reward editor (editors/reference/TfmReward.h): true on OK with the
// reward's key in `id`.
bool ShowReward(bool edit, int& id);
// The cemetery editor (editors/reference/TfmCemetery.h), the same way.
bool ShowCemetery(bool edit, int& id);
// The church editor (editors/reference/TfmChurch.h), the same way.
bool ShowChurch(bool edit, int& id);
// The family line editor (editors/reference/TfmDynasty.h), the same way; No
// to its duplicate question writes nothing and answers false.
bool ShowDynasty(bool edit, int& id);
// The research task editor (editors/reference/TfmTask.h): a new task preset
// to `persId` when above 0, or the task `taskId` with `edit`.
bool ShowTask(bool edit, int persId, int& taskId);
// The battle editor (editors/reference/TfmBattle.h): a new battle proposed
// under `parentId`, or the battle `id` with `edit`; true on OK with the key in `id`.
bool ShowBattle(bool edit, int parentId, int& id);
// True now that every reference-book editor is part of the program.
constexpr bool hasReferenceEditors() { return true; }

} // namespace kl
