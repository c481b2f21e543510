#pragma once

#include "database/panels/NamesCitations.h"

class QTableView;

namespace kl {

namespace db {
class Query;
}

// The citation commands shared by the record pages: one add, edit and delete
// for every record kind, acting on the page's citations dataset (fields
// SOUR_ID, SOUR_NAME, PAGE, SOUR_TEXT, QUAY and the table's key). The
// citation is entered in EditorHost::TfmSourCitat; every value is bound.
struct RecordCitations {
    CitationOwner owner;
    db::Query* dataset;

    // Whether the dataset is open and has a current citation.
    bool hasRow() const;
    // Adds a citation to the owner record; the list reopens at its first row.
    // Each returns whether it wrote; an owner id below 1 or a missing dialog does nothing.
    bool add(int ownerId) const;
    // Edits the current citation, kept on the same owner; the list reopens on it.
    bool edit(int ownerId) const;
    // Deletes the current citation after the question; the list reopens at its first row.
    bool remove() const;

private:
    void reopen(int key) const;
};

// The page column of a citation grid shows a web or mail address as a link
// that one click opens (the hand pointer over it), any other text as plain
// text; the certainty column shows its name.
void showCitationLinks(QTableView* grid, int pageColumn, int quayColumn);

} // namespace kl
