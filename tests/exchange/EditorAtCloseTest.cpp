// A record editor holding changes when the program is asked to close from
// outside: saved when they can be, else offered back at the next start. The
// real program runs in a child process of the test (CloseFromOutside.h).
#include "CloseFromOutside.h"

#include "common/utils/EditDrafts.h"
#include "editors/ReferenceRecords.h"
#include "editors/notes/TfmComment.h"
#include "editors/person/ShowPers.h"
#include "editors/person/TfmPers.h"
#include "places_docs/sources/TfmRepo.h"
#include "places_docs/sources/TfmSour.h"
#include "places_docs/sources/TfmSourCitat.h"
#include "mainwindow/MainHooks.h"
#include "platform/db/Connection.h"
#include "platform/ui/ModalRunner.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include <sys/types.h>

namespace kl::test {

namespace {

// Two persons "Berg Anna Maria" and "Berg Karl Johan".
void addBergs(const QString& projectFile)
{
    db::Connection c;
    c.open(projectFile);
    for (const char* givn : {"Anna", "Karl"}) {
        const QString g = QString::fromLatin1(givn);
        const QString midn = g == QLatin1String("Anna") ? QStringLiteral("Maria") : QStringLiteral("Johan");
        c.exec(QStringLiteral("INSERT INTO PERS (SEX, SURN, GIVN, MIDN, DISPLAY_NAME, IS_LIFE) VALUES (?, 'Berg', ?, ?, ?, 1)"),
               {{{}, QString(g == QLatin1String("Anna") ? QStringLiteral("F") : QStringLiteral("M"))}, {{}, g}, {{}, midn},
                {{}, QString(QStringLiteral("Berg ") + g + QLatin1Char(' ') + midn)}});
    }
}

QVariant valueOf(const QString& file, const QString& sql)
{
    db::Connection c;
    c.open(file, db::Connection::Mode::ReadOnly, db::Connection::Journal::Keep);
    return c.scalar(sql);
}

TfmPers* openPersonEditor()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* e = qobject_cast<TfmPers*>(w); e && e->isVisible())
            return e;
    return nullptr;
}

void typeInto(QLineEdit* field, const QString& text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
}

// The child: the person editor of Karl Berg open, his given and middle names
// typed as the test's environment says, then held until the program closes.
void childEditsUntilClosed()
{
    ParentInstallation installation;
    const int status = runProgramThen([] {
        QTimer::singleShot(0, [] {
            int id = qEnvironmentVariableIntValue("KL_TEST_PERSON");
            bool changed = false;
            ShowPers(1, QString(), -1, -1, id, changed);
        });
        auto* poll = new QTimer(fmMain);
        QObject::connect(poll, &QTimer::timeout, poll, [poll] {
            TfmPers* editor = openPersonEditor();
            if (!editor || !editor->fShown)
                return;
            poll->stop();
            typeInto(editor->edGivn, qEnvironmentVariable("KL_TEST_GIVN"));
            typeInto(editor->edMidn, qEnvironmentVariable("KL_TEST_MIDN"));
            tellParentReady();
        });
        poll->start(20);
    });
    EXPECT_EQ(status, 0);
}

} // namespace

