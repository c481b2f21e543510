#pragma once

#include <QString>

namespace kl {

class ReportFile;
class ReportQuery;
struct ReportContext;

// The shapes of a relative in the person card's family section; the query
// stands on a row with DISPLAY_NAME, IS_LIFE, BIRTH_DATE and DEAD_DATE.
// The list form's note after the name: " (<born abbreviation> <birth>)" or
// " (<birth> - <death> )".
QString lifeNote(const ReportContext& ctx, const ReportQuery& q);
// Table form: the label cell line, the name cell and the life dates cell.
void writeRelativeRow(ReportFile& f, const QString& labelCell, const ReportQuery& q);
// List form: `start` ("<p><strong>label: </strong><em>"), the name, the note.
void writeRelativeLine(const ReportContext& ctx, ReportFile& f, const QString& start, const ReportQuery& q);

} // namespace kl
