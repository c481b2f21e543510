#pragma once

#include <QString>
#include <QStringView>

namespace kl::gedcom7 {

// A DATE value of 7.0 and the PHRASE that goes with it.
struct Date7 {
    QString value;
    QString phrase; // empty: no PHRASE line
};

// A DATE value of 5.5.1 in the 7.0 grammar: calendar escapes as keywords,
// "B.C." as "BCE", a dual year as the later year with the original as the
// phrase, "(text)" as an empty date with its text as the phrase, "INT date
// (text)" as the date with that phrase; anything 7.0 cannot read as an empty
// date with the original as the phrase.
Date7 dateToGedcom7(QStringView value551);

// The reverse, for the 7.0 reader: a DATE value and its PHRASE (empty when
// none) in the forms of 5.5.1. `phraseTaken` says whether the phrase is part
// of the value now (its line is then read no further).
QString dateFromGedcom7(QStringView value7, QStringView phrase, bool& phraseTaken);

// True when `value` reads as a 7.0 DateValue (empty included).
bool isGedcom7DateValue(QStringView value);

} // namespace kl::gedcom7
