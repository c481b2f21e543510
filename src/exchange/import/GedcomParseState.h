#pragma once

#include "exchange/import/GedcomModel.h"
#include "exchange/import/GedcomRecordRows.h"
#include "exchange/import/TextTable.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace kl::gedcom {

struct ParseShare;

// What the readers of one parse share: the model they fill, the lines they
// list, the record being read and the copies of values they share.
struct GedcomParseState {
    GedcomParseState(GedcomModel& m, std::vector<ImportNote>& n, const ParseShare* s) : model(m), notes(n), share(s) {}

    GedcomModel& model;
    std::vector<ImportNote>& notes;
    const ParseShare* share = nullptr;
    GedcomRecordRows rows;
    // The shared copies of repeated values, by their text.
    TextTable<char> words;
    TextTable<char> dates;
    // The change times read, and their stamps.
    QString chanKey; // date and time of the change being read
    TextTable<QString> chanStamps;
    // The header's place tree entries by their text in upper case.
    QHash<QString, int> headerPlaces;
    // The coordinates each place has from the first line naming it, by its
    // text in upper case.
    QHash<QString, std::pair<std::optional<double>, std::optional<double>>> placeCoordinates;
    // The couples of the family records read so far ("husband/wife" by
    // their cross-references in upper case).
    QSet<QString> couples;
    // The NOTE records (cross-references in upper case) that may hold markup
    // alone, which the pointers read before them wait for.
    QSet<QString> maybeBareNotes;
    // The pointers of the record being read to such a record not read yet:
    // each row and the record's index in the note list.
    std::vector<std::pair<int, int>> pointersToMaybeBare;
    // The documents of the record being read whose lines may stay the
    // file's own: each one's first row and its Held row.
    std::vector<std::pair<int, int>> documentRows;
};

} // namespace kl::gedcom
