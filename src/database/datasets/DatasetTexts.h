#pragma once

#include <QString>

namespace kl::datasets {

// The SQL of the data module's shared datasets. Several texts are a list of
// lines that pages and handlers rewrite by number (counting from 0) before they
// reopen the query, so those texts keep their line layout exactly: one select
// item, join or condition per line, "(0 = 0)" where a condition goes.

// The shown name of a place: its geocoder name unless that is blank, else its long name.
QString placeNameExpr(const QString& alias);

QString qryDocText();            // 33 lines; 23 the first join, 30 and 31 conditions
QString qryPersDocText();        // 27 lines; 26 the document-kind condition
QString qryEvenPersText();       // 24 lines; 22 the event-type condition
QString qryEventTypeText();      // 16 lines; 14 the category condition
QString qryPersEvenText();       // 80 lines; 20, 48 and 75 the event-tab conditions, 79 the order
// The events linked to a reward (1), battle (3), cemetery (4) or church (8)
// through a typed field; 17 lines, 16 the record condition.
QString qryRefEvenText(int dictId);

QString qryPersAllText();
// The rows of qryPersAll (without the photo columns) that pass `condition`,
// a fixed SQL condition over the aliases F, C, P1, P2 and PC (values bound).
QString relationRowsText(const QString& condition);
QString qryFamText();
QString qryTaskText();
QString qryFavPersText();
QString qryFavFamText();

} // namespace kl::datasets
