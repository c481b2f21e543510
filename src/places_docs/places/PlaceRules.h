#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace kl {

// A coordinate split into whole degrees, whole minutes, seconds and hemisphere.
struct DmsValue {
    int degrees = 0;
    int minutes = 0;
    double seconds = 0;
    bool negative = false; // south or west
};

// The coordinate dialog's conversion: truncation into degrees and minutes;
// seconds that would show as 60 (at three decimals) carry into the next minute,
// so 12.7 gives 12° 42ʹ 0ʺ. The decimal value itself is never rounded.
DmsValue decimalToDms(double value);
double dmsToDecimal(const DmsValue& dms);

// The automatic full name: the long names of the parent chain below the root
// (topmost first), then the place's long name, joined by ", " (a result of two
// characters or fewer is kept as it is, so an empty name under the root gives ", ").
QString composeFullName(const QStringList& ancestorsBelowRoot, const QString& longName);

// One part of the full-name dialog.
struct FullNamePart {
    int SORT_NO = 0;
    bool IS_SHOW = true;
    QString LONG_NAME;
    QString SHORT_NAME;
    int TYPE_ID = 0; // 1 the short name, else the long name
};
// The dialog's name from its parts in SORT_NO order.
QString buildFullName(std::vector<FullNamePart> parts);

} // namespace kl
