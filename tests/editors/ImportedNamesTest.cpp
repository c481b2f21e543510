// Names of imported persons: built by the project's own display-name template
// at the import, and kept as they are by a save or a sync that changes no name.
#include "ImportedProjectFixture.h"

#include "database/persons/DisplayNames.h"
#include "database/relations/DeleteCascade.h"
#include "platform/db/Statement.h"
#include "support/ExampleTree.h"
#include "support/ProjectFixture.h"

#include <QFile>

#include <QLineEdit>

#include <algorithm>
#include <map>

namespace kl::test {

namespace {

class ImportedNamesTest : public ImportedProjectTest {
public:
    // Every person's display name by PERS_ID.
    std::map<int, QString> names()
    {
        std::map<int, QString> out;
        db::Statement st(conn(), QStringLiteral("SELECT PERS_ID, DISPLAY_NAME FROM PERS"));
        while (st.step())
            out[static_cast<int>(st.int64(0))] = st.text(1);
        return out;
    }
};

const QByteArray kFamily = "0 HEAD\n1 SOUR PAF\n1 GEDC\n2 VERS 5.5.1\n1 CHAR UTF-8\n"
                           "0 @I1@ INDI\n1 NAME Mathias /Kedzior/\n1 SEX M\n"
                           "0 @I2@ INDI\n1 NAME Anna /Kowal (Nowak)/\n1 SEX F\n"
                           "0 @I3@ INDI\n1 NAME Kit /Warner/\n"
                           "0 @I4@ INDI\n1 NAME Jan /Nowak/\n2 DISPLAY Nowak, Jan (the elder)\n1 SEX M\n"
                           "0 TRLR\n";

} // namespace

TEST_F(ImportedNamesTest, ImportBuildsNamesByTheProjectsTemplate)
{
    struct Case {
        int langId;
        const char* kedzior;
        const char* anna;
        const char* kit;
    };
    const Case cases[] = {{2, "Mathias Kedzior", "Anna Kowal (Nowak)", "Kit Warner"},
                          {1, "Kedzior Mathias", "Kowal Anna (Nowak)", "Warner Kit"}};
    for (const Case& k : cases) {
        ASSERT_TRUE(importAndOpen(gedcomFile(kFamily), k.langId));
        const QStringList expected = {QString::fromUtf8(k.kedzior), QString::fromUtf8(k.anna), QString::fromUtf8(k.kit),
                                      QStringLiteral("Nowak, Jan (the elder)")};
        QStringList got;
        for (const auto& [id, name] : names())
            got << name;
        EXPECT_EQ(got, expected) << k.langId;
        // Opened and saved unchanged: every name stays.
        for (const auto& [id, name] : names()) {
            TfmPers& e = open(1, {}, -1, -1, id);
            EXPECT_EQ(e.edDisplayName->text(), name);
            ASSERT_TRUE(e.SavePerson());
            e.reject();
            EXPECT_EQ(value(QStringLiteral("SELECT DISPLAY_NAME FROM PERS WHERE PERS_ID = ?"), {{{}, id}}).toString(), name);
        }
    }
}

// Gramps' example tree: imported, 200 persons saved unchanged through the
// editor, every person written again as a sync writes it: no name changes.
TEST_F(ImportedNamesTest, ExampleTreeKeepsEveryNameThroughSaveAndSync)
{
    const QString ged = exampleTreeGedcom();
    if (ged.isEmpty())
        FAIL() << "KL_EXAMPLE_GED names no GEDCOM file";
    ASSERT_TRUE(importAndOpen(ged, 2));
    const std::map<int, QString> before = names();
    ASSERT_GT(before.size(), 2000u);
    // The import built them by the English template: given name first.
    const int warren = value(QStringLiteral("SELECT PERS_ID FROM PERS WHERE SURN = 'Warner' AND GIVN = 'Warren'")).toInt();
    ASSERT_GT(warren, 0);
    EXPECT_EQ(before.at(warren), QStringLiteral("Warren W. Warner"));

    // Every tenth person until 200 are saved; a person whose dates the save's
    // checks refuse (a burial before the death) is passed over.
    int saved = 0, refused = 0, i = 0;
    for (const auto& [id, name] : before) {
        if (saved == 200)
            break;
        if (i++ % 10 != 0)
            continue;
        TfmPers& e = open(1, {}, -1, -1, id);
        messages.clearAsked();
        try {
            ASSERT_TRUE(e.SavePerson()) << id;
            ++saved;
        } catch (const std::exception&) {
            ASSERT_FALSE(messages.asked().empty()) << id;
            ++refused;
        }
        e.reject();
    }
    EXPECT_EQ(saved, 200);
    EXPECT_LT(refused, 20);

    db::Statement st(conn(), QStringLiteral("SELECT PERS_ID, SEX, SURN, GIVN, MIDN, MAR_SURN, NPFX, NICK, SPFX, NSFX, ALIA FROM PERS"));
    int kept = 0, built = 0;
    while (st.step()) {
        const PersonNameParts parts = personNameParts(st.text(2), st.text(3), st.text(4), st.text(5), st.text(6), st.text(7),
                                                      st.text(8), st.text(9), st.text(10));
        const QString& stored = before.at(static_cast<int>(st.int64(0)));
        kept += keptOrBuiltDisplayName(conn(), st.int64(0), st.text(1), parts) == stored ? 1 : 0;
        // What the import wrote is what the template builds: a later rebuild renames no one either.
        built += buildPersonDisplayName(conn(), st.text(1), parts) == stored ? 1 : 0;
    }
    EXPECT_EQ(kept, static_cast<int>(before.size()));
    EXPECT_EQ(built, static_cast<int>(before.size()));
    const std::map<int, QString> after = names();
    int changed = 0;
    for (const auto& [id, name] : before)
        if (after.at(id) != name && ++changed <= 5)
            ADD_FAILURE() << id << ": " << name.toStdString() << " -> " << after.at(id).toStdString();
    EXPECT_EQ(changed, 0);
}

} // namespace kl::test

