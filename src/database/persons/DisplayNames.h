#pragma once

#include "common/names/DisplayName.h"

#include <QHash>
#include <QList>
#include <QString>

namespace kl {

namespace db {
class Connection;
}

// One display-name template of the project (TEMPL and its TEMPL_ITEM rows):
// the items in their order and ACTION_FN (null read as 0).
struct DisplayNameTemplate {
    QList<TNameItem> items;
    int mode = 0;
};

// The name parts of a person by code ("SURN", "GIVN", "MIDN", "MAR_SURN",
// "NPFX", "NICK", "SPFX", "NSFX", "ALIA"); a missing code reads as empty.
using PersonNameParts = QHash<QString, QString>;
// The parts in the order of the PERS columns.
PersonNameParts personNameParts(const QString& surn, const QString& givn, const QString& midn, const QString& marSurn,
                                const QString& npfx, const QString& nick, const QString& spfx, const QString& nsfx,
                                const QString& alia = {});

// The template of a sex: "M" men, "F" women, anything else the third one.
DisplayNameTemplate loadNameTemplate(db::Connection& project, const QString& sex);

// The display name the project's template of `sex` builds from the parts.
// Every writer of PERS.DISPLAY_NAME builds it here: the import, the person
// editor, the sync with the phone and the rebuild after the templates changed.
QString buildPersonDisplayName(db::Connection& project, const QString& sex, const PersonNameParts& parts);

// The display name of a person written again: the stored one while its sex
// and every part given are as stored (a save or a sync that changes no name
// rewrites no name), else the built one. A `persId` below 1, or a person not
// stored, gets the built name.
QString keptOrBuiltDisplayName(db::Connection& project, qint64 persId, const QString& sex, const PersonNameParts& parts);

// The display name of an imported person: the file's own text when it gives
// one, else the built name.
QString importedDisplayName(db::Connection& project, const QString& sex, const PersonNameParts& parts, const QString& fileText);

} // namespace kl
