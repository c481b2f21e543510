// The person editor's OK writes what the user changed and nothing else:
// every table compared before and after.
#include "PersonEditorFixture.h"

#include "editors/EditorServices.h"
#include "editors/panels/CitationsPanel.h"
#include "support/TableRows.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include <functional>

namespace kl::test {

namespace {

class PersonSaveWritesChangesTest : public PersonEditorTest {
public:
    void SetUp() override
    {
        PersonEditorTest::SetUp();
        savedEditCitation = editorServices().editCitation;
        // The citation dialog answered with OK and nothing changed.
        editorServices().editCitation = [](QWidget*, const QString&, CitationValues&) { return true; };
        exec(QStringLiteral("INSERT INTO SOUR (SOUR_ID, SOUR_NAME) VALUES (7, '1850 census')"));
        // As an import leaves them: the columns nobody gave are NULL, the
        // living mark is 1.
        exec(QStringLiteral("INSERT INTO PERS (SEX, SURN, GIVN, DISPLAY_NAME, IS_LIFE) VALUES ('M', 'Orlov', 'Ivan', 'Orlov Ivan', 1)"));
        livingId = static_cast<int>(conn().lastInsertId());
        exec(QStringLiteral("INSERT INTO PERS_NAME (PERS_ID, TYPE_ID, SURN, GIVN) VALUES (?, 1, 'Orloff', 'John')"), {{{}, livingId}});
        exec(QStringLiteral("INSERT INTO PERS_SOUR (PERS_ID, SOUR_ID, SOUR_TEXT) VALUES (?, 7, 'Ivan Orlov, 34')"), {{{}, livingId}});
        const int born = addTypedDate(12, 3, 1850, QStringLiteral("12.03.1850"));
        const int died = addTypedDate(1, 1, 1910, QStringLiteral("01.01.1910"));
        exec(QStringLiteral("INSERT INTO PERS (SEX, SURN, GIVN, DISPLAY_NAME, IS_LIFE, BIRTH_DATE_ID, DEAD_DATE_ID) "
                            "VALUES ('F', 'Orlova', 'Anna', 'Orlova Anna', 0, ?, ?)"),
             {{{}, born}, {{}, died}});
        deadId = static_cast<int>(conn().lastInsertId());
        for (const auto& [type, date] : {std::pair{67, QVariant(born)}, {69, QVariant(died)}, {58, QVariant()}})
            exec(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID, DATE_ID) VALUES (?, ?, ?)"),
                 {{{}, type}, {{}, deadId}, {{}, date}});
    }
    void TearDown() override
    {
        editorServices().editCitation = savedEditCitation;
        PersonEditorTest::TearDown();
    }

    int livingId = 0, deadId = 0;
    std::function<bool(QWidget*, const QString&, CitationValues&)> savedEditCitation;
};

// The tables a line of rowChanges names, in order, each once; SQLite's key
// counters (which follow any new row) left out.
QStringList changedTables(const QStringList& changes)
{
    QStringList out;
    for (const QString& line : changes) {
        const QString table = line.section(QLatin1Char(' '), 0, 0);
        if (!out.contains(table) && !table.endsWith(QLatin1String("sqlite_sequence")))
            out << table;
    }
    return out;
}

} // namespace

