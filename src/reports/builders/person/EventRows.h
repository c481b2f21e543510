#pragma once

#include "common/dates/PersChrone.h"
#include "database/datasets/CalcLookups.h"
#include "reports/builders/ReportQuery.h"

#include <QHash>
#include <QSet>

#include <vector>

namespace kl {

struct PersonCard;

// The events section's shared parts, used by the chronological and main
// tables and by the event tabs.
class EventRows {
public:
    explicit EventRows(PersonCard& card);

    PersonCard& card;
    std::vector<TPersChrone> lines; // the person's events in their final order
    // Event types by tab (TAB_EVEN_TYPE, tabs other than 1) and the tab hints.
    QHash<int, QSet<int>> tabsOfType;
    QHash<int, QString> tabHints;

    // "<H3 ...>heading:</H3>" and the table opening.
    void groupOpening(const QString& heading);
    // The header row: the age column, then (width, label) per column.
    void headerRow(const std::vector<std::pair<QString, QString>>& columns);
    void standardHeader();
    // The standard event row (chronological, main table, tab 5).
    void standardRow(const TPersChrone& line);
    // The age cell line of a row.
    void ageCell(const TPersChrone& line);
    // Note, citations and pictures inside the event's last cell.
    void rowTail(const TPersChrone& line);

private:
    void pictures(const TPersChrone& line);

    datasets::CalcLookups values_;
    ReportQuery citations_;
    ReportQuery pictures_;
};

// The tables of the event tabs 2 to 8, after the main table.
void writeEventTabs(EventRows& rows);

} // namespace kl
