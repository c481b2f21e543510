/*
 * Tests which persons the search dialog offers for a given role, using one family tree built
 * afresh for each test. The role with its two ids goes into PrepareKind(), and the shown keys are
 * turned back into names for comparison. Covered are the exclusions by kinship, loops in the
 * family links, the optional limit on a parent's age and the limit on how often a person may have
 * an event.
 */
#include "common/MainState.h"
#include "editors/search/PersonFilters.h"
#include "editors/search/SearchKinds.h"
#include "editors/search/TfmSearch.h"
#include "platform/settings/Registry.h"
#include "support/DmTestProject.h"

#include <QCheckBox>

#include <gtest/gtest.h>

using namespace kl;

namespace {

// Three generations: grandparents, the father with his brother, the key
// child with a sister (who has a son), the child's wife and children, an
// adoptive family of the child, and strangers.
QStringList L(std::initializer_list<const char*> names)
{
    QStringList out;
    for (const char* n : names)
        out << QString::fromLatin1(n);
    return out;
}

// Holds the tree as person ids, with names mapping them back to readable text for failure
// messages.
class PersonFilterTest : public test::DmTestProject {
public:
    void SetUp() override
    {
        DmTestProject::SetUp();
        // The dialog remembers its age box in these settings; a leftover tick would shorten the
        // lists.
        Registry().deleteKey(QString::fromLatin1(TfmSearch::kRegistryKey));
        // Persons already in the test project would otherwise appear in the expected lists.
        exec(QStringLiteral("DELETE FROM PERS"));
        gp = p("gp", "M", 1840);
        gm = p("gm", "F", 1845);
        father = p("father", "M", 1870);
        // Deliberately far too early for a son of gp, so that the age filter has someone to drop
        // at its lower end.
        uncle = p("uncle", "M", 1700);
        mother = p("mother", "F", 1875);
        child = p("child", "M", 0);
        // A date with two years, 1900 and 1905. The age filter test needs both ends of it.
        exec(QStringLiteral("UPDATE PERS SET BIRTH_DATE_ID = ? WHERE PERS_ID = ?"),
             {{{}, addDate(1900, -1, -1, 2, 1905)}, {{}, child}});
        sister = p("sister", "F", 1902);
        sisHusband = p("sisHusband", "M", -1);
        nephew = p("nephew", "M", 1925);
        wife = p("wife", "F", 1903);
        grandson = p("grandson", "M", 1930);
        granddaughter = p("granddaughter", "F", 1932);
        adFather = p("adFather", "M", 1860);
        adMother = p("adMother", "F", 1862);
        strangerM = p("strangerM", "M", 1896);
        strangerF = p("strangerF", "F", 1850);
        const int f0 = addFamily(gp, gm);
        addChild(f0, father);
        addChild(f0, uncle);
        const int f1 = addFamily(father, mother);
        addChild(f1, child);
        addChild(f1, sister);
        const int f2 = addFamily(sisHusband, sister);
        addChild(f2, nephew);
        const int f3 = addFamily(child, wife);
        addChild(f3, grandson);
        addChild(f3, granddaughter);
        const int f4 = addFamily(adFather, adMother);
        // The 2 makes this an adoptive link, so the child has natural parents in f1 and adoptive
        // ones in f4.
        addChild(f4, child, 2);
        familyOfChild = f3;
    }
    // A year of 0 or less stores no birth date at all, as for child at first and for sisHusband.
    int p(const char* name, const char* sex, int year)
    {
        const int id = addPerson(QString::fromLatin1(name), QString::fromLatin1(sex), true,
                                 year > 0 ? QVariant(addDate(year)) : QVariant());
        names[id] = QString::fromLatin1(name);
        return id;
    }
    QStringList listed(TfmSearch& d)
    {
        QStringList out;
        // An id outside the tree is shown as its number, so a stray person is visible in the
        // failure text.
        for (int id : d.shownKeys())
            out << names.value(id, QString::number(id));
        // Sorted because these tests compare who is listed, not in which order.
        out.sort();
        return out;
    }
    static QStringList sorted(QStringList l)
    {
        l.sort();
        return l;
    }
    QHash<int, QString> names;
    int gp, gm, father, uncle, mother, child, sister, sisHusband, nephew, wife, grandson, granddaughter, adFather, adMother,
        strangerM, strangerF, familyOfChild;
};

TEST_F(PersonFilterTest, EachRoleListsWhoMayFillIt)
{
    const QStringList everybody = L({"gp", "gm", "father", "uncle", "mother", "child", "sister", "sisHusband", "nephew",
                                   "wife", "grandson", "granddaughter", "adFather", "adMother", "strangerM", "strangerF"});
    QStringList allButChild = everybody;
    allButChild.removeAll(QStringLiteral("child"));
    struct Case {
        const char* role;
        int id1, id2;
        QStringList expected;
    };
    // A spouse may not be an ancestor or the present spouse: sister loses gp, father and
    // sisHusband, yet her brother and her son stay. A son already in the family is left out, but
    // with no father given all nine males appear, grandson included. FATHER keeps the recorded
    // natural father and drops the adoptive one; FATHER_ADOP does the reverse, and the mother
    // roles follow the same pattern.
    const Case cases[] = {
        {"ALL", -1, -1, everybody},
        {"HUSBAND", sister, -1, L({"uncle", "child", "nephew", "grandson", "adFather", "strangerM"})},
        {"WIFE", child, -1, L({"sister", "granddaughter", "adMother", "strangerF"})},
        {"SON", child, wife, L({"gp", "father", "uncle", "sisHusband", "nephew", "adFather", "strangerM"})},
        {"DAUGHTER", child, wife, L({"gm", "mother", "sister", "adMother", "strangerF"})},
        {"SON", -1, wife, L({"gp", "father", "uncle", "child", "sisHusband", "nephew", "grandson", "adFather", "strangerM"})},
        {"FATHER", child, -1, L({"gp", "father", "uncle", "sisHusband", "strangerM"})},
        {"FATHER_ADOP", child, -1, L({"gp", "uncle", "sisHusband", "adFather", "strangerM"})},
        {"MOTHER", child, -1, L({"gm", "mother", "sister", "strangerF"})},
        {"MOTHER_ADOP", child, -1, L({"gm", "sister", "adMother", "strangerF"})},
        {"BROSISTER", child, -1, allButChild},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.role);
        // A new dialog for each role, so no filter carries over from the previous case.
        TfmSearch d;
        d.PrepareKind(SearchKindId::Person, -1, {QString::fromLatin1(c.role), c.id1, c.id2}, false);
        EXPECT_EQ(listed(d), sorted(c.expected));
    }
    TfmSearch d;
    d.PrepareKind(SearchKindId::Person, -1, {QStringLiteral("BROSISTER"), child, -1}, false);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Search a brother or a sister for child"));
    d.PrepareKind(SearchKindId::Person, -1, {QStringLiteral("FATHER"), child, -1}, false);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Father search for child"));
}

