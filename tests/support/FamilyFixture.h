#pragma once

#include "support/DmTestProject.h"

#include "platform/db/Query.h"

#include <QHash>

namespace kl::test {

// X is a natural child of family 7 (A, B; sibling S1) and adopted in family 9
// (C, D; child S2); A has family 8 and B family 10, each with a child; C a
// childless family 14; X is the man of family 11 (one child) and of the civil
// family 12 (none).
class FamilyFixture : public DmTestProject {
public:
    void SetUp() override
    {
        DmTestProject::SetUp();
        auto person = [this](const char* name, const char* sex, int year) {
            const int id = addPerson(QString::fromLatin1(name), QString::fromLatin1(sex), true, addDate(year, 5, 1));
            ids[QString::fromLatin1(name)] = id;
            return id;
        };
        const int a = person("A", "M", 1920), b = person("B", "F", 1922), c = person("C", "M", 1921),
                  d = person("D", "F", 1923), x = person("X", "M", 1950), s1 = person("S1", "F", 1952),
                  s2 = person("S2", "M", 1955), w8 = person("W8", "F", 1925), k8 = person("K8", "M", 1960),
                  h10 = person("H10", "M", 1919), k10 = person("K10", "F", 1961), w14 = person("W14", "F", 1926),
                  w11 = person("W11", "F", 1951), k11 = person("K11", "M", 1975), w12 = person("W12", "F", 1953);
        auto fam = [this](int id, int man, int woman, int type) {
            exec(QStringLiteral("INSERT INTO FAM (FAM_ID, PERS1_ID, PERS2_ID, TYPE_ID, IS_RAZVOD) VALUES (?, ?, ?, ?, 0)"),
                 {{{}, id}, {{}, man}, {{}, woman}, {{}, type}});
        };
        fam(7, a, b, 1);
        fam(8, a, w8, 1);
        fam(9, c, d, 1);
        fam(10, h10, b, 1);
        fam(11, x, w11, 1);
        fam(12, x, w12, 2);
        fam(14, c, w14, 1);
        addChild(7, s1);
        addChild(7, x);
        addChild(8, k8);
        addChild(9, s2);
        addChild(9, x, 2);
        addChild(10, k10);
        addChild(11, k11);
        dm->qryPersAll->open();
    }

    QHash<QString, int> ids;
};

} // namespace kl::test
