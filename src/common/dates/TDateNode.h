#pragma once

namespace kl {

struct TDateStruct;

// The numbers of one DATES row, as the date cache and the event order keep them.
struct TDateNode {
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

    bool operator==(const TDateNode&) const = default;
};

// The node of a record (its DATE_ID and its STYLE_ID to Y2).
TDateNode dateNodeOf(const TDateStruct& rec);

} // namespace kl