namespace kl {
// The names panel's routine (its header's name rows clash with the
// editor's).
void DeletePersName(TdmMain& dm, int persNameId);
} // namespace kl

namespace kl::test {

// A name removed from an imported person takes the form the file gave it
// along, whichever window removes it; the person's other names keep theirs.
TEST_F(ImportedNamesTest, ARemovedNameLeavesNoKeptForm)
{
    const QByteArray file = "0 HEAD\n1 SOUR PAF\n1 GEDC\n2 VERS 5.5.1\n1 CHAR UTF-8\n"
                            "0 @I1@ INDI\n1 NAME Anna /Berg/\n1 NAME Anna /Lind/\n2 TYPE married\n2 SOUR @S1@\n"
                            "0 @S1@ SOUR\n1 TITL Parish book\n0 TRLR\n";
    const struct {
        const char* how;
        bool editor; // the person editor's save, else the names panel
    } cases[] = {{"the person editor", true}, {"the names panel", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        ASSERT_TRUE(importAndOpen(gedcomFile(file), 2));
        const int pers = value(QStringLiteral("SELECT PERS_ID FROM PERS WHERE SURN = 'Berg'")).toInt();
        const int name = value(QStringLiteral("SELECT PERS_NAME_ID FROM PERS_NAME WHERE SURN = 'Lind'")).toInt();
        ASSERT_GT(name, 0);
        const QString kept = QStringLiteral("SELECT COUNT(*) FROM GEDCOM_NAMES WHERE PERS_NAME_ID = ?");
        ASSERT_EQ(value(kept, {{{}, name}}).toInt(), 1);
        ASSERT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM PERS_NAME_SOUR WHERE PERS_NAME_ID = ?"), {{{}, name}}).toInt(), 1);
        const int mainForms = value(QStringLiteral("SELECT COUNT(*) FROM GEDCOM_NAMES WHERE PERS_NAME_ID IS NULL")).toInt();
        ASSERT_EQ(mainForms, 1);

        if (c.editor) {
            TfmPers& e = open(1, {}, -1, -1, pers);
            e.dxNameDelete.push_back(name);
            ASSERT_TRUE(e.SavePerson());
            e.reject();
        } else {
            DeletePersName(*dm, name);
        }
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM PERS_NAME WHERE PERS_NAME_ID = ?"), {{{}, name}}).toInt(), 0);
        EXPECT_EQ(value(kept, {{{}, name}}).toInt(), 0);
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM PERS_NAME_SOUR WHERE PERS_NAME_ID = ?"), {{{}, name}}).toInt(), 0);
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM GEDCOM_NAMES WHERE PERS_NAME_ID IS NULL")).toInt(), mainForms);
    }
}

} // namespace kl::test

namespace kl::test {

// A fact removed from an imported person takes the form the file gave it
// along (the residence line it stood in), whichever way it goes: cleared
// in the person editor, as a second fact of its type the editor does not
// show, or with the person. The person's other facts keep theirs.
TEST_F(ImportedNamesTest, ARemovedFactLeavesNoKeptForm)
{
    const QByteArray file = "0 HEAD\n1 SOUR PAF\n1 GEDC\n2 VERS 5.5.1\n1 CHAR UTF-8\n"
                            "0 @I1@ INDI\n1 NAME Anna /Berg/\n1 RESI\n2 EMAIL anna@@example.org\n"
                            "1 RESI\n2 EMAIL berg@@example.org\n"
                            "0 @I2@ INDI\n1 NAME Olof /Berg/\n1 RESI\n2 WWW https://example.org/olof\n0 TRLR\n";
    enum class How { Cleared, Duplicate, PersonDeleted };
    const struct {
        const char* how;
        How way;
    } cases[] = {{"cleared in the person editor", How::Cleared},
                 {"a second fact of the type, saved over", How::Duplicate},
                 {"with its person", How::PersonDeleted}};
    const QString kept = QStringLiteral("SELECT COUNT(*) FROM GEDCOM_FACTS WHERE PERS_FACT_ID = ?");
    const QString factOf = QStringLiteral("SELECT PERS_FACT_ID FROM PERS_FACT WHERE VALUE_TEXT = ?");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        ASSERT_TRUE(importAndOpen(gedcomFile(file), 2));
        const int pers = value(QStringLiteral("SELECT PERS_ID FROM PERS WHERE GIVN = 'Anna'")).toInt();
        const int other = value(factOf, {{{}, QStringLiteral("https://example.org/olof")}}).toInt();
        const QList<int> mails{value(factOf, {{{}, QStringLiteral("anna@example.org")}}).toInt(),
                               value(factOf, {{{}, QStringLiteral("berg@example.org")}}).toInt()};
        for (const int id : mails)
            ASSERT_EQ(value(kept, {{{}, id}}).toInt(), 1);
        ASSERT_EQ(value(kept, {{{}, other}}).toInt(), 1);

        int fact = mails[0];
        if (c.way == How::PersonDeleted) {
            deletePersonCascade(dm->ADOConnection, pers);
        } else {
            TfmPers& e = open(1, {}, -1, -1, pers);
            // The editor shows one fact of the type: the one emptied, or the
            // one kept over the other.
            const auto shown = std::find_if(e.dxFact.begin(), e.dxFact.end(), [&](const FactRow& row) {
                return mails.contains(row.PERS_FACT_ID.toInt());
            });
            ASSERT_NE(shown, e.dxFact.end());
            fact = shown->PERS_FACT_ID.toInt();
            if (c.way == How::Cleared) {
                auto* edit = qobject_cast<QLineEdit*>(shown->editor);
                ASSERT_NE(edit, nullptr);
                edit->clear();
            } else {
                fact = mails[0] == fact ? mails[1] : mails[0];
            }
            ASSERT_TRUE(e.SavePerson());
            e.reject();
        }
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM PERS_FACT WHERE PERS_FACT_ID = ?"), {{{}, fact}}).toInt(), 0);
        EXPECT_EQ(value(kept, {{{}, fact}}).toInt(), 0);
        EXPECT_EQ(value(kept, {{{}, other}}).toInt(), 1);
    }
}

} // namespace kl::test