TEST_F(PersonSaveWritesChangesTest, OkWritesOnlyWhatTheUserChanged)
{
    struct Case {
        const char* what;
        bool dead;
        std::function<void(TfmPers&)> edit;
        QStringList tables;            // the changed rows' tables ("-PERS" a row's old form, "+PERS" its new)
        QStringList newPersHas;        // texts the person's new row holds
    };
    const Case cases[] = {
        {"nothing changed", false, [](TfmPers&) {}, {}, {}},
        {"a middle name typed", false, [](TfmPers& e) { type(e.edMidn, QStringLiteral("Petrovich")); },
         {QStringLiteral("-PERS"), QStringLiteral("+PERS"), QStringLiteral("+PERS_HIST")},
         {QStringLiteral("MIDN='Petrovich'"), QStringLiteral("IS_LIFE=1 "), QStringLiteral("ALIA=NULL"), QStringLiteral("NOTES=NULL"),
          QStringLiteral("NICK=NULL")}},
        {"a citation's dialog answered OK, then the editor's OK", false,
         [](TfmPers& e) {
             e.sources->editCitation(0);
             EXPECT_TRUE(e.fModified);
         },
         {QStringLiteral("+PERS_HIST")}, {}},
        {"a nickname of a dead woman with a death and an empty burial", true,
         [](TfmPers& e) { type(e.edNick, QStringLiteral("Anya")); },
         {QStringLiteral("-PERS"), QStringLiteral("+PERS"), QStringLiteral("+PERS_HIST")},
         {QStringLiteral("NICK='Anya'"), QStringLiteral("IS_LIFE=0 "), QStringLiteral("ALIA=NULL")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int id = c.dead ? deadId : livingId;
        const auto before = tableRows(conn(), {QStringLiteral("MODIFY_DATE"), QStringLiteral("ACTION_DATE")});
        TfmPers& e = open(1, {}, -1, -1, id);
        c.edit(e);
        ASSERT_TRUE(ok());
        const QStringList changes = rowChanges(before, tableRows(conn(), {QStringLiteral("MODIFY_DATE"), QStringLiteral("ACTION_DATE")}));
        EXPECT_EQ(changedTables(changes), c.tables) << changes.join(QLatin1Char('\n')).toStdString();
        for (const QString& line : changes) {
            if (!line.startsWith(QStringLiteral("+PERS ")))
                continue;
            for (const QString& part : c.newPersHas) {
                EXPECT_TRUE(line.contains(part)) << part.toStdString() << " in " << line.toStdString();
            }
        }
        editor.reset();
    }
    // The dead woman's death and burial gained no value rows.
    EXPECT_EQ(count(QStringLiteral("PERS_EVEN_VALUE")), 0);
}

// Texts the user did not touch go back byte for byte while another field
// changes: a note's CR LF line ends and bare CRs, a name's blanks. A text the
// user changed is written as the field holds it.
TEST_F(PersonSaveWritesChangesTest, UntouchedTextsKeepTheirBytes)
{
    const QString note = QStringLiteral("line one\r\nline two | # \r\n\r\nthird\rlast ");
    exec(QStringLiteral("UPDATE PERS SET NOTES = ?, SURN = 'Orlov ', GIVN = ' Ivan' WHERE PERS_ID = ?"),
         {{{}, note}, {{}, livingId}});
    const auto text = [&](const char* column) {
        return conn().scalar(QStringLiteral("SELECT %1 FROM PERS WHERE PERS_ID = ?").arg(QLatin1String(column)),
                             {{{}, livingId}}).toString();
    };
    {
        TfmPers& e = open(1, {}, -1, -1, livingId);
        type(e.edMidn, QStringLiteral("Petrovich"));
        ASSERT_TRUE(ok());
        editor.reset();
    }
    EXPECT_EQ(text("MIDN"), QStringLiteral("Petrovich"));
    EXPECT_EQ(text("NOTES"), note);
    EXPECT_EQ(text("SURN"), QStringLiteral("Orlov "));
    EXPECT_EQ(text("GIVN"), QStringLiteral(" Ivan"));
    {
        TfmPers& e = open(1, {}, -1, -1, livingId);
        e.edSurn->selectAll();
        type(e.edSurn, QStringLiteral(" Orlov-Davydov "));
        e.edNotes->setPlainText(QStringLiteral("one\ntwo"));
        ASSERT_TRUE(ok());
        editor.reset();
    }
    EXPECT_EQ(text("SURN"), QStringLiteral("Orlov-Davydov"));
    EXPECT_EQ(text("NOTES"), QStringLiteral("one\ntwo"));
    EXPECT_EQ(text("GIVN"), QStringLiteral(" Ivan"));
}

} // namespace kl::test
