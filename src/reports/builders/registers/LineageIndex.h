#pragma once

#include "reports/builders/registers/Kinship.h"

#include <QHash>
#include <QString>

#include <optional>
#include <vector>

namespace kl {

namespace db {
class Connection;
}
class ReportQuery;

// The life line columns of the current row: SEX, IS_LIFE, BIRTH_DATE,
// DEAD_DATE, DYNASTY_NAME, D1, M1, Y1.
LifeLineRow readLifeLine(const ReportQuery& q);

// One child link with its family's partners and the child's life line data.
struct LineageRow {
    int FAM_ID = 0;
    bool IS_RAZVOD = false;
    std::optional<int> PERS1_ID, PERS2_ID;
    QString P1_NAME, P2_NAME;
    int PERS_ID = 0;
    int TYPE_ID = 0;
    int TWINS_ID = 0;
    QString C_NAME;
    bool hasPhoto = false;
    LifeLineRow life; // the child's
    QString birthKey; // the descendants' order of the child's birth date
};

// The families-by-children rows of a project read once, with lookups that
// answer each question of the registers in O(relatives): the registers and
// the family book stay linear on large projects. No photo is read.
class LineageIndex {
public:
    enum class Links {
        All,     // every child link
        Counted, // links with a non-zero type: natural and adopted
        Natural, // natural links only
    };
    // Rows in the order of FAM_ID, CHILD_ID; with `birthOrder` each parent's
    // rows are ordered by the child's birth key (stable).
    LineageIndex(db::Connection& project, Links links, bool birthOrder = false);

    const std::vector<LineageRow>& rows() const { return rows_; }
    const LineageRow& operator[](int row) const { return rows_[static_cast<std::size_t>(row)]; }
    // The first row whose child is the person, of the given link type when
    // `type` is not 0; -1 when none.
    int firstAsChild(int persId, int type = 0) const;
    // The rows of the person's own families: "M" as the man, "F" as the
    // woman, none for any other sex.
    const std::vector<int>& ownRows(const QString& sex, int persId) const;
    // The first row where the person is the man (`asMan`) or the woman; -1 when none.
    int firstAsPartner(int persId, bool asMan) const;

    // The birth key of a date's parts: each part in at least two digits, a
    // negative one as "-01"; a null part gives nothing.
    static QString birthKey(const std::optional<int>& y, const std::optional<int>& m, const std::optional<int>& d);

private:
    std::vector<LineageRow> rows_;
    QHash<int, std::vector<int>> byChild_, byMan_, byWoman_;
};

} // namespace kl
