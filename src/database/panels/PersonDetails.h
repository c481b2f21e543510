#pragma once

#include <QString>

namespace kl {

class TdmMain;

// Reopens the current person's detail datasets (events, other names,
// documents, citations, tasks) for the person and orders the events; with a
// person of -1 closes them and the facts (tasks stay). The facts grid reads
// qryPersFact itself while it is shown. The names query's PERS_ID is the
// person the panels show.
void ReopenPersDetails(TdmMain& dm, int persId, const QString& sex);

} // namespace kl
