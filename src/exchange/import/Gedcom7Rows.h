#pragma once

#include "exchange/import/GedcomModel.h"

#include <QHash>
#include <QSet>
#include <QStringView>

#include <deque>
#include <vector>

namespace kl::gedcom {

// The version a header record declares under "1 GEDC" ("7.0", "7.0.14",
// "5.5.1"), or empty.
QStringView declaredGedcomVersion(const std::vector<GedcomRow>& header);
// True for 7.0 and any 7.0.x.
bool isGedcom7(QStringView version);

// The finish list's line naming the version a file was read as, in the
// interface's language.
QString gedcomVersionLine(const QString& version);

// The extension tags a 7.0 header declares ("1 SCHMA", "2 TAG _X <URI>")
// whose URI names a documented tag: the extension tag in upper case, and the
// tag it stands for.
using Gedcom7Schema = QHash<QString, QString>;
Gedcom7Schema readGedcom7Schema(const std::vector<GedcomRow>& header);
// The documented tag a URI of the standard's terms names
// ("https://gedcom.io/terms/v7/INDI-RESI" names RESI), or empty.
QString documentedTagOf(QStringView uri);

// A GEDCOM 7.0 file read through the parser of 5.5.1: the rows of each record
// put into the forms that parser reads. A shared note ("SNOTE" record and
// pointer) is a NOTE record and pointer; an extension tag the schema maps is
// the tag it stands for. A pointer to "@VOID@" (a person or record the file
// says is not there) stays: the readers link no one by it.
// The terms 7.0 spells otherwise are read back in the forms of 5.5.1: dates
// with calendar keywords and phrases, enumerations with the PHRASE that holds
// the file's word, EXID of a record identifier, a NAME of TYPE AKA alone, a
// file's URI and media type, language tags. New values are kept in `texts`,
// which must outlive the rows.
void adaptGedcom7Rows(std::vector<GedcomRow>& rows, const Gedcom7Schema& schema, std::deque<QString>& texts);
// "@VOID@", any case.
bool isVoidPointer(QStringView value);
// The records a 7.0 file defines as the parser asks for them: its shared
// notes among the NOTE records.
void adaptGedcom7Defined(QHash<QStringView, QSet<QStringView>>& defined);

} // namespace kl::gedcom
