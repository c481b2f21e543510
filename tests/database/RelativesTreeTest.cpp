/*
 * Builds the list of relatives for one person at a time from a family fixture and checks both its
 * rows and the menu commands that come with it. Most tests write rows through the fixture, close
 * the query over persons, call tree() with a name and compare rows(), which turns each node into
 * one line of text. Names stand for ids throughout: the fixture's ids map links them, and person()
 * adds to it, so a person must be registered there before a test can ask for the tree by name. The
 * command tests read the menu entries and flags directly instead.
 */
#include "database/panels/RelativesTree.h"

#include "support/FamilyFixture.h"

namespace kl::test {

namespace {

// A node as "ROLE_ID|PERS|PARENT|ROLE_NAME|PERS_NAME"; persons by their
// fixture names, -1 kept, CHILD ids as "c:<child name>".
class RelativesTreeTest : public FamilyFixture {
protected:
    // Searches the ids map backwards, from id to name. An id that no name holds is printed as its
    // number, so a wrong row still shows up readably in a failed comparison.
    QString who(int id) const
    {
        if (id == -1)
            return QStringLiteral("-1");
        for (auto it = ids.begin(); it != ids.end(); ++it)
            if (it.value() == id)
                return it.key();
        return QString::number(id);
    }
    // Goes from a CHILD row to the person in it, then to the name; the "c:" prefix keeps such a
    // parent apart from a plain person in the expected text.
    QString childOf(int childId)
    {
        const int pers = scalar(QStringLiteral("SELECT PERS_ID FROM CHILD WHERE CHILD_ID = ?"), {{{}, childId}}).toInt();
        return QStringLiteral("c:") + who(pers);
    }
    QStringList rows(const RelativesTree& tree)
    {
        QStringList out;
        for (const RelativeNode& n : tree.nodes) {
            // In rows with these three roles PERS_PARENT_ID holds a CHILD_ID, elsewhere a person's
            // id or -1. Reading one kind as the other could print the name of an unrelated person,
            // since both are plain numbers.
            const bool viaChild = n.ROLE_ID == 5 || n.ROLE_ID == 31 || n.ROLE_ID == 32;
            out << QStringLiteral("%1|%2|%3|%4|%5")
                       .arg(n.ROLE_ID)
                       .arg(who(n.PERS_ID), viaChild ? childOf(n.PERS_PARENT_ID) : who(n.PERS_PARENT_ID),
                            n.ROLE_NAME, n.PERS_NAME);
        }
        return out;
    }
    // Reads the sex back from PERS because BuildRelativesTree takes it as an argument and does not
    // get it from this fixture. A name missing from ids gives id 0 here, not an error.
    RelativesTree tree(const QString& name)
    {
        const int id = ids.value(name);
        const QString sex = scalar(QStringLiteral("SELECT SEX FROM PERS WHERE PERS_ID = ?"), {{{}, id}}).toString();
        return BuildRelativesTree(*dm, id, sex);
    }
    // Registers the new id under the name so that tree() and who() can find it. A name used twice
    // in one test would replace the earlier entry, and the first person would then print as a
    // number.
    int person(const QString& name, const QString& sex)
    {
        const int id = addPerson(name, sex);
        ids[name] = id;
        return id;
    }
    // Call this after writing rows and before the next tree(). It only closes the query; the tests
    // do not open it again themselves, except where the whole file is reopened.
    void reopen() { dm->qryPersAll->close(); }
};

} // namespace

// A create row has -1 as the person, the person it would be added to as the parent, and the
// bracketed text as the name. With no parents there is nobody to hang grandparents on, and without
// siblings the group row 51 is left out.
TEST_F(RelativesTreeTest, LoneManGetsCreateRowsAndNoGroup)
{
    person(QStringLiteral("O"), QStringLiteral("M"));
    reopen();
    EXPECT_EQ(rows(tree(QStringLiteral("O"))),
              (QStringList{QStringLiteral("2|-1|O|Father|[Create father]"), QStringLiteral("1|-1|O|Mother|[Create mother]"),
                           QStringLiteral("4|-1|O|Wife|[Create wife]")}));
}

TEST_F(RelativesTreeTest, SiblingsOfEveryKind)
{
    const QStringList s1 = rows(tree(QStringLiteral("S1")));
    // Parents A and B with their missing parents, then the siblings.
    EXPECT_EQ(s1.mid(0, 6),
              (QStringList{QStringLiteral("2|A|S1|Father|A"), QStringLiteral("1|B|S1|Mother|B"),
                           QStringLiteral("12|-1|A|Grandfather|[Create Grandfather]"),
                           QStringLiteral("11|-1|A|Grandmother|[Create Grandmother]"),
                           QStringLiteral("12|-1|B|Grandfather|[Create Grandfather]"),
                           QStringLiteral("11|-1|B|Grandmother|[Create Grandmother]")}));
    // The group row belongs to no person, so both ids are -1 and its empty name leaves the closing
    // bar. From here on only presence is checked, not the order of the siblings.
    EXPECT_TRUE(s1.contains(QStringLiteral("51|-1|-1|Brothers / Sisters|")));
    EXPECT_TRUE(s1.contains(QStringLiteral("5|X|c:X|Brother|X")));
    EXPECT_TRUE(s1.contains(QStringLiteral("5|K8|c:K8|Half brother|K8")));
    EXPECT_TRUE(s1.contains(QStringLiteral("5|K10|c:K10|Prenatal sister|K10")));

    // X was adopted later (family 9): every sibling is a foster one.
    const QStringList x = rows(tree(QStringLiteral("X")));
    // The word depends on whose tree it is: S1 lists X as a plain Brother above, while X lists S1
    // as a Foster sister. K8 likewise changes from Half brother to Foster brother.
    EXPECT_TRUE(x.contains(QStringLiteral("5|S1|c:S1|Foster sister|S1")));
    EXPECT_TRUE(x.contains(QStringLiteral("5|S2|c:S2|Foster brother|S2")));
    EXPECT_TRUE(x.contains(QStringLiteral("5|K8|c:K8|Foster brother|K8")));
    EXPECT_TRUE(x.contains(QStringLiteral("5|K10|c:K10|Foster sister|K10")));
    // Adoptive parents have their own role codes, 6 and 7 beside 2 and 1. Their missing parents
    // keep code 12 or 11 and differ by the role name, while the create text stays the same.
    EXPECT_TRUE(x.contains(QStringLiteral("6|C|X|Father (adoptive)|C")));
    EXPECT_TRUE(x.contains(QStringLiteral("7|D|X|Mother (Adoptive)|D")));
    EXPECT_TRUE(x.contains(QStringLiteral("12|-1|C|Grandfather (Adoptive)|[Create Grandfather]")));
    // X's partners: W11 with K11, then the civil wife W12 without children.
    const int w11 = x.indexOf(QStringLiteral("4|W11|X|Wife|W11"));
    // indexOf gives -1 for a missing row, and the checks below would then look at the start of the
    // list, so the test stops here.
    ASSERT_GE(w11, 0);
    EXPECT_EQ(x.value(w11 + 1), QStringLiteral("31|K11|c:K11|Son|K11"));
    EXPECT_EQ(x.value(w11 + 2), QStringLiteral("4|W12|X|Wife|W12"));
}

// The panel keeps its prepared queries between persons: what it shows must
// still follow the rows, a reopened file and a family list of another length.
TEST_F(RelativesTreeTest, KeptQueriesFollowRowsAndReopenedFile)
{
    // This first build comes before the changes on purpose: it lets the panel prepare its queries,
    // which the later builds then have to use on changed rows.
    const QStringList before = rows(tree(QStringLiteral("S1")));
    // K8 must be listed at first, or its absence after the delete would prove nothing.
    ASSERT_TRUE(before.contains(QStringLiteral("5|K8|c:K8|Half brother|K8")));

    // A sibling leaves and a new one comes: the next build sees both.
    exec(QStringLiteral("DELETE FROM CHILD WHERE PERS_ID = ?"), {{{}, ids.value(QStringLiteral("K8"))}});
    const int y = person(QStringLiteral("Y"), QStringLiteral("F"));
    // Family 7 is that of A and B, the parents of S1, so Y becomes a full sister.
    addChild(7, y);
    reopen();
    QStringList after = rows(tree(QStringLiteral("S1")));
    EXPECT_FALSE(after.contains(QStringLiteral("5|K8|c:K8|Half brother|K8")));
    EXPECT_TRUE(after.contains(QStringLiteral("5|Y|c:Y|Sister|Y")));

    // X has two families of parents, S1 one: the same text with lists of two
    // lengths gives each its own siblings.
    EXPECT_TRUE(rows(tree(QStringLiteral("X"))).contains(QStringLiteral("5|S2|c:S2|Foster brother|S2")));

    // The file closed and opened again: the kept statements belong to the old
    // handle and must not be used.
    const QString path = dm->ADOConnection.path();
    dm->qryPersAll->close();
    dm->ADOConnection.close();
    dm->ADOConnection.open(path);
    dm->qryPersAll->open();
    // No row was written since the list in "after" was taken, so the whole list must match, order
    // included.
    EXPECT_EQ(rows(tree(QStringLiteral("S1"))), after);
}

TEST_F(RelativesTreeTest, AncestorsInOrderWithGreatGrandparents)
{
    const int gf = person(QStringLiteral("GF"), QStringLiteral("M"));
    // A family with a father only: the grandmother of this branch stays a create row.
    const int fam = addFamily(gf, QVariant());
    addChild(fam, ids.value(QStringLiteral("A")));
    reopen();
    const QStringList s1 = rows(tree(QStringLiteral("S1")));
    // Ancestors go branch by branch: A's parents, then GF's missing parents, then B's. The missing
    // grandmother gets no rows above her, having no id to serve as their parent. Nine rows are
    // taken so that the group row is seen to follow the ancestors directly.
    EXPECT_EQ(s1.mid(0, 9),
              (QStringList{QStringLiteral("2|A|S1|Father|A"), QStringLiteral("1|B|S1|Mother|B"),
                           QStringLiteral("12|GF|A|Grandfather|GF"),
                           QStringLiteral("11|-1|A|Grandmother|[Create Grandmother]"),
                           QStringLiteral("102|-1|GF|Great Grandfather|[Create Great Grandfather]"),
                           QStringLiteral("101|-1|GF|Great Grandmother|[Create Great Grandmother]"),
                           QStringLiteral("12|-1|B|Grandfather|[Create Grandfather]"),
                           QStringLiteral("11|-1|B|Grandmother|[Create Grandmother]"),
                           QStringLiteral("51|-1|-1|Brothers / Sisters|")}));
}

TEST_F(RelativesTreeTest, TwinsAndPartnersOfAWoman)
{
    // Gives every child of family 7 the same twins number, S1 and X among them, so the mark is
    // expected both between siblings and in the parent's list of children.
    exec(QStringLiteral("UPDATE CHILD SET TWINS_ID = 1 WHERE FAM_ID = 7"));
    const int w = person(QStringLiteral("W"), QStringLiteral("F"));
    const int h1 = person(QStringLiteral("H1"), QStringLiteral("M"));
    const int h2 = person(QStringLiteral("H2"), QStringLiteral("M"));
    // The two marriages of W differ in the husband and in IS_RAZVOD: 1 makes H1 an Ex-husband, 0
    // leaves H2 a Husband.
    exec(QStringLiteral("INSERT INTO FAM (FAM_ID, PERS1_ID, PERS2_ID, TYPE_ID, IS_RAZVOD) VALUES (20, ?, ?, 1, 1)"),
         {{{}, h1}, {{}, w}});
    exec(QStringLiteral("INSERT INTO FAM (FAM_ID, PERS1_ID, PERS2_ID, TYPE_ID, IS_RAZVOD) VALUES (21, ?, ?, 1, 0)"),
         {{{}, h2}, {{}, w}});
    reopen();
    EXPECT_TRUE(rows(tree(QStringLiteral("S1"))).contains(QStringLiteral("5|X|c:X|Brother-Twins|X")));
    EXPECT_TRUE(rows(tree(QStringLiteral("A"))).contains(QStringLiteral("32|S1|c:S1|Daughter-Twins|S1")));
    EXPECT_TRUE(rows(tree(QStringLiteral("A"))).contains(QStringLiteral("31|X|c:X|Son-Twins|X")));
    const QStringList wRows = rows(tree(QStringLiteral("W")));
    // mid(2) skips the create rows for father and mother. The rest must be exactly the two
    // husbands, so no row to create one is offered once a partner exists.
    EXPECT_EQ(wRows.mid(2), (QStringList{QStringLiteral("3|H1|W|Ex-husband|H1"), QStringLiteral("3|H2|W|Husband|H2")}));
}

// Each tie of a child (CHILD.TYPE_ID) has its word; a value no tie has
// reads as natural.
TEST_F(RelativesTreeTest, ChildrenOfEveryTie)
{
    const int f = person(QStringLiteral("F"), QStringLiteral("M"));
    exec(QStringLiteral("INSERT INTO FAM (FAM_ID, PERS1_ID, TYPE_ID, IS_RAZVOD) VALUES (30, ?, 1, 0)"), {{{}, f}});
    struct Case {
        const char* name;
        const char* sex;
        int tie;
        const char* row;
    };
    // The sex picks the role code and the noun, the tie picks the ending: F with tie 3 gives 32
    // and "Daughter (foster)". Sex N shares code 31 with sons but reads "Child".
    const Case cases[] = {
        {"T1", "M", 1, "31|T1|c:T1|Son|T1"},
        {"T2", "F", 2, "32|T2|c:T2|Daughter (Adoptive)|T2"},
        {"T3", "M", 3, "31|T3|c:T3|Son (foster)|T3"},
        {"T4", "F", 3, "32|T4|c:T4|Daughter (foster)|T4"},
        {"T5", "N", 3, "31|T5|c:T5|Child (foster)|T5"},
        {"T6", "M", 4, "31|T6|c:T6|Son (sealing)|T6"},
        {"T7", "F", 9, "32|T7|c:T7|Daughter|T7"},
    };
    // All children go into the one family first, so a single build below serves every case.
    for (const Case& c : cases) {
        const int id = person(QString::fromLatin1(c.name), QString::fromLatin1(c.sex));
        exec(QStringLiteral("INSERT INTO CHILD (FAM_ID, PERS_ID, TYPE_ID) VALUES (30, ?, ?)"), {{{}, id}, {{}, c.tie}});
    }
    reopen();
    const QStringList fRows = rows(tree(QStringLiteral("F")));
    for (const Case& c : cases)
        EXPECT_TRUE(fRows.contains(QString::fromLatin1(c.row))) << c.row << "\n" << fRows.join(QLatin1Char('\n')).toStdString();
}

TEST_F(RelativesTreeTest, BrotherAndSisterMenus)
{
    const RelativesTree s1 = tree(QStringLiteral("S1"));
    // One entry per natural family of parents. The family id 7 appears both as the tag and at the
    // end of the entry's name.
    ASSERT_EQ(s1.commands.brothers.size(), 1u);
    EXPECT_EQ(s1.commands.brothers[0].name, QStringLiteral("bnNewBrotherRibbon7"));
    EXPECT_EQ(s1.commands.sisters[0].name, QStringLiteral("bnNewSisterRibbon7"));
    EXPECT_EQ(s1.commands.brothers[0].tag, 7);
    EXPECT_EQ(s1.commands.brothers[0].caption, QStringLiteral("Father: A Mother: B"));
    EXPECT_TRUE(s1.commands.twinsEnabled);
    EXPECT_FALSE(s1.commands.fatherMissing);

    // Only adopted: no entries.
    const int lone = person(QStringLiteral("L"), QStringLiteral("F"));
    // C fills the adoptive father's place and the mother is left empty, which is why only
    // adopMotherMissing is expected to be true below.
    const int adoptive = addFamily(ids.value(QStringLiteral("C")), QVariant());
    addChild(adoptive, lone, 2);
    // A family without a mother names her "not defined".
    const int m = person(QStringLiteral("M1"), QStringLiteral("M"));
    const int fam = addFamily(ids.value(QStringLiteral("A")), QVariant());
    addChild(fam, m);
    reopen();
    const RelativesTree l = tree(QStringLiteral("L"));
    EXPECT_TRUE(l.commands.brothers.empty());
    EXPECT_TRUE(l.commands.sisters.empty());
    EXPECT_FALSE(l.commands.adopFatherMissing);
    EXPECT_TRUE(l.commands.adopMotherMissing);
    const RelativesTree m1 = tree(QStringLiteral("M1"));
    // A is now the father in two families, yet M1 gets one entry: the entries follow the person's
    // own parents, not the father's other families.
    ASSERT_EQ(m1.commands.brothers.size(), 1u);
    EXPECT_EQ(m1.commands.brothers[0].caption, QStringLiteral("Father: A Mother: <not defined>"));
    EXPECT_TRUE(m1.commands.motherMissing);
}

TEST_F(RelativesTreeTest, SonEntriesPerWifeThenClosingEntry)
{
    const int second = person(QStringLiteral("W2"), QStringLiteral("F"));
    addFamily(ids.value(QStringLiteral("K11")), ids.value(QStringLiteral("W11")));
    addFamily(ids.value(QStringLiteral("K11")), second);
    reopen();
    const RelativesTree k = tree(QStringLiteral("K11"));
    ASSERT_EQ(k.commands.sons.size(), 3u);
    EXPECT_EQ(k.commands.sons[0].caption, QStringLiteral("Mother: W11"));
    // Here the tag is the id of the other parent, unlike the brother entries, whose tag is a
    // family. The closing entry, for a parent not known yet, has tag 0.
    EXPECT_EQ(k.commands.sons[0].tag, ids.value(QStringLiteral("W11")));
    EXPECT_EQ(k.commands.sons[1].tag, second);
    EXPECT_EQ(k.commands.sons[2].caption, QStringLiteral("Mother: No data, set later."));
    EXPECT_EQ(k.commands.sons[2].tag, 0);
    EXPECT_TRUE(k.commands.childSubMenus);
    // A lone woman: plain buttons, the closing entries still there.
    person(QStringLiteral("Z"), QStringLiteral("F"));
    reopen();
    const RelativesTree z = tree(QStringLiteral("Z"));
    // The list of a person without partners still holds its closing entry, so the choice between
    // menu and plain button must be taken from childSubMenus, not from an empty list.
    EXPECT_FALSE(z.commands.childSubMenus);
    ASSERT_EQ(z.commands.daughters.size(), 1u);
    EXPECT_EQ(z.commands.daughters[0].caption, QStringLiteral("Father: No data, set later."));
    // Unknown sex: no partners, no children.
    person(QStringLiteral("N"), QStringLiteral("N"));
    reopen();
    const RelativesTree n = tree(QStringLiteral("N"));
    EXPECT_FALSE(n.commands.knownSex);
    // Just the create rows for father and mother remain; there is no row to create a partner, as
    // its role would be either wife or husband.
    EXPECT_EQ(n.nodes.size(), 2u);
}

} // namespace kl::test
