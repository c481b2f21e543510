/*
 * Drives UnlinkRelative and UnlinkFamChild on a project database, with scripted answers in place
 * of a user, and compares the families left behind as one short string. The fixture creates five
 * people and installs its own Editors object, so a family deletion requested during the unlinking
 * arrives back here and can be made to fail. unlink() feeds the answers and records the questions,
 * and state() then renders FAM and CHILD. Expected strings depend on row order, so people and
 * families must be created in the order shown.
 */
#include "database/panels/Unlink.h"

#include "database/relations/RelationEditors.h"
#include "platform/db/Statement.h"
#include "support/DmTestProject.h"

namespace kl::test {

namespace {

// Deletes a family with its child links inside the caller's transaction, or
// refuses when told to.
class Editors : public RelationEditors {
public:
    // While true, DeleteFam reports failure without touching the database, which forces the caller
    // onto its rollback path.
    bool fail = false;
    bool DeleteFam(int famId, bool) override
    {
        if (fail)
            return false;
        // Child links go first, so no link ever refers to a family that is already gone.
        dmMain->ADOConnection.exec(QStringLiteral("DELETE FROM CHILD WHERE FAM_ID = ?"), {{{}, famId}});
        dmMain->ADOConnection.exec(QStringLiteral("DELETE FROM FAM WHERE FAM_ID = ?"), {{{}, famId}});
        return true;
    }
    // Reports success but deletes nobody, so the people remain for later cases.
    bool DeleteEvenPers(int, bool) override { return true; }
    // Acts like a dialog confirmed with default values; an empty optional would carry no
    // parameters.
    std::optional<FamilyParams> askFamilyParams(const QString&, const QString&) override { return FamilyParams{}; }
};

class Unlink : public DmTestProject {
public:
    void SetUp() override
    {
        DmTestProject::SetUp();
        // Registers a pointer to a member of this fixture, so TearDown has to withdraw it before
        // the fixture object is destroyed.
        setRelationEditors(&editors);
        // C is the person whose relatives are unlinked. People are created before any test adds
        // families, and their ids rise in this order, which fixes the order of children in
        // state().
        c = addPerson(QStringLiteral("C"));
        f = addPerson(QStringLiteral("F"));
        m = addPerson(QStringLiteral("M"), QStringLiteral("F"));
        s1 = addPerson(QStringLiteral("S1"));
        s2 = addPerson(QStringLiteral("S2"));
    }
    void TearDown() override
    {
        setRelationEditors(nullptr);
        DmTestProject::TearDown();
    }
    QString name(const QVariant& id)
    {
        if (id.isNull())
            return QStringLiteral("-");
        return scalar(QStringLiteral("SELECT DISPLAY_NAME FROM PERS WHERE PERS_ID = ?"), {{{}, id}}).toString();
    }
    // Families as "man+woman:children" in key order.
    QString state()
    {
        // For example "F+M:S1,S2 -+M:C" is a couple with two children followed by a later family
        // without a man. A dash marks an empty partner, and no families at all give an empty
        // string.
        QStringList out;
        db::Statement st(conn(), QStringLiteral("SELECT FAM_ID, PERS1_ID, PERS2_ID FROM FAM ORDER BY FAM_ID"));
        while (st.step()) {
            QStringList kids;
            db::Statement k(conn(), QStringLiteral("SELECT PERS_ID FROM CHILD WHERE FAM_ID = ? ORDER BY PERS_ID"));
            k.bind(1, st.value(0));
            while (k.step())
                kids << name(k.value(0));
            out << name(st.value(1)) + QLatin1Char('+') + name(st.value(2)) + QLatin1Char(':') + kids.join(QLatin1Char(','));
        }
        return out.join(QLatin1Char(' '));
    }
    // Answers are used up in order and any further question gets No. The list of questions is
    // cleared first, so afterwards it holds those of this call alone.
    UnlinkResult unlink(int role, int persId, int parentId, std::vector<bool> answers)
    {
        size_t i = 0;
        asked.clear();
        return UnlinkRelative(*dm, c, QStringLiteral("C"), UnlinkRow{role, persId, parentId, name(persId)},
                              [&](const QString& q) {
                                  asked << q;
                                  // Indexing a vector<bool> yields a proxy object; the cast gives
                                  // both branches, and so the lambda, a plain bool.
                                  return i < answers.size() ? static_cast<bool>(answers[i++]) : false;
                              });
    }
    // Removing a child, role 31, passes the id of the CHILD row where the other roles pass a
    // person id.
    int childId(int fam, int pers)
    {
        return scalar(QStringLiteral("SELECT CHILD_ID FROM CHILD WHERE FAM_ID = ? AND PERS_ID = ?"), {{{}, fam}, {{}, pers}}).toInt();
    }

