#pragma once

#include "reports/builders/ReportContext.h"

#include <QByteArray>
#include <QSize>
#include <QString>

namespace kl {

struct ReportContext;

// Writes picture bytes unchanged beside the report (the context's folder)
// under `fileName` and returns the picture's stored size, read from its
// header. Bytes that are no picture, or a picture of no width or height, throw
// kl::Error naming `what` (the record) before anything is written.
QSize writeReportPicture(const ReportContext& context, const QString& fileName, const QByteArray& bytes,
                         const QString& what);

// Writes stored bytes unchanged beside the report, without looking at them
// (the registers show a stored photo as it is, at a fixed size).
void writeReportBytes(const ReportContext& context, const QString& fileName, const QByteArray& bytes);

// The silhouette of a person of `years` (below 0: unknown) and sex: a child up
// to 15, an old person above 60, else a man or a woman; any sex but "F" is a man's.
BuiltInPicture silhouetteFor(int years, const QString& sex);
// The file a silhouette is written under: "PERS_M.png", "PERS_GF.png"...
QString silhouetteFileName(BuiltInPicture which);

// `value` × `numerator` ÷ `denominator`, rounded half to even.
int scaledSide(int value, int numerator, int denominator);

} // namespace kl
