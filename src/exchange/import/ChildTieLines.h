#pragma once

#include "exchange/import/GedcomModel.h"

namespace kl::gedcom {

// A child's tie as the family's CHIL line and the child's own FAMC line give
// it. The project keeps one tie per child; where the two lines give
// different ties, both stay the file's own lines at their places, kept
// beside the tie the import stored, and the export writes them back while
// the child's tie is still that one.
class ChildTieLines {
public:
    explicit ChildTieLines(GedcomModel& m) : m_(m) {}

    // The CHILD.TYPE_ID the import stores for the child at `c` of family
    // `famIndex`: its own link decides; where that says no more than
    // natural, the family's line for the child may.
    static int storedType(const GedcomModel& m, const TFAM& fam, int famIndex, size_t c);
    // The tie the lines below one FAMC line give (each a kept line).
    static int famcTie(const QStringList& lines);

    // Adds the kept lines of every child whose two lines differ to the
    // model's kept lines, before they are written.
    void keep();

private:
    void keepSide(char kind, int index, const QString& holder, const QStringList& lines, bool kept, int tie);

    GedcomModel& m_;
    // The kept rows of tie lines by record and holder, made when first needed.
    QHash<QString, std::vector<size_t>> keptTies_;
    bool indexed_ = false;
};

} // namespace kl::gedcom
