#pragma once

#include "common/report/SupportMail.h"

#include <QString>
#include <QStringList>

namespace kl {

// The error report's text: what the user sends and what the preview shows.
struct TraceReport {
    ReportStamp stamp;
    QString email;
    QString notes;
    QString message;
    QStringList trace; // one frame a line

    // The mail body; every line ends in CR LF, the notes keep their lines.
    QString text() const;
    // The same with "Date:" and "Trace :" as labels.
    QString previewText() const;

private:
    QString compose(bool preview) const;
};

// Line breaks of any kind as CR LF.
QString withCrLf(const QString& text);

} // namespace kl
