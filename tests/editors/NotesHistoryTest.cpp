#include "RelationTestBase.h"

#include "common/MainState.h"
#include "common/strings/UIStrings.h"
#include "editors/EditorServices.h"
#include "editors/history/TfmHistory.h"
#include "editors/notes/TfmComment.h"
#include "platform/settings/Registry.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

namespace kl::test {

class NotesHistoryTest : public RelationTest {
public:
    void SetUp() override
    {
        RelationTest::SetUp();
        mainState().WordWrap = true;
    }
    void TearDown() override
    {
        editorServices().applyWordWrap = nullptr;
        mainState().WordWrap = true;
        RelationTest::TearDown();
    }
    // One step of the notes dialog: types (when given), toggles word wrap, then OK or Cancel.
    void notesStep(const QString& typed, bool toggleWrap, bool ok, QString* caption = nullptr)
    {
        modals.push([=](QDialog& d) {
            auto& c = static_cast<TfmComment&>(d);
            if (caption)
                *caption = c.windowTitle();
            if (!typed.isNull())
                c.edNotes->setPlainText(typed);
            if (toggleWrap)
                c.cbWordWrap->toggle();
            ok ? c.accept() : c.reject();
            return c.result();
        });
    }
};

TEST_F(NotesHistoryTest, EachKindWritesItsRecord)
{
    const int pers = addPerson(QStringLiteral("Орлов"));
    exec(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID, NOTES) VALUES (46, ?, 'old')"), {{{}, pers}});
    const int ev = static_cast<int>(conn().lastInsertId());
    exec(QStringLiteral("INSERT INTO DOC (DOC_NAME, NOTES) VALUES ('d', 'old')"));
    const int doc = static_cast<int>(conn().lastInsertId());
    struct Case {
        int kind, id;
        const char* sql;
    } cases[] = {{0, pers, "SELECT NOTES FROM PERS WHERE PERS_ID = ?"},
                 {2, ev, "SELECT NOTES FROM PERS_EVEN WHERE PERS_EVEN_ID = ?"},
                 {3, doc, "SELECT NOTES FROM DOC WHERE DOC_ID = ?"},
                 {4, doc, "SELECT NOTES FROM DOC WHERE DOC_ID = ?"}};
    for (const Case& c : cases) {
        const QString text = QStringLiteral("O'Brien's %1").arg(c.kind);
        QString caption;
        notesStep(text, false, true, &caption);
        QString inout = QStringLiteral("old");
        ASSERT_TRUE(EditNotes(c.kind, c.id, inout)) << c.kind;
        EXPECT_EQ(inout, text);
        EXPECT_EQ(scalar(QString::fromLatin1(c.sql), {{{}, c.id}}).toString(), text) << c.kind;
        EXPECT_EQ(caption, GetUIString(c.kind == 0 ? LocRes::sBiography : LocRes::sEditingNote));
    }
    // An empty text is stored as '' and not as null.
    notesStep(QStringLiteral(""), false, true);
    QString t = QStringLiteral("x");
    ASSERT_TRUE(EditNotes(2, ev, t));
    EXPECT_FALSE(scalar(QStringLiteral("SELECT NOTES FROM PERS_EVEN WHERE PERS_EVEN_ID = ?"), {{{}, ev}}).isNull());
    EXPECT_EQ(scalar(QStringLiteral("SELECT NOTES FROM PERS_EVEN WHERE PERS_EVEN_ID = ?"), {{{}, ev}}).toString(), QString());
}

TEST_F(NotesHistoryTest, ReadOnlyKindAndWordWrap)
{
    modals.push([](QDialog& d) {
        auto& c = static_cast<TfmComment&>(d);
        EXPECT_TRUE(c.edNotes->isReadOnly());
        EXPECT_TRUE(c.bnCancel->isHidden());
        c.accept();
        return c.result();
    });
    const qint64 before = conn().totalChanges();
    QString text = QStringLiteral("только чтение");
    ASSERT_TRUE(EditNotes(5, 1, text));
    EXPECT_EQ(text, QStringLiteral("только чтение"));
    EXPECT_EQ(conn().totalChanges(), before);

    // OK without typing writes nothing but applies the word wrap; Cancel leaves it.
    bool applied = true;
    editorServices().applyWordWrap = [&](bool wrap) { applied = wrap; };
    const int pers = addPerson(QStringLiteral("Орлов"));
    const qint64 quiet = conn().totalChanges();
    notesStep(QString(), true, true);
    QString same = QStringLiteral("x");
    ASSERT_TRUE(EditNotes(0, pers, same));
    EXPECT_EQ(conn().totalChanges(), quiet);
    EXPECT_FALSE(mainState().WordWrap);
    EXPECT_FALSE(applied);
    notesStep(QString(), true, false);
    EXPECT_FALSE(EditNotes(0, pers, same));
    EXPECT_FALSE(mainState().WordWrap);
    // Typed, then Cancel and No: nothing stored, the text argument unchanged.
    notesStep(QStringLiteral("новое"), false, false);
    answer(ui::Button::No);
    QString kept = QStringLiteral("старое");
    EXPECT_FALSE(EditNotes(0, pers, kept));
    EXPECT_EQ(kept, QStringLiteral("старое"));
    EXPECT_TRUE(scalar(QStringLiteral("SELECT NOTES FROM PERS WHERE PERS_ID = ?"), {{{}, pers}}).toString().isEmpty());
}

TEST_F(NotesHistoryTest, HistoryRowsFooterAndEmptyLog)
{
    const int pers = addPerson(QStringLiteral("Орлов"));
    exec(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID) VALUES (46, ?)"), {{{}, pers}});
    const int ev = static_cast<int>(conn().lastInsertId());
    for (int action : {0, 1, 1})
        exec(QStringLiteral("INSERT INTO PERS_EVEN_HIST (PERS_EVEN_ID, ACTION_ID, ACTION_DATE) VALUES (?, ?, now())"), {{{}, ev}, {{}, action}});
    TfmHistory h;
    h.load(QStringLiteral("PERS_EVEN_HIST"), ev);
    ASSERT_EQ(h.grdHistory->rowCount(), 3);
    EXPECT_EQ(h.grdHistory->item(0, 1)->text(), GetUIString(LocRes::sCreation));
    EXPECT_EQ(h.grdHistory->item(1, 1)->text(), GetUIString(LocRes::sModification));
    EXPECT_EQ(h.grdHistory->item(2, 1)->text(), GetUIString(LocRes::sModification));
    // The action's word is shown whole beside its icon.
    EXPECT_GE(h.grdHistory->columnWidth(1), static_cast<QAbstractItemView*>(h.grdHistory)->sizeHintForColumn(1));
    EXPECT_EQ(h.lbFooter->text(), QStringLiteral("3"));
    EXPECT_TRUE(h.lbEmpty->isHidden());
    EXPECT_EQ(h.windowTitle(), GetUIString(LocRes::sChangeLog));

    TfmHistory empty;
    empty.load(QStringLiteral("PERS_HIST"), pers + 100);
    EXPECT_EQ(empty.grdHistory->rowCount(), 0);
    EXPECT_EQ(empty.lbFooter->text(), QStringLiteral("0"));
    EXPECT_FALSE(empty.lbEmpty->isHidden());
    EXPECT_EQ(empty.lbEmpty->text(), GetUIString(LocRes::sJournalEmpty));

    exec(QStringLiteral("INSERT INTO DYNA_HIST (DYNA_ID, ACTION_ID, ACTION_DATE) VALUES (7, 0, now())"));
    TfmHistory dyn;
    dyn.load(QStringLiteral("DYNA_HIST"), 7);
    EXPECT_EQ(dyn.grdHistory->rowCount(), 1);
}

TEST_F(NotesHistoryTest, OnlyTheNineHistoryTablesAreRead)
{
    const qint64 persons = count(QStringLiteral("PERS"));
    addPerson(QStringLiteral("Орлов"));
    TfmHistory h;
    for (const char* name : {"PERS_HIST; DROP TABLE PERS", "PERS", "pers_hist", ""})
        EXPECT_THROW(h.load(QString::fromLatin1(name), 1), Error) << name;
    EXPECT_EQ(count(QStringLiteral("PERS")), persons + 1);
    modals.push([](QDialog& d) {
        d.accept();
        return d.result();
    });
    EXPECT_TRUE(ShowHistory(QStringLiteral("PERS_HIST"), 1));
}

TEST_F(NotesHistoryTest, PersonHistoryScreenshot)
{
    const int pers = addPerson(QStringLiteral("Whitaker"));
    const char* const rows[] = {"(?, 0, '2024-03-02 10:15:00')", "(?, 1, '2024-03-05 18:40:12')",
                                "(?, 1, '2025-01-17 09:03:44')", "(?, 1, '2025-11-30 21:12:05')"};
    for (const char* r : rows)
        exec(QStringLiteral("INSERT INTO PERS_HIST (PERS_ID, ACTION_ID, ACTION_DATE) VALUES ") + QString::fromLatin1(r),
             {{{}, pers}});
    // A main font larger than the toolkit's: the action words are shown whole.
    const QFont before = mainState().mFontMain;
    QFont large = before;
    large.setPointSizeF(QApplication::font().pointSizeF() * 1.5);
    mainState().mFontMain = large;
    TfmHistory h;
    h.load(QStringLiteral("PERS_HIST"), pers);
    ASSERT_EQ(h.grdHistory->rowCount(), 4);
    h.resize(460, 320);
    h.show();
    QCoreApplication::processEvents();
    mainState().mFontMain = before;
    EXPECT_GE(h.grdHistory->columnWidth(1), static_cast<QAbstractItemView*>(h.grdHistory)->sizeHintForColumn(1));
    const QString folder = binDir() + QStringLiteral("../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(h.grab().save(folder + QStringLiteral("/person-history.png")));
    h.hide();
}

} // namespace kl::test
