#pragma once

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

// `value` × `numerator` ÷ `denominator`, rounded half to even.
int scaledSide(int value, int numerator, int denominator);

} // namespace kl
