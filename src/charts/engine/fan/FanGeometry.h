#pragma once

#include <QString>

namespace kl::charts {

// One sector of the fan chart (a row of the fan node table): the root is level
// 1 on [0, 360]; each further level halves its child's angles, the father's
// half first. A sector without a person keeps its place with empty texts.
struct FanNode {
    int NODE_ID = 0;
    int PARENT_ID = -1;
    int LEVEL = 1;
    double ANGLE_START = 0, ANGLE_END = 360;
    QString SEX;
    int PERS_ID = 0; // 0 for an empty sector
    QString PERSON_NAME;
    bool IS_LIFE = false;
    QString BIRTH_DATE, DEATH_DATE;
    QString LAST_NAME, FIRST_NAME, MIDDLE_NAME, MARR_NAME;
    QString COLOR;
    int BIRTH_STYLE_ID = 0, DEATH_STYLE_ID = 0;

    bool hasPerson() const { return PERS_ID > 0; }
};

// The centre and ring widths the sectors are drawn with. Angles are degrees
// counter-clockwise from three o'clock; a point at angle a and radius r is
// (cx + r cos a, cy - r sin a), so the father's side fills the upper half.
struct FanGeometry {
    int cx = 0, cy = 0;
    int width1 = 50; // the root circle's radius and the width of rings 2 to 4
    int width2 = 100; // the width of ring 5 and beyond

    // Inner and outer boundary of the ring of a level (2 or more).
    double ringStart(int level) const;
    double ringEnd(int level) const;
};

// The dates of a row as its texts show them: joined ("B - D", "B - ?",
// "? - D", or the birth alone for the living; empty without dates), and the
// two dates apart when they stand on lines of their own (`split`).
struct FanDates {
    QString joined, birth, death;
    bool any = false; // a birth or a death date is known
    bool split = false;
};
FanDates FanDateTexts(const FanNode& row);

// The texts of a sector and how many lines its sector lays out (the root: up
// to five lines). All outputs are cleared first.
void FanSectorText(const FanNode& row, int& count, QString& line1, QString& line2, QString& line3, QString& line4,
                   QString& line5);

// The sector's path element and the text paths of its lines 1 to count (only
// for a count of 1 to 3; empty otherwise). The gap narrows the ring at both edges.
void FanSectorPath(const FanGeometry& g, int gap, int nodeId, int level, double angleStart, double angleEnd,
                   const QString& fill, int count, QString& sectorPath, QString& textPath1, QString& textPath2,
                   QString& textPath3);

// One text path of a sector with radii ri, ro: along an arc (inner radius
// below 200) or along a radius. Line 1 reads topmost on both halves.
QString FanArcTextPath(const FanGeometry& g, int nodeId, int lineNo, int count, double ri, double ro,
                       double angleStart, double angleEnd);
QString FanRadialTextPath(const FanGeometry& g, int nodeId, int lineNo, int count, double ri, double ro,
                          double angleStart, double angleEnd);

} // namespace kl::charts
