#pragma once

#include "exchange/import/GedcomStructureReader.h"

#include <QHash>

namespace kl::gedcom {

// The lines of a record that no reader took: kept for the export where the
// project has a record to keep them with, and counted per tag for the
// finish list.
class GedcomUnreadLines : public GedcomStructureReader {
public:
    using GedcomStructureReader::GedcomStructureReader;

    // After each record: every row no reader took, with nothing below it
    // taken either.
    void collect();
    // Lists the tags no reader took: once per tag, in the order of first
    // lines, those kept for the export apart from those dropped.
    void finish();

private:
    // Whether the line was kept.
    bool hold(int i, int parent);
    // A pointer read before the note it names, which may hold markup alone:
    // kept, for the export to write only if it does.
    void holdIfBare(int i, int note);
    // A PEDI, "_FREL" or "_MREL" line below a family's CHIL line or a
    // person's FAMC line.
    bool isChildTie(int i, int parent) const;
    static QStringView writtenTag(QStringView tag);
    QString holderPath(int a);

    // The unread tags so far: few kinds, each often (a file's own "_UID"
    // below every event), searched from the last one found.
    struct Seen {
        QString tag;
        int firstLine = 0;
        int count = 0;
        bool kept = false;
    };
    std::vector<Seen> seen_;
    QHash<int, int> keptBelow_; // the record's row -> lines kept below it so far
    size_t lastSeen_ = 0;
};

} // namespace kl::gedcom
