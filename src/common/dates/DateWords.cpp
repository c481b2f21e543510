#include "common/dates/DateWords.h"

#include "common/strings/UIStringTable.h"
#include "common/strings/UIStrings.h"

namespace kl {

namespace {

// Each word of a date text and its named UI string.
template <typename Text>
DateWords wordsFrom(Text text)
{
    DateWords w;
    w.about = text(sAboutD, w.about);
    w.before = text(sBefore, w.before);
    w.after = text(sAfter, w.after);
    w.presumably = text(sPresumably, w.presumably);
    w.calculated = text(sCalculated, w.calculated);
    w.between = text(sBetween, w.between);
    w.and_ = text(sAnd, w.and_);
    // A period reads "From 1800 to 1805": its own words, not the captions
    // "Start" and "end" of the date dialog's groups.
    w.start = text(sDatePeriodStart, w.start);
    w.end = text(sDatePeriodEnd, w.end);
    w.julianSuffix = text(sJulianSuffix, w.julianSuffix);
    return w;
}

} // namespace

DateWords currentDateWords()
{
    return wordsFrom([](LocRes key, const QString&) { return GetUIString(key); });
}

DateWords dateWordsOf(const QHash<QString, QString>& translatedValues)
{
    return wordsFrom([&translatedValues](LocRes key, const QString& english) {
        const QString name = UIStringTable::instance().keyName(static_cast<int>(key)).toUpper();
        return translatedValues.value(name, english);
    });
}

} // namespace kl
