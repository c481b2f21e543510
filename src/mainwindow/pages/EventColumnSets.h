#pragma once

#include <QString>

#include <vector>

namespace kl {

// One column of the persons page's events grid under a column set.
struct EventColumn {
    QString field;   // EVEN_TYPE_NAME, EVEN_INFO, DATE_ID, PLACE_NAME, NOTES, RESN, IMAGE_FOTO,
                     // IMAGE_FOTO_2, STR_FIELD_1, STR_FIELD_2, BOOL_FIELD_1, REWARD_IMAGE
    QString caption; // in the interface language
    bool shown = true;
    bool customisable = true; // offered in the grid's column customisation
};

// The columns of an event tab's column set (COLUMN_SET 1 to 8): every
// column in grid order (hidden ones after the shown ones they follow), and
// whether the footer counts the rows.
struct EventColumnSet {
    int set = 0;
    std::vector<EventColumn> columns;
    bool footerCount = false;
    std::vector<EventColumn> shownColumns() const;
};

// The set's columns, captions in the present interface language; none for a
// set outside 1 to 8 (the grid keeps its columns).
const EventColumnSet* eventColumnSet(int set);
// Drops the captions read so far (after a language switch).
void resetEventColumnSets();

} // namespace kl
