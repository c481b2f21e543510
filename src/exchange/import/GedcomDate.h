#pragma once

#include "common/dates/DateWords.h"
#include "common/dates/TDateStruct.h"

#include <QString>

namespace kl::gedcom {

int ParseGedcomDay(const QString& word);
// "JAN".."DEC" and the month words typed dates read (monthOfWord), without
// regard to case; -1 for any other word.
int ParseGedcomMonth(const QString& word);
int ParseGedcomYear(const QString& word);

// The date row of a GEDCOM date value, its text composed in the target's
// date format (0..8) and Julian display mode, with the given words. Every
// "@#DJULIAN@" marks the value Julian and is removed wherever it stands;
// "@#DGREGORIAN@" is removed; a dual year ("1652/53") is held as its later
// year and written in the text as it stands; a year before the era ("560 BC",
// "44 B.C.") is held with its sign (-560), its era word after the date in the
// text as the file wrote it (1 BC, which -1 cannot hold, stays text); a value in parentheses is a
// phrase kept as the text; an interpreted date ("INT 5 JAN 1901 (phrase)")
// is its date, its text followed by the phrase in parentheses; a value of which a word cannot be read keeps its
// trimmed text and no parts, and sets `keptAsText`. DATE_ID is 0.
TDateStruct parseGedcomDate(const QString& value, int dateFormat, int julianMode, const DateWords& words,
                            bool* keptAsText = nullptr);

// Why a value parseGedcomDate keeps as its text is not read: it has no
// number at all; two numbers joined by a dash ("1987-2020", "1-3 JAN 1900");
// a word that is neither a keyword, a month nor an era ("about", "OR"; the
// first such word in `word`); or else its words in an order not read
// ("May 04, 1880").
enum class KeptDateReason { NoNumber, Range, Word, Order };
KeptDateReason keptDateReason(const QString& value, QString* word = nullptr);

} // namespace kl::gedcom