    Editors editors;
    int c = 0, f = 0, m = 0, s1 = 0, s2 = 0;
    QStringList asked;
};

} // namespace

// Each case builds its families, unlinks one relative and compares the whole resulting state. The
// returned UnlinkResult is not looked at here; the cases are judged by the database alone.
TEST_F(Unlink, Cases)
{
    struct Case {
        const char* what;
        std::function<void(Unlink&)> setup;
        std::function<UnlinkResult(Unlink&)> run;
        const char* expected;
    };
    // The first argument of unlink() is the role: 1 mother, 2 father, 3 husband, 6 adoptive
    // father, 12 grandfather, 31 child. The first answer confirms the unlinking; for a parent the
    // second says whether the other parent remains one, so {true, false} leaves "F+M:" with C in
    // no family. The placeholder father and the grandfather leave the state as it was.
    const Case cases[] = {
        {"father of an only child, Yes",
         [](Unlink& t) { t.addChild(t.addFamily(t.f, t.m), t.c); },
         [](Unlink& t) { return t.unlink(2, t.f, t.c, {true, true}); }, "-+M:C"},
        {"father of an only child, Yes, the mother has a family without a man",
         [](Unlink& t) {
             // M ends up with a single family without a man, not two, although she already had one
             // before the unlinking.
             t.addChild(t.addFamily(t.f, t.m), t.c);
             t.addFamily(QVariant(), t.m);
         },
         [](Unlink& t) { return t.unlink(2, t.f, t.c, {true, true}); }, "-+M:C"},
        {"father of one of three children, Yes",
         [](Unlink& t) {
             // The siblings must keep their father, so the couple stays and C moves to a family of
             // its own. It has a higher FAM_ID and therefore comes second in the string.
             const int fam = t.addFamily(t.f, t.m);
             t.addChild(fam, t.c);
             t.addChild(fam, t.s1);
             t.addChild(fam, t.s2);
         },
         [](Unlink& t) { return t.unlink(2, t.f, t.c, {true, true}); }, "F+M:S1,S2 -+M:C"},
        {"father, No",
         [](Unlink& t) { t.addChild(t.addFamily(t.f, t.m), t.c); },
         [](Unlink& t) { return t.unlink(2, t.f, t.c, {true, false}); }, "F+M:"},
        {"father of a family without a mother",
         [](Unlink& t) { t.addChild(t.addFamily(t.f, QVariant()), t.c); },
         [](Unlink& t) { return t.unlink(2, t.f, t.c, {true}); }, ""},
        {"mother, Yes, one of two children",
         [](Unlink& t) {
             // The mirror of the father's case: S1 keeps both parents, and C goes to a family with
             // F alone.
             const int fam = t.addFamily(t.f, t.m);
             t.addChild(fam, t.c);
             t.addChild(fam, t.s1);
         },
         [](Unlink& t) { return t.unlink(1, t.m, t.c, {true, true}); }, "F+M:S1 F+-:C"},
        {"husband of a childless family",
         [](Unlink& t) {
             // C plays the wife here, so her sex is set first. Without children nothing holds the
             // family together after the husband leaves, and it disappears.
             t.exec(QStringLiteral("UPDATE PERS SET SEX = 'F' WHERE PERS_ID = ?"), {{{}, t.c}});
             t.addFamily(t.f, t.c);
         },
         [](Unlink& t) { return t.unlink(3, t.f, t.c, {true}); }, ""},
        {"husband of a family with children",
         [](Unlink& t) { t.addChild(t.addFamily(t.f, t.c), t.s1); },
         [](Unlink& t) { return t.unlink(3, t.f, t.c, {true}); }, "-+C:S1"},
        {"last child of a couple",
         [](Unlink& t) { t.addChild(t.addFamily(t.c, t.m), t.s1); },
         [](Unlink& t) { return t.unlink(31, t.s1, t.childId(1, t.s1), {true}); }, "C+M:"},
        {"last child of one partner",
         [](Unlink& t) { t.addChild(t.addFamily(t.c, QVariant()), t.s1); },
         [](Unlink& t) { return t.unlink(31, t.s1, t.childId(1, t.s1), {true}); }, ""},
        {"adoptive father, Yes",
         [](Unlink& t) {
             // Both children are linked with type 2. Unlike the siblings above, S1 loses the
             // father together with C, and no second family appears.
             const int fam = t.addFamily(t.f, t.m);
             t.addChild(fam, t.c, 2);
             t.addChild(fam, t.s1, 2);
         },
         [](Unlink& t) { return t.unlink(6, t.f, t.c, {true, true}); }, "-+M:C,S1"},
        {"placeholder father",
         [](Unlink& t) { t.addChild(t.addFamily(QVariant(), t.m), t.c); },
         [](Unlink& t) { return t.unlink(2, -1, t.c, {true, true}); }, "-+M:C"},
        {"grandfather",
         [](Unlink& t) { t.addChild(t.addFamily(t.f, t.m), t.c); },
         [](Unlink& t) { return t.unlink(12, t.s1, t.f, {true}); }, "F+M:C"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        exec(QStringLiteral("DELETE FROM CHILD"));
        exec(QStringLiteral("DELETE FROM FAM"));
        // Dropping the counter makes FAM_ID start at 1 again in each case, which the cases calling
        // childId(1, ...) rely on.
        exec(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = 'FAM'"));
        // Must come before run, whose lambda looks up the CHILD row that setup creates.
        k.setup(*this);
        k.run(*this);
        EXPECT_EQ(state(), QString::fromLatin1(k.expected));
    }
}

TEST_F(Unlink, AskedBeforeWritingAndRolledBackWhole)
{
    const int fam = addFamily(f, m);
    addChild(fam, c);
    addFamily(QVariant(), m); // the mother's family without a man
    const QString before = state();
    // A No to the first question ends the call before anything is written.
    EXPECT_EQ(unlink(2, f, c, {false}), UnlinkResult::Cancelled);
    EXPECT_EQ(state(), before);
    // The family delete fails after the child moved: nothing stays changed.
    editors.fail = true;
    EXPECT_EQ(unlink(2, f, c, {true, true}), UnlinkResult::Failed);
    EXPECT_EQ(asked.size(), 2);
    // The second question names the remaining parent and the child, so it can be asked before any
    // change is made.
    EXPECT_EQ(asked[1], QStringLiteral("M is mother for C?"));
    EXPECT_EQ(state(), before);
    // Parent id -1 is the placeholder; it is refused before any question, so the prepared Yes
    // stays unused.
    EXPECT_EQ(unlink(2, -1, c, {true}), UnlinkResult::NotAllowed);
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(Unlink, ChildOfAFamilyPage)
{
    const int fam = addFamily(f, m);
    const int daughter = addPerson(QStringLiteral("D"), QStringLiteral("F"));
    // Link type 2 and the sex "F" together produce the words "adopted daughter" in the question.
    const int link = addChild(fam, daughter, 2);
    asked.clear();
    EXPECT_EQ(UnlinkFamChild(*dm, link, [this](const QString& q) { asked << q; return true; }), UnlinkResult::Done);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], QStringLiteral("Do you really want to unlink the adopted daughter D ?"));
    EXPECT_EQ(state(), QStringLiteral("F+M:"));
    // The first call removed the CHILD row, so the same link id now finds nothing and is refused
    // without changes.
    EXPECT_EQ(UnlinkFamChild(*dm, link, [](const QString&) { return true; }), UnlinkResult::NotAllowed);
}

} // namespace kl::test
