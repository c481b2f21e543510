#pragma once

#include "exchange/copy/CopyRows.h"

#include <QSet>
#include <QString>
#include <QVariant>

namespace kl::gedcom {
struct HeldSet;
}

namespace kl::copy {

// The persons of a copy and what belongs to them: names, facts, families,
// children, events and their participants and values, research tasks.
class PeopleCopy {
public:
    explicit PeopleCopy(CopyRows& rows) : r_(rows) {}
    // Its steps, in order.
    void run();

private:
    void persons();
    void families();
    void children();
    void events();
    void tasks();
    void gedcomLines();
    void uniqueNoteRows(gedcom::HeldSet& set);
    void gedcomNames();
    void gedcomEvents();
    void gedcomFacts();
    void gedcomTexts();
    // Families and events belong to two persons: in a selected copy a row
    // is taken when either of them is, and the skipped keys are remembered
    // so that the rows hanging off them are skipped too.
    void copyOwnedByPersons(const QString& table, const QString& keyColumn, std::vector<Rule> rules, int map,
                            const char* person1, const char* person2);

    CopyRows& r_;
};

} // namespace kl::copy
