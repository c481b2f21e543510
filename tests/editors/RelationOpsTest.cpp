/*
 * Runs the relation operations (AddFather, AddHusband, LinkPartners and their siblings) on a small
 * project and compares the families and events left in the database with short expected strings. A
 * test creates persons and families, queues the answers to the dialogs it expects, calls one
 * operation and then reads the tables back. The queues must be filled before the call, because the
 * dialogs open inside it. The table-driven tests rebuild the project for each row but keep the
 * same fixture object, so the queues and the log of asked questions outlive a row. The later tests
 * cover rollback after a failure or a cancelled dialog, and refusals that must write nothing.
 */
#include "RelationTestBase.h"

#include "common/report/TfmTrace.h"

#include "database/relations/CoupleEvents.h"
#include "database/relations/RelationOps.h"
#include "platform/db/Statement.h"

#include <functional>

namespace kl::test {

namespace {

using ui::Button;

// One scenario of the first test. An empty list of events means that the operation must leave no
// event at all.
struct Case {
    const char* name;
    // Builds the persons and families, scripts the answers, runs the operation.
    std::function<bool(RelationTest&)> run;
    // What the operation itself returns. This is separate from what it wrote: a closed family
    // choice gives true with nothing linked, and cancelled parameters give false with a changed
    // birth event.
    bool result;
    QStringList families;
    QStringList events;
};

// Gives the suite its name. The case lambdas reach the helpers through a RelationTest&, which
// works because the base declares them public; protected members could not be called that way from
// here.
class RelationOps : public RelationTest {};

// Decodes the literals as UTF-8, so names outside ASCII would compare correctly too.
QStringList L(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* i : items)
        out << QString::fromUtf8(i);
    return out;
}

} // namespace

