#pragma once

#include <QHash>
#include <QString>

namespace kl::test {

// Three generations of one family, written into a project file, with dates,
// places, occupations, portraits and a divorced couple: the data the pages'
// screenshots and walkthroughs use. Persons by first name.
QHash<QString, int> addFamilyTree(const QString& projectFile);

} // namespace kl::test
