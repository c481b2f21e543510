#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kl::test {

// A strict check of a GEDCOM 5.5.1 lineage-linked file, written apart from the
// program's writer so that the two do not share a mistake. Returns the faults
// found, one text each (with the line number where there is one); empty when
// the file passes. Checks: UTF-8 with a byte-order mark and CR LF line ends;
// the line grammar, level steps of at most one, no line over 255 bytes; HEAD
// first (SOUR, SUBM, GEDC with VERS 5.5.1 and FORM LINEAGE-LINKED, CHAR UTF-8)
// and TRLR last; unique cross-references, each pointer resolving to a record
// of its kind; CHIL/FAMC and HUSB/WIFE/FAMS both ways; INDI and FAM level-1
// tags of 5.5.1 or "_"-prefixed; OBJE links with FILE and FORM; no lone "@";
// DATE values in the 5.5.1 grammar or a phrase; LATI/LONG with N/S, E/W.
QStringList gedcomCheck(const QByteArray& file);
QStringList gedcomCheckFile(const QString& path);

// True when `value` is a DATE_VALUE of the 5.5.1 grammar (a phrase in
// parentheses included).
bool isGedcomDateValue(const QString& value);

} // namespace kl::test
