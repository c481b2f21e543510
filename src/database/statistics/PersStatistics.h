#pragma once

#include <QString>
#include <QVariant>

#include <vector>

namespace kl::db {
class Connection;
}

namespace kl {

// One row of the general figures: a caption and the values in total, for men
// and for women. A value is null where it has no meaning (an average over nobody).
struct StatFigure {
    QString name;
    QVariant total, men, women;
};

// The five rows of the general figures of a project: persons, living persons,
// average life expectancy, average age, average number of children. Each figure
// is one grouped query, so a large project is counted in a few passes.
// `currentYear` is the year ages are counted to.
std::vector<StatFigure> personStatistics(db::Connection& project, int currentYear);

// A field offered for the frequency table.
struct StatField {
    QString fieldName;   // a PERS column or a fact type's COLUMN_NAME
    QString displayName;
    QString fieldType;   // "TEXT", "BOOL", "DYN_ID", "DATE", "PLACE", "INTEGER", "MEMO"...
    bool showInTable = true; // the field is a column of PERS
    int factTypeId = -1;
};

// The built-in fields, then the active fact types shown in statistics. A fact
// type whose column is to be read from PERS is offered only when its name is a
// real "COL_<n>" column of PERS, so a damaged FACT_TYPE row never reaches SQL.
std::vector<StatField> statisticsFields(db::Connection& project);

struct StatValue {
    QString value; // the shown text (for DATE and PLACE facts: the stored id)
    int count = 0;
};

// How often each value of `field` occurs among the persons, most frequent
// first, equal counts by value. Text is grouped without regard to case.
std::vector<StatValue> frequencyTable(db::Connection& project, const StatField& field);

} // namespace kl