TEST_F(PersonFilterTest, CyclesInTheLinksEnd)
{
    // The grandfather made a natural child of his own grandson's family.
    addChild(familyOfChild, gp);
    for (const char* role : {"FATHER", "WIFE", "SON", "MOTHER"}) {
        TfmSearch d;
        d.PrepareKind(SearchKindId::Person, -1, {QString::fromLatin1(role), child, wife}, false);
        EXPECT_GT(d.visibleRowCount(), 0) << role;
    }
    QSet<int> ancestors;
    GetAncestorIDs(conn(), child, ancestors);
    // The loop makes child his own ancestor and brings in wife as gp's mother. The adoptive
    // parents are absent, as the walk follows natural links.
    EXPECT_EQ(ancestors, (QSet<int>{father, mother, gp, gm, child, wife}));
}

TEST_F(PersonFilterTest, AgeFilterFollowsTheBoxWithoutRequery)
{
    mainState().FatherAgeMin = 10;
    mainState().FatherAgeMax = 120;
    TfmSearch d;
    d.PrepareKind(SearchKindId::Person, -1, {QStringLiteral("FATHER"), child, -1}, false);
    // isVisibleTo() is used because the dialog itself is never shown here.
    ASSERT_TRUE(d.cbCheckAge->isVisibleTo(&d));
    ASSERT_TRUE(d.personFilter().birthYears.has_value());
    // The earliest year is 1900 - 120 = 1780 and the latest 1905 - 10 = 1895, so the widest span
    // that fits either end of the child's date.
    EXPECT_EQ(*d.personFilter().birthYears, std::make_pair(1780, 1895));
    EXPECT_FALSE(d.cbCheckAge->isChecked());
    EXPECT_EQ(listed(d), sorted(L({"gp", "father", "uncle", "sisHusband", "strangerM"})));
    d.cbCheckAge->setChecked(true);
    // gp (1840) and father (1870) fit. uncle (1700) is too early, strangerM (1896) misses by one
    // year, and sisHusband has no birth date to check.
    EXPECT_EQ(listed(d), sorted(L({"gp", "father"})));
    d.cbCheckAge->setChecked(false);
    EXPECT_EQ(listed(d), sorted(L({"gp", "father", "uncle", "sisHusband", "strangerM"})));
    // The box is remembered for the next parent pick.
    d.cbCheckAge->setChecked(true);
    // Closing the dialog stores the box, even with a rejected result.
    d.done(QDialog::Rejected);
    TfmSearch again;
    again.PrepareKind(SearchKindId::Person, -1, {QStringLiteral("MOTHER"), child, -1}, false);
    EXPECT_TRUE(again.cbCheckAge->isChecked());

    // A period or an unknown year: no filter at all.
    for (int kind : {3, 1}) {
        // Kind 3 builds a period from 1900 to 1910; the other pass uses a date whose year is
        // unknown.
        const int date = kind == 3 ? addDate(1900, -1, -1, 3, 1910) : addDate(-1);
        exec(QStringLiteral("UPDATE PERS SET BIRTH_DATE_ID = ? WHERE PERS_ID = ?"), {{{}, date}, {{}, child}});
        TfmSearch p;
        p.PrepareKind(SearchKindId::Person, -1, {QStringLiteral("FATHER"), child, -1}, false);
        EXPECT_FALSE(p.personFilter().birthYears.has_value()) << kind;
        // The full list is expected although the box was last remembered as ticked.
        EXPECT_EQ(listed(p), sorted(L({"gp", "father", "uncle", "sisHusband", "strangerM"}))) << kind;
    }
}

