// A record editor holding changes when the program is asked to close from
// outside: saved when they can be, else offered back at the next start. The
// real program runs in a child process of the test (CloseFromOutside.h).
#include "CloseFromOutside.h"

#include "common/utils/EditDrafts.h"
#include "editors/person/ShowPers.h"
#include "editors/person/TfmPers.h"
#include "mainwindow/MainHooks.h"
#include "platform/db/Connection.h"
#include "platform/ui/ModalRunner.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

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

} // namespace kl::test
