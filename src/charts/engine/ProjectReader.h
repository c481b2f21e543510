#pragma once

#include "common/dates/DateCache.h"
#include "platform/db/Statement.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <memory>
#include <vector>


namespace kl::charts {

// What the chart walk reads of the project, by key, with each answer kept for
// the length of one build: the work grows with the chart, not the project.
// Rows come in the order of the families-by-children query (a family's
// children by the text of their birth year, month and day).
using db::jsonIdList;

class ProjectReader {
public:
    struct Family {
        int famId = 0;
        int man = -1;   // -1 when null
        int woman = -1; // -1 when null
        int typeId = 0;
        bool divorced = false;
    };
    struct Child {
        int childId = 0;
        int persId = 0;
        int linkType = 0;
        QString sex;
        int birthDateId = 0; // 0 when null
    };
    struct Parents {
        int famId = -1, father = -1, mother = -1;
    };

    // `dates`: the open project's date cache, or null to read DATES rows as asked.
    ProjectReader(db::Connection& project, const DateCache* dates);
    ~ProjectReader();

    void clearCache();
    // Persons and families that the reader treats as absent (records kept off
    // a published chart): an excluded partner reads as none, an excluded child
    // is left out, an excluded family is missing. Null sets exclude nothing.
    void exclude(const QSet<int>* persons, const QSet<int>* families);

    // A family, or null when there is no such row.
    const Family* family(int famId);
    // The family's children whose person exists, in query order.
    const std::vector<Child>& children(int famId);
    // The families where the person is the man (asMan) or the woman, by FAM_ID.
    const std::vector<int>& familiesOf(int persId, bool asMan);
    // The birth (type 1) or adoptive (type 2) family: the lowest link row.
    Parents parents(int persId, int linkType);
    // PERS.SEX, empty for a missing person.
    QString sex(int persId);

    const TDateNode* date(int dateId);
    QString dateText(int dateId);

    db::Connection& connection() { return project_; }

private:
    db::Connection& project_;
    const DateCache* dates_;
    const QSet<int>* excludedPersons_ = nullptr;
    const QSet<int>* excludedFamilies_ = nullptr;
    bool personOut(int id) const { return excludedPersons_ && excludedPersons_->contains(id); }
    bool familyOut(int id) const { return excludedFamilies_ && excludedFamilies_->contains(id); }
    DateCache ownDates_;
    QHash<int, bool> datesRead_;
    std::unique_ptr<db::Statement> famSt_, childSt_, manSt_, womanSt_, parentsSt_, sexSt_, dateSt_;
    QHash<int, Family> families_;
    QHash<int, bool> missingFamilies_;
    QHash<int, std::vector<Child>> children_;
    QHash<int, std::vector<int>> asMan_, asWoman_;
    QHash<qint64, Parents> parents_;
    QHash<int, QString> sex_;
};

} // namespace kl::charts
