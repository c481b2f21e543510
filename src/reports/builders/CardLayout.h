#pragma once

#include "reports/builders/ReportContext.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

namespace kl {

class ReportFile;

// A record's picture saved beside the report: "<stem>_<id>.jpg" with the
// stored bytes, or "<stem>_<id>.png" with the built-in picture when there are
// none. Unreadable stored bytes throw kl::Error naming `what`.
struct SavedPicture {
    QString fileName;
    QSize size;
};
SavedPicture saveRecordPicture(const ReportContext& context, const QString& stem, int id, const QByteArray& stored,
                               BuiltInPicture fallback, const QString& what);

// The silhouette of a person without portrait: a child up to 15, an old
// person over 60, else an adult (also for an unknown age, -1).
BuiltInPicture silhouetteFor(int age, bool woman);
// Whole years since a birth date of the date cache; -1 without a usable year.
int yearsSinceBirth(const ReportContext& context, int birthDateId);

// The picture line of a card head: a tab and an img `width` wide with the
// height scaled half to even; the file name bare, the alt text escaped here.
QString cardPictureLine(const SavedPicture& picture, int width, const QString& alt);

// One layout of a head block: its lines, where "{ROWS}" stands for the field
// rows and "{PICTURE}" for the picture line.
using HeadLayout = QStringList;
// The fields-left, picture-left and fields-only layouts most cards share;
// `inner` and `innerEnd` open and close the inner field table.
HeadLayout headLayoutPictureRight(const QString& inner, const QString& innerEnd, const QString& end);
HeadLayout headLayoutPictureLeft(const QString& inner, const QString& innerEnd, const QString& end);
HeadLayout headLayoutFieldsOnly(const QString& inner, const QString& innerEnd, const QString& end);
// Writes a layout; `picture` is asked only when the layout holds its line.
void writeHeadLayout(ReportFile& file, const HeadLayout& layout, const std::function<void()>& rows,
                     const std::function<QString()>& picture);

// A field row of a card: the label (followed by a colon) in a 30% cell, the
// value in a 70% cell, `prefix` (blanks) before the row.
QString cardRow(const QString& label, const QString& value, const QString& prefix = {});

// A stored date-time (ISO text) as the locale's short date, then a blank and
// the long time unless it is midnight; other text as it stands, escaped.
QString dateTimeText(const ReportContext& context, const QString& stored);

// An SQL expression giving the text of a coded value of dictionary `type`
// for `column`; null when the column is null or no entry carries the value.
QString dictTextExpr(int type, const QString& column);

} // namespace kl
