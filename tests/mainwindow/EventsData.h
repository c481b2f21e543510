#pragma once

#include <QHash>
#include <QString>

namespace kl::test {

// The family tree of addFamilyTree with its events written into the project
// file: a birth for everyone (date and place of the person), deaths, a
// marriage per family (with a divorce for Daniel and Susan), Arthur's and
// Robert's education with speciality, school and graduation, and for Robert
// three undated residences A, B, C (in key order) beside his 1950 birth and a
// 1990 move. Ids by "Robert", "fam:Robert", "birth:Robert", "marr:Robert",
// "educ:Robert", "resA", "resB", "resC", "move1990".
QHash<QString, int> addFamilyEvents(const QString& projectFile);

} // namespace kl::test