// A person editor holding changes when the program is asked to close: the
// changes are saved when they can be, as OK would save them, asking nothing;
// when they cannot (the name is another person's: that question needs an
// answer) the next start offers them back, once, and the editor opens with them.
TEST(CloseFromOutside, AnOpenEditorsChangesAreSavedOrOfferedBackAtTheNextStart)
{
    if (closeScenario() == QLatin1String("editor"))
        return childEditsUntilClosed();
    struct Case {
        const char* what;
        const char* givn;
        const char* midn;
        bool saved;
    };
    const Case cases[] = {{"a middle name typed", "Karl", "Erik", true},
                          {"the name of another person typed", "Anna", "Maria", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindowEnv env;
        const int id = env.addProject(QStringLiteral("Bergs"));
        openAtStart(env, id);
        const QString file = env.projectFile(id);
        addBergs(file);
        const int karl = valueOf(file, QStringLiteral("SELECT PERS_ID FROM PERS WHERE GIVN = 'Karl'")).toInt();
        const ChildEnd end = runClosedChild(
            env, QStringLiteral("editor"), [](qint64 pid) { ::kill(static_cast<pid_t>(pid), SIGTERM); },
            {{QStringLiteral("KL_TEST_PERSON"), QString::number(karl)},
             {QStringLiteral("KL_TEST_GIVN"), QString::fromLatin1(c.givn)},
             {QStringLiteral("KL_TEST_MIDN"), QString::fromLatin1(c.midn)}});
        EXPECT_EQ(end.status, QProcess::NormalExit) << end.output.toStdString();
        EXPECT_EQ(end.code, 0) << end.output.toStdString();
        const QString karlsNames = QStringLiteral("SELECT GIVN || ' ' || MIDN FROM PERS WHERE PERS_ID = %1").arg(karl);
        EXPECT_EQ(valueOf(file, karlsNames).toString(), c.saved ? QStringLiteral("Karl Erik") : QStringLiteral("Karl Johan"));
        EXPECT_EQ(editDraftsOf(id).size(), c.saved ? 0 : 1);

        // The next start: a draft is offered back by name and, accepted,
        // opens the editor with what was typed.
        EditorHost& host = mainHooks().editors;
        host.ShowPers = [](int mode, const QString& kind, int rel, int second, int& persId, bool& changed) {
            return ShowPers(mode, kind, rel, second, persId, changed);
        };
        ui::ScriptedModals modals;
        QString givnShown, midnShown;
        if (!c.saved) {
            env.dialogs.answer(ui::Button::Yes);
            modals.push([&](QDialog& d) {
                auto& editor = dynamic_cast<TfmPers&>(d);
                editor.show();
                givnShown = editor.edGivn->text();
                midnShown = editor.edMidn->text();
                editor.hide();
                return int(QDialog::Rejected);
            });
        }
        env.start();
        QStringList asked;
        for (const auto& a : env.dialogs.asked())
            asked << a.text;
        if (c.saved) {
            EXPECT_EQ(asked, QStringList());
        } else {
            EXPECT_EQ(asked, QStringList{QStringLiteral("Your changes to Anna Maria Berg were not saved when the program "
                                                        "was closed: restore them?")});
            EXPECT_EQ(modals.shown(), 1);
            EXPECT_EQ(givnShown, QStringLiteral("Anna"));
            EXPECT_EQ(midnShown, QStringLiteral("Maria"));
        }
        env.close();
        EXPECT_EQ(editDraftsOf(id).size(), 0);
        host.ShowPers = {};
    }
}

namespace {

// A citation of Karl Berg as the person page's "Add" opens it.
bool addKarlsCitation(HostCitation& v)
{
    TfmSourCitat dialog;
    dialog.setSource(v.sourId, v.sourName);
    dialog.setPage(v.page);
    dialog.setDraftOwner({{QStringLiteral("ownerKind"), v.ownerKind},
                          {QStringLiteral("ownerId"), v.ownerId},
                          {QStringLiteral("citationId"), v.citationId}});
    return ui::execModal(dialog) == QDialog::Accepted;
}

// One kind of editor: how the child opens it on a new record (or on Karl
// Berg's notes), and the field typed there; what is required stays empty,
// so the changes cannot be saved at the close.
struct EditorKind {
    const char* what;
    const char* editor;
    std::function<void(int karl)> open;
    const char* field;
    // The project is held by another connection at the close, so that even
    // a save that checks nothing fails.
    bool locked = false;
};

const std::vector<EditorKind>& editorKinds()
{
    static const std::vector<EditorKind> kinds = {
        {"an event type", "kl::TfmEventType", [](int) { int id = -1; ShowEventType(false, 1, id); }, "edNotes"},
        {"a reward", "kl::TfmReward", [](int) { int id = -1; ShowReward(false, id); }, "edNotes"},
        {"a battle", "kl::TfmBattle", [](int) { int id = -1; ShowBattle(false, 0, id); }, "edNotes"},
        {"a church", "kl::TfmChurch", [](int) { int id = -1; ShowChurch(false, id); }, "edNotes"},
        {"a cemetery", "kl::TfmCemetery", [](int) { int id = -1; ShowCemetery(false, id); }, "edNotes"},
        {"a dynasty", "kl::TfmDynasty", [](int) { int id = -1; ShowDynasty(false, id); }, "edNotes"},
        {"a task", "kl::TfmTask", [](int) { int id = -1; ShowTask(false, 0, id); }, "edNotes"},
        {"a source", "kl::TfmSour", [](int) { int id = -1; ShowSour(0, id); }, "edNotes"},
        {"a repository", "kl::TfmRepo", [](int) { int id = -1; ShowRepo(0, id); }, "edNotes"},
        {"a person's notes", "kl::TfmComment",
         [](int karl) {
             QString text;
             EditNotes(0, karl, text);
         },
         "edNotes", true},
        {"a citation without its source", "kl::TfmSourCitat",
         [](int karl) {
             HostCitation v;
             v.ownerKind = 0; // the persons' citations
             v.ownerId = karl;
             addKarlsCitation(v);
         },
         "edPage"},
    };
    return kinds;
}

RecordEditor* shownEditor(const QString& className)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* e = qobject_cast<RecordEditor*>(w);
            e && e->isVisible() && e->fShown && QString::fromLatin1(e->metaObject()->className()) == className)
            return e;
    return nullptr;
}

