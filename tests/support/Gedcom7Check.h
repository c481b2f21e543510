#pragma once

#include <QByteArray>
#include <QStringList>

namespace kl::test {

// A check of a GEDCOM 7.0 file by the 7.0 grammar, written apart from the
// program's writer so that the two do not share a mistake, for the
// structures the export writes. Returns the faults found (with the line
// number), empty when the file passes. Checks: UTF-8, the line grammar and
// level steps, HEAD first with "2 VERS 7.0" and no CHAR or FILE, TRLR last,
// no CONC, "@" only doubled at a payload's start, cross-references of 7.0's
// form and unique, every pointer where 7.0 has one and to a record of its
// kind or "@VOID@", the substructures each structure may have, event
// payloads, enumerations, DATE values, media types, language tags, and a
// SCHMA entry for every extension tag (whose substructures are its own).
QStringList gedcom7Check(const QByteArray& file);

} // namespace kl::test
