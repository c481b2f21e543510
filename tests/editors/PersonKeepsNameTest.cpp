// A save rewrites what the user changed: the name a person is stored under,
// the living mark and the fixed events stay as they are unless their data
// changed.
#include "PersonEditorFixture.h"

#include <QPlainTextEdit>

#include <functional>

namespace kl::test {

namespace {

int eventCount(PersonEditorTest& t, int persId)
{
    return t.value(QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN WHERE PERS_ID = ?"), {{{}, persId}}).toInt();
}

} // namespace

// Stored given name first (as another template or an import wrote it) while
// this project's template puts the surname first.
TEST_F(PersonEditorTest, SavingKeepsTheStoredNameUntilANamePartChanges)
{
    struct Case {
        const char* what;
        const char* givn; // as stored
        std::function<void(TfmPers&)> edit;
        const char* stored; // DISPLAY_NAME after the save
        bool asked;         // the namesake question
    };
    const Case cases[] = {
        {"notes", "Mathias", [](TfmPers& e) { type(e.edNotes, QStringLiteral("x")); }, "Mathias Kedzior", false},
        {"nickname", "Mathias", [](TfmPers& e) { type(e.edNick, QStringLiteral("Mat")); }, "Mathias Kedzior", false},
        {"alive mark", "Mathias", [](TfmPers& e) { e.cbIsLife->click(); }, "Mathias Kedzior", false},
        {"given name", "Mathia", [](TfmPers& e) { type(e.edGivn, QStringLiteral("x")); }, "Kedzior Mathiax", false},
        {"given name now a namesake's", "Mathia", [](TfmPers& e) { type(e.edGivn, QStringLiteral("s")); }, "Kedzior Mathias", true},
    };
    addNamedPerson(QStringLiteral("Kedzior"), QStringLiteral("Mathias"), QString());
    for (const Case& k : cases) {
        const int p = addNamedPerson(QStringLiteral("Kedzior"), QString::fromLatin1(k.givn), QString());
        exec(QStringLiteral("UPDATE PERS SET DISPLAY_NAME = ? WHERE PERS_ID = ?"),
             {{{}, QString(QString::fromLatin1(k.givn) + QStringLiteral(" Kedzior"))}, {{}, p}});
        const std::size_t askedBefore = tasks.askedTasks().size();
        TfmPers& e = open(1, {}, -1, -1, p);
        EXPECT_EQ(e.edDisplayName->text(), QString::fromLatin1(k.givn) + QStringLiteral(" Kedzior")) << k.what;
        k.edit(e);
        if (k.asked)
            tasks.answer(ui::Button::Yes);
        ASSERT_TRUE(ok()) << k.what;
        EXPECT_EQ(value(QStringLiteral("SELECT DISPLAY_NAME FROM PERS WHERE PERS_ID = ?"), {{{}, p}}).toString(),
                  QString::fromLatin1(k.stored))
            << k.what;
        EXPECT_EQ(tasks.askedTasks().size() - askedBefore, k.asked ? 1u : 0u) << k.what;
    }
}

// With capital first letters on, the first letter typed into an empty name
// field is a capital; a name written with a lowercase particle keeps it on
// any later edit of its field.
TEST_F(PersonEditorTest, CapitalFirstLetterOnlyForTheFirstLetterTyped)
{
    const bool firstChar = mainState().FirstChar;
    mainState().FirstChar = true;
    const int p = addNamedPerson(QStringLiteral("de Bruce"), QStringLiteral("robert"), QString());
    TfmPers& e = open(1, {}, -1, -1, p);
    type(e.edSurn, QStringLiteral("s"));
    type(e.edGivn, QStringLiteral("o"));
    type(e.edMidn, QStringLiteral("the"));
    EXPECT_EQ(e.edSurn->text(), QStringLiteral("de Bruces"));
    EXPECT_EQ(e.edGivn->text(), QStringLiteral("roberto"));
    EXPECT_EQ(e.edMidn->text(), QStringLiteral("The"));
    mainState().FirstChar = firstChar;
}

// A namesake already stored: saving the person without touching the name asks nothing.
TEST_F(PersonEditorTest, NoNamesakeQuestionForAnUnchangedName)
{
    addNamedPerson(QStringLiteral("Kedzior"), QStringLiteral("Mathias"), QStringLiteral("J."));
    const int p = addNamedPerson(QStringLiteral("Kedzior"), QStringLiteral("Mathias"), QStringLiteral("J."));
    TfmPers& e = open(1, {}, -1, -1, p);
    type(e.edNotes, QStringLiteral("x"));
    EXPECT_TRUE(ok()); // an unexpected question would throw
    EXPECT_TRUE(tasks.askedTasks().empty());
}

// A birth, death or burial of which nothing is known is not stored; one
// stored stays; one with data is stored.
TEST_F(PersonEditorTest, FixedEventsWithoutDataAreNotStored)
{
    struct Case {
        const char* what;
        bool alive;
        std::function<void(PersonEditorTest&, int)> before;
        std::function<void(TfmPers&)> edit;
        QStringList typesAfter;
    };
    const Case cases[] = {
        {"dead, nothing known", false, {}, [](TfmPers& e) { type(e.edNotes, QStringLiteral("x")); }, {}},
        {"living, nothing known", true, {}, [](TfmPers& e) { type(e.edNotes, QStringLiteral("x")); }, {}},
        {"a burial date typed", false, {}, [](TfmPers& e) { type(e.edFuneralDay, QStringLiteral("03.01.1950")); }, {QStringLiteral("58")}},
        {"a cause of death typed", false, {}, [](TfmPers& e) { type(e.edDeathCaus, QStringLiteral("typhus")); }, {QStringLiteral("69")}},
        {"a death stored without a date stays", false,
         [](PersonEditorTest& t, int p) {
             t.exec(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID) VALUES (69, ?)"), {{{}, p}});
         },
         [](TfmPers& e) { type(e.edNotes, QStringLiteral("x")); }, {QStringLiteral("69")}},
    };
    for (const Case& k : cases) {
        const int p = addNamedPerson(QStringLiteral("Dead"), QString::fromLatin1(k.what), QString());
        exec(QStringLiteral("UPDATE PERS SET IS_LIFE = ? WHERE PERS_ID = ?"), {{{}, k.alive ? -1 : 0}, {{}, p}});
        if (k.before)
            k.before(*this, p);
        // Saved twice: the second save adds nothing either.
        for (int round = 0; round < 2; ++round) {
            TfmPers& e = open(1, {}, -1, -1, p);
            k.edit(e);
            ASSERT_TRUE(ok()) << k.what;
            QStringList types;
            for (const auto& r : rows(QStringLiteral("SELECT EVEN_TYPE_ID FROM PERS_EVEN WHERE PERS_ID = ? ORDER BY EVEN_TYPE_ID"), {{{}, p}}))
                types << r[0].toString();
            EXPECT_EQ(types, k.typesAfter) << k.what << " save " << round + 1;
        }
    }
    // A new person of whom nothing is known stores no event either.
    TfmPers& e = open(0, QStringLiteral("M"));
    type(e.edSurn, QStringLiteral("New"));
    ASSERT_TRUE(ok());
    EXPECT_EQ(eventCount(*this, e.fPersId), 0);
}

// The living rule runs at every save: a person born long ago is not living,
// whatever the mark says.
TEST_F(PersonEditorTest, SavedBirthRunsTheLivingRule)
{
    struct Case {
        const char* birth;
        bool living;
    };
    const Case cases[] = {{"abt 1850", false}, {"1850", false}, {"12.03.1880", false}, {"1990", true}, {"", true}};
    int n = 0;
    for (const Case& k : cases) {
        for (int mode : {0, 1}) {
            const int stored = mode == 1 ? addNamedPerson(QStringLiteral("Born"), QString::fromLatin1(k.birth), QString()) : -1;
            TfmPers& e = open(mode, mode == 0 ? QStringLiteral("M") : QString(), -1, -1, stored);
            ASSERT_TRUE(e.cbIsLife->isChecked());
            type(e.edSurn, QStringLiteral("x%1").arg(++n)); // no namesakes
            if (*k.birth)
                type(e.edBirthDay, QString::fromLatin1(k.birth));
            ASSERT_TRUE(ok()) << k.birth;
            EXPECT_EQ(value(QStringLiteral("SELECT IS_LIFE FROM PERS WHERE PERS_ID = ?"), {{{}, e.fPersId}}).toInt() != 0, k.living)
                << k.birth << " mode " << mode;
            // The editor tells its caller the mark changed.
            EXPECT_EQ(e.cbIsLife->isChecked(), k.living) << k.birth << " mode " << mode;
        }
    }
}

} // namespace kl::test
