#include "support/DmTestProject.h"

#include "platform/db/Query.h"

namespace kl::test {

namespace {

// X is a natural child of family 7 (A, B; sibling S1) and adopted in family 9
// (C, D; child S2); A has family 8 and B family 10, each with a child; C a
// childless family 14; X is the man of family 11 (one child) and of the civil
// family 12 (none).
class RelationFilter : public DmTestProject {
protected:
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

    // The rows a filter leaves, as "family:child" in query order.
    QStringList walk(const QString& mode, const QString& who, const QString& sex = {}, int exclude = 0,
                     const QStringList& fams = {})
    {
        dm->FilterMode = mode;
        bool isNumber = false;
        const int famId = who.toInt(&isNumber);
        dm->FilterID = isNumber ? famId : ids.value(who);
        dm->FilterSex = sex;
        dm->FilterExcludeFamID = exclude;
        dm->FilterFamList = fams;
        QStringList out;
        db::Query* q = dm->qryPersAll;
        q->setFiltered(true);
        for (q->first(); !q->eof(); q->next())
            out << QStringLiteral("%1:%2").arg(q->fieldByName(QStringLiteral("FAM_ID")).asInteger())
                       .arg(q->fieldByName(QStringLiteral("C_NAME")).asString());
        q->setFiltered(false);
        return out;
    }

    QHash<QString, int> ids;
};

const QStringList kAllRows = {QStringLiteral("7:X"),  QStringLiteral("7:S1"), QStringLiteral("8:K8"),
                              QStringLiteral("9:X"),  QStringLiteral("9:S2"), QStringLiteral("10:K10"),
                              QStringLiteral("11:K11"), QStringLiteral("12:"), QStringLiteral("14:")};

} // namespace

TEST_F(RelationFilter, ModesKeepTheirRowsInQueryOrder)
{
    struct Case {
        const char* mode;
        const char* who;
        const char* sex;
        int exclude;
        QStringList fams;
        QStringList expected;
    };
    const Case cases[] = {
        {"GET_PARENTS", "X", "", 0, {}, {QStringLiteral("7:X")}},
        {"GET_ADOPPARENTS", "X", "", 0, {}, {QStringLiteral("9:X")}},
        {"GET_ADOPFATHER", "X", "", 0, {}, {QStringLiteral("9:X")}},
        {"GET_ADOPMOTHER", "X", "", 0, {}, {QStringLiteral("9:X")}},
        {"GET_PARENTSALL", "X", "", 0, {}, {QStringLiteral("7:X"), QStringLiteral("9:X")}},
        {"GET_BROTHERSISTER", "X", "", 0, {QStringLiteral("9"), QStringLiteral("7")},
         {QStringLiteral("7:S1"), QStringLiteral("9:S2")}},
        {"GET_BROTHERSISTER", "X", "", 0, {QStringLiteral("007")}, {}},
        {"GET_BROTHERSISTER_FAM", "7", "", 0, {}, {QStringLiteral("7:X"), QStringLiteral("7:S1")}},
        {"GET_FAMCHILDS", "9", "", 0, {}, {QStringLiteral("9:X"), QStringLiteral("9:S2")}},
        {"GET_FAMCHILDS", "12", "", 0, {}, {}},
        {"GET_ADOPCHILDS", "9", "", 0, {}, {QStringLiteral("9:X")}},
        {"GET_BROTHERSISTER_FATHER", "A", "", 7, {}, {QStringLiteral("8:K8")}},
        {"GET_BROTHERSISTER_FATHER", "C", "", 9, {}, {QStringLiteral("14:")}},
        {"GET_BROTHERSISTER_MOTHER", "B", "", 7, {}, {QStringLiteral("10:K10")}},
        {"GET_CHILDS", "X", "M", 0, {}, {QStringLiteral("11:K11"), QStringLiteral("12:")}},
        {"GET_CHILDS", "X", "F", 0, {}, {}},
        {"GET_CHILDS", "X", "N", 0, {}, kAllRows},
        {"GET_PARTNERS", "B", "F", 0, {}, {QStringLiteral("7:X"), QStringLiteral("7:S1"), QStringLiteral("10:K10")}},
        {"GET_PARTNERS", "X", "N", 0, {}, kAllRows},
        {"GET_NATIVECHILDS_2", "X", "M", 0, {}, {QStringLiteral("11:K11")}},
        {"GET_NATIVECHILDS_2", "X", "N", 0, {}, kAllRows},
        {"get_parents", "X", "", 0, {}, kAllRows},
        {"SOMETHING", "X", "", 0, {}, kAllRows},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.who + " " + c.sex);
        EXPECT_EQ(walk(QString::fromLatin1(c.mode), QString::fromLatin1(c.who), QString::fromLatin1(c.sex), c.exclude,
                       c.fams),
                  c.expected);
    }
}