TEST_F(PersonFilterTest, EventRoleLimitCountsOnlyWhenSet)
{
    const QVariant mainRole = scalar(QStringLiteral("SELECT EVEN_TYPE_MEM_ID FROM EVEN_TYPE_MEM WHERE EVEN_TYPE_ID = 67 AND "
                                                    "IS_MAIN <> 0 ORDER BY EVEN_TYPE_MEM_ID LIMIT 1"));
    ASSERT_TRUE(mainRole.isValid());
    // Gives child one event of this type in its main role, the state that a limit of 1 must
    // detect.
    exec(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID) VALUES (67, ?)"), {{{}, child}});
    const int ev = static_cast<int>(conn().lastInsertId());
    exec(QStringLiteral("INSERT INTO PERS_EVEN_MEM (PERS_EVEN_ID, EVEN_TYPE_MEM_ID, PERS_ID) VALUES (?, ?, ?)"),
         {{{}, ev}, {{}, mainRole}, {{}, child}});
    // The role may be restricted to one sex; child is male, so he can be listed when there is no
    // restriction or it is "M".
    const QString sex = eventRoleSex(conn(), 67, mainRole.toInt());
    // NULL and 0 both mean no limit, and a null QVariant also converts to 0. With 1, child's
    // existing event uses up the limit and he drops out.
    for (const QVariant& limit : {QVariant(), QVariant(0), QVariant(1)}) {
        exec(QStringLiteral("UPDATE EVEN_TYPE SET ET_COUNT = ? WHERE EVEN_TYPE_ID = 67"), {{{}, limit}});
        TfmSearch d;
        d.PrepareKind(SearchKindId::Person, -1, {QStringLiteral("EVENT"), 67, mainRole.toInt()}, false);
        const bool childListed = d.shownKeys().contains(child);
        EXPECT_EQ(childListed, limit.toInt() != 1 && (sex.isEmpty() || sex == QLatin1String("M"))) << limit.toString().toStdString();
    }
}

} // namespace
