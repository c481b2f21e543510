#pragma once

#include "reports/builders/ReportQuery.h"

#include <QString>

namespace kl {

struct ReportContext;
class ReportFile;

// The statement of one person's life line data and photo mark: one "?" for
// PERS_ID, or (`wherePart` empty) every person by display name.
QString registerPersonSql(const QString& tail);

// A register's photo cell content: the stored photo written unchanged as
// "PERS_<project>_<person>.jpg" beside the report, shown at 90 × 120.
void writeRegisterPhoto(const ReportContext& context, ReportFile& file, ReportQuery& photo, int persId,
                        const QString& name);
// The photo statement the cell reads: one "?" for PERS_ID.
QString registerPhotoSql();

// The word of a child row: son, daughter or child by sex.
QString childWord(const ReportContext& context, const QString& sex);
// A partner line's label by the person's sex ("M" a wife, else a husband) and divorce.
QString partnerWord(const ReportContext& context, const QString& sex, bool divorced);

} // namespace kl