TEST_F(RelationFilter, PartnerFilterOfTheGeneralQuery)
{
    db::Query* q = dm->qryQuery;
    q->setSql(QStringLiteral("SELECT FAM_ID, PERS1_ID, PERS2_ID FROM FAM ORDER BY FAM_ID"));
    q->open();
    q->setFilterFn([this](const db::RowRef& r) { return dm->qryQueryFilterRecord(r); });
    auto families = [&](const QString& sex, int id) {
        dm->FilterSex = sex;
        dm->FilterID = id;
        q->setFiltered(false);
        q->setFiltered(true);
        QList<int> out;
        for (q->first(); !q->eof(); q->next())
            out << q->fieldByName(QStringLiteral("FAM_ID")).asInteger();
        return out;
    };
    EXPECT_EQ(families(QStringLiteral("M"), ids[QStringLiteral("X")]), (QList<int>{11, 12}));
    EXPECT_EQ(families(QStringLiteral("F"), ids[QStringLiteral("B")]), (QList<int>{7, 10}));
    EXPECT_TRUE(families(QStringLiteral("N"), ids[QStringLiteral("X")]).isEmpty());
}

TEST_F(RelationFilter, ParentNamesComeFromTheFirstFamilyWithoutDisturbingAWalk)
{
    dm->preparePersQuery();
    dm->qryPers->open();
    auto parentsOf = [this](const QString& who) -> QString {
        EXPECT_TRUE(dm->qryPers->locate(QStringLiteral("PERS_ID"), ids[who]));
        return dm->qryPers->fieldByName(QStringLiteral("FATHER_NAME")).asString() + QLatin1Char('/')
            + dm->qryPers->fieldByName(QStringLiteral("MOTHER_NAME")).asString();
    };
    // A caller walks the children of X while the person list computes names.
    dm->FilterMode = QStringLiteral("GET_CHILDS");
    dm->FilterID = ids[QStringLiteral("X")];
    dm->FilterSex = QStringLiteral("M");
    dm->qryPersAll->setFiltered(true);
    dm->qryPersAll->first();
    dm->qryPersAll->next();
    EXPECT_EQ(parentsOf(QStringLiteral("X")), QStringLiteral("A/B"));
    EXPECT_EQ(parentsOf(QStringLiteral("K10")), QStringLiteral("H10/B"));
    EXPECT_EQ(parentsOf(QStringLiteral("A")), QStringLiteral("/"));
    EXPECT_EQ(dm->qryPersAll->recNo(), 1);
    EXPECT_EQ(dm->qryPersAll->fieldByName(QStringLiteral("FAM_ID")).asInteger(), 12);
    dm->qryPersAll->setFiltered(false);
}

TEST_F(RelationFilter, MapsFollowAReopen)
{
    EXPECT_EQ(walk(QStringLiteral("GET_FAMCHILDS"), QStringLiteral("12")), QStringList{});
    addChild(12, ids[QStringLiteral("K8")]);
    dm->qryPersAll->close();
    dm->qryPersAll->open();
    EXPECT_EQ(walk(QStringLiteral("GET_FAMCHILDS"), QStringLiteral("12")), QStringList{QStringLiteral("12:K8")});
}

} // namespace kl::test
