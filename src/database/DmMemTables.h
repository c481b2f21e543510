#pragma once

#include "platform/db/MemTable.h"

#include <QString>

namespace kl {

// The data module's in-memory tables. Views bind to them through a
// db::DatasetModel; the comments say who fills each one.
struct DmMemTables {
    DmMemTables();
    DmMemTables(const DmMemTables&) = delete;
    DmMemTables& operator=(const DmMemTables&) = delete;

    db::MemTable dxLang;       // interface languages (main window)
    db::MemTable dxSex;        // "M", "F", "N" and their names: the sex lookup's list
    db::MemTable dxFamily;     // the current person's relatives tree
    db::MemTable dxStatFields; // fields offered by the project statistics
    db::MemTable dxPersStat;   // person statistics of the statistics report
    db::MemTable dxStatValue;  // value counts of one statistics field
    db::MemTable dxDocObj;     // marked areas of the document being edited
    db::MemTable dxEvenPlace;  // events of a place on the place-map page
    db::MemTable dxServerProj; // projects offered to mobile clients
    db::MemTable dxClient;     // connected mobile clients
    db::MemTable dxClientProj; // projects reported by the clients
    db::MemTable dxProjMob;    // a received mobile project
    db::MemTable dxPersMob;    // received persons
    db::MemTable dxFamMob;     // received families
    db::MemTable dxChildMob;   // received child links
    db::MemTable dxDatesMob;   // received dates
    db::MemTable dxPlaceMob;   // received places

    // Renames a dxSex row, in the open table and in its stored rows, so that a
    // later reopen keeps the language; a code without a row is skipped.
    void setSexName(const QString& sexCode, const QString& name);
};

} // namespace kl