TEST_F(RelationOps, OperationsWriteFamiliesChildrenAndEvents)
{
    // Reading the expected strings: "P/-: C" is a family with the man P, no woman and the child C.
    // "67 C/- [1=C 3=P]" is an event of type 67 whose first person is C and whose second is null,
    // with C in role 1 and P in role 3. A mother shows up as role 2. Both lists are in key order,
    // so the order of the entries matters as well.
    const std::vector<Case> cases = {
        {"father without families for an unlinked child",
         [](RelationTest& t) {
             const int c = t.person(QStringLiteral("C"), QStringLiteral("M"));
             return AddFather(c, t.person(QStringLiteral("P"), QStringLiteral("M")));
         },
         true, L({"P/-: C"}), L({"67 C/- [1=C 3=P]"})},
        {"father of a child of its mother's half family, the couple has a family: the child moves",
         [](RelationTest& t) {
             const int m = t.person(QStringLiteral("M"), QStringLiteral("F"));
             const int p = t.person(QStringLiteral("P"), QStringLiteral("M"));
             const int c = t.person(QStringLiteral("C"), QStringLiteral("M"));
             // The half family gets the lower key, yet the expected list holds P/M alone. Moving C
             // out therefore has to delete the emptied half family as well, which is the delete
             // that the failure test further down blocks.
             const int half = t.addFamily({}, m);
             t.addChild(half, c);
             t.addFamily(p, m);
             return AddFather(c, p);
         },
         true, L({"P/M: C"}), L({"67 C/- [1=C 2=M 3=P]"})},
        {"father completes the mother's half family after the parameters",
         [](RelationTest& t) {
             const int m = t.person(QStringLiteral("M"), QStringLiteral("F"));
             const int c = t.person(QStringLiteral("C"), QStringLiteral("M"));
             t.addChild(t.addFamily({}, m), c);
             // Completing a half family opens the parameters dialog. Index 0 is stored as kind 1,
             // which the listing leaves unmarked, and the couple gets an event of type 83. That
             // event is expected before the birth event, so it has the lower key.
             t.acceptFamily();
             return AddFather(c, t.person(QStringLiteral("P"), QStringLiteral("M")));
         },
         true, L({"P/M: C"}), L({"83 P/M [5=P 6=M]", "67 C/- [1=C 2=M 3=P]"})},
        {"cancelled parameters return false",
         [](RelationTest& t) {
             const int m = t.person(QStringLiteral("M"), QStringLiteral("F"));
             const int c = t.person(QStringLiteral("C"), QStringLiteral("M"));
             t.addChild(t.addFamily({}, m), c);
             // A false result does not mean that nothing was written. The family still lacks a
             // man, but the birth event already names P in role 3, so undoing the work is left to
             // the transaction around the call.
             t.cancelFamily();
             return AddFather(c, t.person(QStringLiteral("P"), QStringLiteral("M")));
         },
         false, L({"-/M: C"}), L({"67 C/- [1=C 2=M 3=P]"})}, // the caller rolls back
        {"completing a family without the other partner writes no couple event",
         [](RelationTest& t) {
             const int c = t.person(QStringLiteral("C"), QStringLiteral("M"));
             t.addChild(t.addFamily({}, {}), c);
             // The dialog still opens here: the check for pending modals below fails if this
             // answer is left over. Only the couple event is skipped, as there is no woman to name
             // in it.
             t.acceptFamily();
             return AddFather(c, t.person(QStringLiteral("P"), QStringLiteral("M")));
         },
         true, L({"P/-: C"}), L({"67 C/- [1=C 3=P]"})},
        {"the birth event keeps a mother the family does not name",
         [](RelationTest& t) {
             const int c = t.person(QStringLiteral("C"), QStringLiteral("M"));
             const int m = t.person(QStringLiteral("M"), QStringLiteral("F"));
             // Puts M into the birth event without creating a family. AddFather has to fill role 3
             // and leave role 2 as it is, while the new family stays P/- because it does not take
             // the mother from the event.
             SetBirthEventParents(c, kNoParent, m);
             return AddFather(c, t.person(QStringLiteral("P"), QStringLiteral("M")));
         },
         true, L({"P/-: C"}), L({"67 C/- [1=C 2=M 3=P]"})},
        {"mother chosen from the family choice: the existing family",
         [](RelationTest& t) {
             const int p = t.person(QStringLiteral("P"), QStringLiteral("M"));
             const int m = t.person(QStringLiteral("M"), QStringLiteral("F"));
             const int c = t.person(QStringLiteral("C"), QStringLiteral("F"));
             t.addFamily(p, m);
             // The answer is the index of the radio button, counted from 0. The first entry is the
             // existing P/M family.
             t.tasks.answer(0);
             return AddMother(c, m);
         },
         true, L({"P/M: C"}), L({"67 C/- [1=C 2=M 3=P]"})},
        {"family choice closed: nothing linked, still true",
         [](RelationTest& t) {
             const int p = t.person(QStringLiteral("P"), QStringLiteral("M"));
             t.addFamily(p, {});
             // An answer of -1 closes the choice without picking a family.
             t.tasks.answer(-1);
             return AddFather(t.person(QStringLiteral("C"), QStringLiteral("M")), p);
         },
         true, L({"P/-"}), {}},
        {"adoptive father: a half family of kind 1, no birth or adoption event",
         [](RelationTest& t) {
             const int c = t.person(QStringLiteral("C"), QStringLiteral("M"));
             // The link is marked (a) for adopted, and no event follows. AddAdopChild with both
             // parents, two cases below, does write an event of type 95.
             return AddAdopFather(c, t.person(QStringLiteral("P"), QStringLiteral("M")));
         },
         true, L({"P/-: C(a)"}), {}},
        {"child of a father only finds or creates the family without a woman",
         [](RelationTest& t) {
             const int p = t.person(QStringLiteral("P"), QStringLiteral("M"));
             const int m = t.person(QStringLiteral("M"), QStringLiteral("F"));
             t.addFamily(p, m);
             // A mother of 0 means none. The search wants a family whose woman is empty, so P/M is
             // passed over and a second family P/- is created after it.
             return AddChild(t.person(QStringLiteral("C"), QStringLiteral("M")), p, 0);
         },
         true, L({"P/M", "P/-: C"}), L({"67 C/- [1=C 3=P]"})},
        {"adopted twice: two links, two adoption events",
         [](RelationTest& t) {
             const int p = t.person(QStringLiteral("P"), QStringLiteral("M"));
             const int m = t.person(QStringLiteral("M"), QStringLiteral("F"));
             const int c = t.person(QStringLiteral("C"), QStringLiteral("M"));
             // The first call creates P/M and the second one reuses it. Links and events are not
             // checked for duplicates, so the same child appears twice in one family and each call
             // adds its own event.
             AddAdopChild(c, p, m);
             return AddAdopChild(c, p, m);
         },
         true, L({"P/M: C(a),C(a)"}), L({"95 C/- [139=C 140=P 141=M]", "95 C/- [139=C 140=P 141=M]"})},
        {"husband for a woman without a half family",
         [](RelationTest& t) {
             // Index 0 with the divorce box checked is listed as "k1 div": the kind is printed as
             // soon as either value differs from the default. The marriage event 83 is followed by
             // the divorce event 85.
             t.acceptFamily(0, true);
             // C++ leaves open which of the two arguments is evaluated first, so H and W may get
             // their keys in either order. The expected strings hold names and no person keys, so
             // they match both ways.
             return AddHusband(t.person(QStringLiteral("H"), QStringLiteral("M")),
                               t.person(QStringLiteral("W"), QStringLiteral("F")));
         },
         true, L({"H/W k1 div"}), L({"83 H/W [5=H 6=W]", "85 H/W [132=H 133=W]"})},
        {"husband: one child confirmed, one refused",
         [](RelationTest& t) {
             const int w = t.person(QStringLiteral("W"), QStringLiteral("F"));
             const int half = t.addFamily({}, w);
             const int a = t.person(QStringLiteral("A"), QStringLiteral("M"));
             t.addChild(half, a);
             // A has a birth event before the operation and B has none. Confirming A adds H to the
             // existing event, which keeps its lower key and so comes before 83. B gets no event.
             SetBirthEventParents(a, kNoParent, w);
             t.addChild(half, t.person(QStringLiteral("B"), QStringLiteral("F")));
             const int h = t.person(QStringLiteral("H"), QStringLiteral("M"));
             t.acceptFamily();
             // The questions follow the order in which the children were linked: Yes is for A and
             // No for B. A stays in the completed family, and B moves to a new half family of W.
             t.answer(Button::Yes);
             t.answer(Button::No);
             return AddHusband(h, w);
         },
         true, L({"H/W: A", "-/W: B"}), L({"67 A/- [1=A 2=W 3=H]", "83 H/W [5=H 6=W]"})},
        {"husband: a confirmed adopted child keeps its birth parents",
         [](RelationTest& t) {
             const int w = t.person(QStringLiteral("W"), QStringLiteral("F"));
             const int a = t.person(QStringLiteral("A"), QStringLiteral("M"));
             // The third argument is the kind of the link, and 2 marks an adopted child.
             t.addChild(t.addFamily({}, w), a, 2);
             const int bio = t.person(QStringLiteral("Bio"), QStringLiteral("M"));
             // The birth event names another man. H joins the family of the adopted child, but
             // role 3 has to stay with Bio.
             SetBirthEventParents(a, bio, kNoParent);
             t.acceptFamily();
             t.answer(Button::Yes);
             return AddHusband(t.person(QStringLiteral("H"), QStringLiteral("M")), w);
         },
         true, L({"H/W: A(a)"}), L({"67 A/- [1=A 3=Bio]", "83 H/W [5=H 6=W]"})},
        {"wife: every child refused",
         [](RelationTest& t) {
             const int h = t.person(QStringLiteral("H"), QStringLiteral("M"));
             const int half = t.addFamily(h, {});
             t.addChild(half, t.person(QStringLiteral("A"), QStringLiteral("M")));
             t.addChild(half, t.person(QStringLiteral("B"), QStringLiteral("F")));
             // Index 1 is stored as kind 2, which gives "k2" and an event of type 84 instead of
             // 83.
             t.acceptFamily(1);
             // With both children refused, AddWife still completes the existing row and moves A
             // and B to a new half family, so H/W comes first in key order. LinkPartners does the
             // reverse in its case 2b, where the children stay put and the couple gets the new
             // row.
             t.answer(Button::No);
             t.answer(Button::No);
             return AddWife(h, t.person(QStringLiteral("W"), QStringLiteral("F")));
         },
         true, L({"H/W k2", "H/-: A,B"}), L({"84 H/W [39=H 40=W]"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already called SetUp before the test body, so each round closes the
        // open project first. The project of the last round is closed by the framework's own
        // TearDown.
        TearDown();
        SetUp();
        EXPECT_EQ(c.run(*this), c.result);
        EXPECT_EQ(families(), c.families);
        EXPECT_EQ(events(), c.events);
        // An answer left in a queue means that an expected dialog never opened. It would also be
        // taken by the next case, as the queues are not part of the project that is rebuilt.
        EXPECT_EQ(modals.pending(), 0);
        EXPECT_EQ(messages.pending(), 0);
        EXPECT_EQ(tasks.pending(), 0);
    }
}

TEST_F(RelationOps, LinkPartnersDecidesByTheAnswers)
{
    // Each case: children of the woman's and of the man's half family with the
    // answers (Y or N) in that order, and the families that result.
    struct LinkCase {
        const char* name;
        const char* wifeKids;
        const char* husbandKids;
        // In key order, which shows the row that was kept. For "YNN" on the man's side one of
        // three children is confirmed, so the old row stays H/- with m2 and m3, and m1 goes to a
        // new H/W. For "YN" the counts are equal, so the old row becomes H/W with m1, and m2 goes
        // to a new H/-.
        QStringList families;
    };
    // "" no half family, "0" an empty one, else one child per answer.
    const LinkCase cases[] = {
        {"1 neither", "", "", L({"H/W"})},
        {"2a man's all confirmed", "", "Y", L({"H/W: m1"})},
        {"2b man's all refused", "", "N", L({"H/-: m1", "H/W"})},
        {"2c fewer confirmed", "", "YNN", L({"H/-: m2,m3", "H/W: m1"})},
        {"2d tie keeps", "", "YN", L({"H/W: m1", "H/-: m2"})},
        {"3a woman's all confirmed", "Y", "", L({"H/W: w1"})},
        {"3c fewer confirmed", "YNN", "", L({"-/W: w2,w3", "H/W: w1"})},
        {"3d tie keeps", "YN", "", L({"H/W: w1", "-/W: w2"})},
        {"4a all confirmed merge into the woman's", "Y", "Y", L({"H/W: w1,m1"})},
        {"4b all refused", "N", "N", L({"-/W: w1", "H/-: m1", "H/W"})},
        {"4c man's fewer confirmed", "Y", "YNN", L({"-/W", "H/-: m2,m3", "H/W: w1,m1"})},
        {"4d man's side keeps", "N", "YN", L({"-/W: w1", "H/W: m1", "H/-: m2"})},
        {"4e woman's fewer confirmed", "YNN", "N", L({"-/W: w2,w3", "H/-: m1", "H/W: w1"})},
        {"4f woman's side keeps", "YN", "0", L({"H/W: w1", "H/-", "-/W: w2"})},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const int w = person(QStringLiteral("W"), QStringLiteral("F"));
        const int h = person(QStringLiteral("H"), QStringLiteral("M"));
        auto half = [&](const char* kids, bool ofWife) {
            // An empty string creates no family at all, while "0" creates one and then adds no
            // child, because the loop stops at that character.
            if (!*kids)
                return;
            const int fam = ofWife ? addFamily({}, w) : addFamily(h, {});
            // Children are numbered from 1, so "YNN" for the man gives m1, m2 and m3.
            for (int i = 0; kids[i] && kids[i] != '0'; ++i)
                addChild(fam, person(QStringLiteral("%1%2").arg(ofWife ? 'w' : 'm').arg(i + 1), QStringLiteral("M")));
        };
        // The woman's half family is created first and has the lower key. In the cases with two
        // half families the row that was hers is therefore listed before the one that was his.
        half(c.wifeKids, true);
        half(c.husbandKids, false);
        // One acceptance is enough, since each case ends with a single H/W family.
        acceptFamily();
        // Queued in the order of the questions: the woman's children first, then the man's.
        // Swapping the two would hand the answers to the wrong children in a case such as 4c.
        for (const char* k : {c.wifeKids, c.husbandKids})
            for (int i = 0; k[i] && k[i] != '0'; ++i)
                answer(k[i] == 'Y' ? Button::Yes : Button::No);
        EXPECT_TRUE(LinkPartners(h, w));
        QStringList fams = families();
        EXPECT_EQ(fams, c.families);
        // Shows that a question was asked for each child that has an answer.
        EXPECT_EQ(messages.pending(), 0);
    }
}

TEST_F(RelationOps, FamilyChoiceOffersTheFathersFamilies)
{
    const int p = person(QStringLiteral("Peter"), QStringLiteral("M"));
    const int w = person(QStringLiteral("Wanda"), QStringLiteral("F"));
    addFamily(p, w);
    addFamily(p, {});
    const int c = person(QStringLiteral("Child"), QStringLiteral("M"));
    // Picks the second radio, the existing half family of Peter. Wanda's family must stay without
    // the child.
    tasks.answer(1);
    EXPECT_TRUE(AddFather(c, p));
    // Stops the test here if no choice was shown, because the next line reads the first entry.
    ASSERT_EQ(tasks.asked().size(), 1u);
    const ui::RadioTask& t = tasks.asked()[0];
    EXPECT_EQ(t.caption, QStringLiteral("Confirmation"));
    EXPECT_EQ(t.title, QStringLiteral("Selecting family"));
    EXPECT_EQ(t.text, QStringLiteral("Choose a family for Child"));
    // One radio per family of the father, in key order, with the two partners on separate lines. A
    // missing partner gets a placeholder text. As Peter already has a half family, no third entry
    // for a new one is added.
    EXPECT_EQ(t.radios, (QStringList{QStringLiteral("Father: Peter\r\nMother: Wanda"),
                                     QStringLiteral("Father: Peter\r\nMother: <Not specified, select later>")}));
    EXPECT_EQ(families(), L({"Peter/Wanda", "Peter/-: Child"}));

    // With no half family among them, a new half family is offered too.
    const int q = person(QStringLiteral("Quentin"), QStringLiteral("M"));
    addFamily(q, w);
    // Quentin has one full family, so index 1 is the offer of a new half family. Choosing it
    // creates the row, which then comes last in key order.
    tasks.answer(1);
    EXPECT_TRUE(AddFather(person(QStringLiteral("Kid"), QStringLiteral("M")), q));
    // The log of asked choices grows through the test, so this second choice is at index 1.
    EXPECT_EQ(tasks.asked()[1].radios.size(), 2);
    EXPECT_EQ(tasks.asked()[1].radios[1], QStringLiteral("Father: Quentin\r\nMother: <Not specified, select later>"));
    EXPECT_EQ(families().last(), QStringLiteral("Quentin/-: Kid"));
}

TEST_F(RelationOps, FailingFamilyDeleteRaisesAndRollbackRestores)
{
    const int m = person(QStringLiteral("M"), QStringLiteral("F"));
    const int p = person(QStringLiteral("P"), QStringLiteral("M"));
    const int c = person(QStringLiteral("C"), QStringLiteral("M"));
    // The same starting point as the case of the moving child: C leaves the half family for P/M,
    // and the emptied row has to be deleted.
    addChild(addFamily({}, m), c);
    addFamily(p, m);
    const QStringList before = families();
    // RAISE(ABORT) undoes the failing DELETE alone and leaves the transaction open. Earlier
    // writes, such as the moved child, would survive without a rollback.
    exec(QStringLiteral("CREATE TEMP TRIGGER fail_fam_delete BEFORE DELETE ON FAM BEGIN SELECT RAISE(ABORT, 'locked'); END"));
    // The failure is reported once, in the error report, not in a message box.
    QStringList reported;
    // The error report is a modal dialog. The handler keeps its text and closes it, and the cast
    // relies on the report being the next modal to open.
    modals.push([&reported](QDialog& d) {
        reported << static_cast<TfmTrace&>(d).message();
        return static_cast<int>(QDialog::Rejected);
    });
    {
        // The scope matters: the exception is caught inside it, and the transaction, never
        // committed, is rolled back at the closing brace. The comparisons below have to come after
        // that.
        db::Transaction t(conn());
        EXPECT_THROW(AddFather(c, p), ReportedError);
    }
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported[0].contains(QStringLiteral("locked"))) << reported[0].toStdString();
    EXPECT_EQ(modals.pending(), 0);
    EXPECT_TRUE(messages.asked().empty());
    EXPECT_EQ(families(), before);
    // The project held no events before, so a birth event written ahead of the failure would be
    // found here.
    EXPECT_EQ(count(QStringLiteral("PERS_EVEN")), 0);
}

TEST_F(RelationOps, CoupleEventsStayOnePerCoupleAndKind)
{
    const int h = person(QStringLiteral("H"), QStringLiteral("M"));
    const int w = person(QStringLiteral("W"), QStringLiteral("F"));
    const int d1 = addDate(1990), d2 = addDate(1991);
    SetMarriageEvent(h, w, d1, std::nullopt);
    // The same couple and kind again: the existing event takes the new date instead of a second
    // event being added, and the two calls together leave one history row.
    SetMarriageEvent(h, w, d2, std::nullopt);
    EXPECT_EQ(events(), L({"83 H/W [5=H 6=W]"}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT DATE_ID FROM PERS_EVEN")).toInt(), d2);
    EXPECT_EQ(count(QStringLiteral("PERS_EVEN_HIST")), 1);
    // The order of the persons is part of the key. Swapped partners count as another couple, so a
    // second event appears.
    SetMarriageEvent(w, h, d1, std::nullopt);
    EXPECT_EQ(count(QStringLiteral("PERS_EVEN")), 2);

    const int fam = addFamily(h, w);
    // Sets the divorce flag directly, so that the check after the delete can see it being cleared.
    exec(QStringLiteral("UPDATE FAM SET IS_RAZVOD = 1 WHERE FAM_ID = ?"), {{{}, fam}});
    SetDivorceEvent(h, w, std::nullopt, std::nullopt);
    // Has two effects: the divorce event goes, which brings the count from three back to two, and
    // the flag in the couple's family returns to 0.
    EXPECT_TRUE(DeleteDivorceEvent(h, w));
    EXPECT_EQ(scalar(QStringLiteral("SELECT IS_RAZVOD FROM FAM WHERE FAM_ID = ?"), {{{}, fam}}).toInt(), 0);
    EXPECT_EQ(count(QStringLiteral("PERS_EVEN")), 2);
}

TEST_F(RelationOps, CancelledDialogRollsBackTheCallersWork)
{
    const int w = person(QStringLiteral("W"), QStringLiteral("F"));
    // Also includes the tables for dates and places, because the dialog is given a place before it
    // is cancelled.
    const QStringList tables = {QStringLiteral("PERS"), QStringLiteral("FAM"),  QStringLiteral("CHILD"),
                                QStringLiteral("PERS_EVEN"), QStringLiteral("PERS_EVEN_MEM"), QStringLiteral("DATES"),
                                QStringLiteral("PLACE")};
    auto counts = [&] {
        QList<int> out;
        for (const QString& t : tables)
            out << count(t);
        return out;
    };
    const QList<int> before = counts();
    modals.push([](QDialog& d) {
        auto& f = static_cast<TfmParamFam&>(d);
        f.edPlaceReg->setText(QStringLiteral("Somewhere"));
        // Marks the typed place as edited, so that the dialog holds unsaved input when it is
        // cancelled.
        f.edPlaceReg->PlaceData.Modified = true;
        return static_cast<int>(QDialog::Rejected);
    });
    {
        // The new husband is inserted in the same transaction as the link. When AddHusband returns
        // false, the rollback must remove the person as well, or a husband without a wife would
        // remain.
        db::Transaction t(conn());
        const int h = addPerson(QStringLiteral("New husband"));
        EXPECT_FALSE(AddHusband(h, w));
        t.rollback();
    }
    EXPECT_EQ(counts(), before);
}

TEST_F(RelationOps, SelfLinksAndUnknownPersonsAreRefusedAndWriteNothing)
{
    struct Refusal {
        const char* name;
        // The last argument is a key that no person has. A parent of 0 is accepted by AddChild and
        // AddAdopChild as "not given", but AddAdopMother refuses it like an unknown key.
        std::function<bool(int p, int q, int none)> run;
        bool self; // the refusal says the person would be their own relative
    };
    // p and q: a man and a woman with a family, a child and a birth event; none: a key of no person.
    const Refusal cases[] = {
        {"own father", [](int p, int, int) { return AddFather(p, p); }, true},
        {"own mother", [](int, int q, int) { return AddMother(q, q); }, true},
        {"own adoptive father", [](int p, int, int) { return AddAdopFather(p, p); }, true},
        {"own adoptive mother", [](int, int q, int) { return AddAdopMother(q, q); }, true},
        {"own child as father", [](int p, int q, int) { return AddChild(p, p, q); }, true},
        {"own child as mother", [](int p, int q, int) { return AddChild(q, p, q); }, true},
        {"father and mother one person", [](int p, int q, int) { return AddChild(q, p, p); }, true},
        {"own adopted child", [](int p, int, int) { return AddAdopChild(p, p, 0); }, true},
        {"own husband", [](int p, int, int) { return AddHusband(p, p); }, true},
        {"own wife", [](int, int q, int) { return AddWife(q, q); }, true},
        {"own partner", [](int p, int, int) { return LinkPartners(p, p); }, true},
        {"father of no person", [](int p, int, int none) { return AddFather(none, p); }, false},
        {"no person as mother", [](int p, int, int none) { return AddMother(p, none); }, false},
        {"no person as adoptive father", [](int p, int, int none) { return AddAdopFather(p, none); }, false},
        {"no person as adoptive mother", [](int p, int, int) { return AddAdopMother(p, 0); }, false},
        {"child of no person", [](int, int q, int none) { return AddChild(none, 0, q); }, false},
        {"no person as father of a child", [](int, int q, int none) { return AddChild(q, none, 0); }, false},
        {"adopted child with no person as mother", [](int p, int, int none) { return AddAdopChild(p, 0, none); }, false},
        {"no person as husband", [](int, int q, int none) { return AddHusband(none, q); }, false},
        {"no person as wife", [](int p, int, int none) { return AddWife(p, none); }, false},
        {"partners, one of them no person", [](int p, int, int none) { return LinkPartners(p, none); }, false},
    };
    const QStringList tables = {QStringLiteral("FAM"), QStringLiteral("CHILD"), QStringLiteral("PERS_EVEN"),
                                QStringLiteral("PERS_EVEN_MEM"), QStringLiteral("FAM_HIST"), QStringLiteral("PERS_EVEN_HIST")};
    // Compares whole rows and not just counts, so a changed value in an existing row is noticed
    // too.
    auto snapshot = [&] {
        QList<std::vector<std::vector<QVariant>>> out;
        for (const QString& t : tables)
            out << rows(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(t));
        return out;
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const int p = person(QStringLiteral("P"), QStringLiteral("M"));
        const int q = person(QStringLiteral("Q"), QStringLiteral("F"));
        const int kid = person(QStringLiteral("K"), QStringLiteral("M"));
        addChild(addFamily(p, q), kid);
        // The family, the child and the event give a wrong operation something to alter.
        SetBirthEventParents(kid, p, q);
        const auto before = snapshot();
        // The connection counts changed rows from its opening on. This also reveals a write that
        // was undone later or stored the same values, which the snapshot cannot show.
        const qint64 changes = conn().totalChanges();
        // The log is not cleared when the project is rebuilt, so the case is measured by its
        // growth. One new entry means that the refusal was shown exactly once.
        const size_t asked = messages.asked().size();
        messages.answer(Button::Ok);
        EXPECT_FALSE(c.run(p, q, 99999));
        EXPECT_EQ(conn().totalChanges(), changes);
        EXPECT_EQ(snapshot(), before);
        // Asserted because the next lines read the last entry, which would otherwise belong to an
        // earlier case.
        ASSERT_EQ(messages.asked().size(), asked + 1);
        EXPECT_EQ(messages.asked().back().text,
                  c.self ? QStringLiteral("A person cannot be their own parent, child or partner.")
                         : QStringLiteral("The person to link is not in the project."));
        EXPECT_EQ(messages.asked().back().caption, QStringLiteral("Warning"));
        EXPECT_EQ(messages.asked().back().icon, ui::Icon::Warning);
        EXPECT_EQ(modals.pending(), 0);
        EXPECT_EQ(tasks.pending(), 0);
    }
}

} // namespace kl::test