// The child: the editor of the test's kind open, a text typed into its
// field, then held until the program closes.
void childEditsKindUntilClosed()
{
    ParentInstallation installation;
    const int status = runProgramThen([] {
        const EditorKind& kind = editorKinds().at(qEnvironmentVariableIntValue("KL_TEST_KIND"));
        QTimer::singleShot(0, [&kind] { kind.open(qEnvironmentVariableIntValue("KL_TEST_PERSON")); });
        auto* poll = new QTimer(fmMain);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, &kind] {
            RecordEditor* editor = shownEditor(QString::fromLatin1(kind.editor));
            if (!editor)
                return;
            poll->stop();
            auto* field = editor->findChild<QPlainTextEdit*>(QString::fromLatin1(kind.field));
            if (!field)
                return;
            field->setFocus();
            QTest::keyClicks(field, QStringLiteral("Kept since the close"));
            tellParentReady();
        });
        poll->start(20);
    });
    EXPECT_EQ(status, 0);
}

} // namespace

// Every kind of record editor holding changes it cannot save when the program
// is asked to close: the next start offers them back, and Yes opens that
// editor again with what was typed.
TEST(CloseFromOutside, EveryKindOfEditorReopensWithItsKeptChanges)
{
    if (closeScenario() == QLatin1String("editor-kind"))
        return childEditsKindUntilClosed();
    EditorHost& host = mainHooks().editors;
    const EditorHost before = host;
    host.ShowEventType = [](int mode, int category, int& id) { return ShowEventType(mode == 1, category, id); };
    host.ShowReward = [](int mode, int& id) { return ShowReward(mode == 1, id); };
    host.ShowBattle = [](int mode, int parent, int& id) { return ShowBattle(mode == 1, parent, id); };
    host.ShowChurch = [](int mode, int& id) { return ShowChurch(mode == 1, id); };
    host.ShowCemetery = [](int mode, int& id) { return ShowCemetery(mode == 1, id); };
    host.ShowDynasty = [](int mode, int& id) { return ShowDynasty(mode == 1, id); };
    host.ShowTask = [](int mode, int pers, int& id) { return ShowTask(mode == 1, pers, id); };
    host.ShowSour = [](int mode, int& id) { return ShowSour(mode, id); };
    host.ShowRepo = [](int mode, int& id) { return ShowRepo(mode, id); };
    host.EditNotes = [](int kind, int id, QString& text) { return EditNotes(kind, id, text); };
    host.TfmSourCitat = [](const QString&, HostCitation& v) { return addKarlsCitation(v); };
    for (std::size_t i = 0; i < editorKinds().size(); ++i) {
        const EditorKind& kind = editorKinds()[i];
        SCOPED_TRACE(kind.what);
        MainWindowEnv env;
        const int id = env.addProject(QStringLiteral("Bergs"));
        openAtStart(env, id);
        const QString file = env.projectFile(id);
        addBergs(file);
        const int karl = valueOf(file, QStringLiteral("SELECT PERS_ID FROM PERS WHERE GIVN = 'Karl'")).toInt();
        db::Connection holder;
        const ChildEnd end = runClosedChild(
            env, QStringLiteral("editor-kind"),
            [&](qint64 pid) {
                if (kind.locked) {
                    holder.open(file);
                    holder.exec(QStringLiteral("BEGIN IMMEDIATE"));
                }
                ::kill(static_cast<pid_t>(pid), SIGTERM);
            },
            {{QStringLiteral("KL_TEST_KIND"), QString::number(i)}, {QStringLiteral("KL_TEST_PERSON"), QString::number(karl)}});
        if (kind.locked)
            holder.exec(QStringLiteral("ROLLBACK"));
        EXPECT_EQ(end.status, QProcess::NormalExit) << end.output.toStdString();
        EXPECT_EQ(end.code, 0) << end.output.toStdString();
        ASSERT_EQ(editDraftsOf(id).size(), 1) << end.output.toStdString();

        ui::ScriptedModals modals;
        QString reopened, shown;
        env.dialogs.answer(ui::Button::Yes);
        modals.push([&](QDialog& d) {
            reopened = QString::fromLatin1(d.metaObject()->className());
            d.show();
            if (auto* field = d.findChild<QPlainTextEdit*>(QString::fromLatin1(kind.field)))
                shown = field->toPlainText();
            d.hide();
            return int(QDialog::Rejected);
        });
        env.start();
        ASSERT_EQ(env.dialogs.asked().size(), 1);
        EXPECT_TRUE(env.dialogs.asked().front().text.endsWith(QStringLiteral("restore them?")))
            << env.dialogs.asked().front().text.toStdString();
        EXPECT_EQ(modals.shown(), 1);
        EXPECT_EQ(reopened, QString::fromLatin1(kind.editor));
        EXPECT_EQ(shown, QStringLiteral("Kept since the close"));
        env.close();
        EXPECT_EQ(editDraftsOf(id).size(), 0);
    }
    host = before;
}

} // namespace kl::test
