#pragma once

#include <QSet>
#include <QString>

#include <vector>

namespace kl {

class DateCache;

// One line of a person's chronology: a dated event of the person's life.
struct TPersChrone {
    int PERS_ID = 0;
    QString DISPLAY_NAME;
    int OTHER_PERS_ID = 0;
    QString OTHER_NAME;
    // 1 the person, 2 a parent, 3 a brother or sister, 4 a partner, 5 a child.
    int RELATION_KIND = 0;
    QString RELATION_TEXT;
    QString OTHER_SEX;
    int PERS_EVEN_ID = 0;
    int EVEN_TYPE_ID = 0;
    QString EVEN_TYPE_NAME;
    QString PLACE_NAME;
    QString NOTES;
    bool IS_LIFE = false;
    int DATE_ID = 0;
    int STYLE_ID = 0;
    int TYPE_ID = 0;
    int TYPE_D1 = 0;
    int D1 = 0;
    int M1 = 0;
    int Y1 = 0;
    int TYPE_D2 = 0;
    int D2 = 0;
    int M2 = 0;
    int Y2 = 0;
    QString DATE_STR;
};

// A chronology: lines in order, each event at most once.
class PersChroneList {
public:
    bool contains(int persEvenId) const { return keys_.contains(persEvenId); }
    // Adds the line unless its event is already listed; true when added.
    bool add(TPersChrone line);
    const std::vector<TPersChrone>& lines() const { return lines_; }
    std::size_t size() const { return lines_.size(); }
    const TPersChrone& operator[](std::size_t i) const { return lines_[i]; }
    // Orders the lines by ComparePersChrone, keeping the order of ties.
    void sort();

private:
    std::vector<TPersChrone> lines_;
    QSet<int> keys_;
};

// Negative when `a` comes first, positive when `b` does, 0 for no order.
// Undated lines come first; a single date and a range compare by the range's
// start. Not a strict weak order: sort only with a stable sort.
int ComparePersChrone(const TPersChrone& a, const TPersChrone& b);

// The age at an event's date as the largest unit in words, "" when it cannot
// be given (unknown dates, before the birth, after the death or the end of a
// life of `lifeYears`); a range gives both ages joined by " - ". `lifeYears` is
// the whole-year part of PERS.LIFE_TIME (0, also for a life under one year,
// sets no end).
QString ageAtEventText(const DateCache& cache, int birthDateId, int deathDateId, int lifeYears, int eventDateId,
                       const QString& langCode);
// The same with the open project's date cache and the interface language.
QString AgeAtEventText(int birthDateId, int deathDateId, int lifeYears, int eventDateId);

} // namespace kl
