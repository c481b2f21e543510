// The start's message on work killed halfway, with the program closed from
// outside while it is on screen. The real program runs in a child process of
// the test (CloseFromOutside.h).
#include "CloseFromOutside.h"

#include "common/strings/UIStrings.h"
#include "common/utils/WorkRecord.h"
#include "mainwindow/Program.h"
#include "platform/text/Format.h"
#include "support/KillChild.h"

#include <QApplication>
#include <QSettings>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/types.h>

namespace kl::test {

// The start's word on work killed halfway, on screen when the program is
// asked to close: nobody saw it, so the next start says it again; once it
// was answered it is not said any more.
TEST(CloseFromOutside, TheWordOnKilledWorkIsSaidAgainUntilItWasAnswered)
{
    if (!killPoint().isEmpty()) {
        WorkNote note;
        note.kind = QStringLiteral("pdf");
        note.subject = QStringLiteral("Chart.pdf");
        WorkRecord record(note);
        dieAt(QStringLiteral("saving"));
        ADD_FAILURE() << "not killed";
        return;
    }
    if (closeScenario() == QLatin1String("told")) {
        ParentInstallation installation;
        // The message box as the user sees it, shown until the close request.
        ui::setDialogProvider(nullptr);
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&poll] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->inherits("QMessageBox") && w->isVisible()) {
                    poll.stop();
                    tellParentReady();
                }
        });
        poll.start(20);
        char arg0[] = "kinloom";
        char* argv[] = {arg0, nullptr};
        EXPECT_EQ(runProgram(1, argv), 0);
        return;
    }
    MainWindowEnv env;
    {
        QSettings s(env.registryFile(), QSettings::IniFormat);
        s.setValue(QStringLiteral("SOFTWARE/KL/fmMain/LanguageIndex"), 0);
    }
    runKilledChild(QStringLiteral("saving"), env.dataDir());
    if (HasFatalFailure())
        return;
    const ChildEnd end =
        runClosedChild(env, QStringLiteral("told"), [](qint64 pid) { ::kill(static_cast<pid_t>(pid), SIGTERM); });
    EXPECT_EQ(end.status, QProcess::NormalExit) << end.output.toStdString();
    EXPECT_EQ(end.code, 0) << end.output.toStdString();
    const QString told = text::Format(GetUIString(sWorkPdfLost), {QStringLiteral("Chart.pdf")});
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start == 0 ? "the start after the unseen message" : "the start after the answer");
        env.dialogs.clearAsked();
        if (start == 0)
            env.dialogs.answer(ui::Button::Ok);
        env.start();
        QStringList asked;
        for (const auto& a : env.dialogs.asked())
            asked << a.text;
        EXPECT_EQ(asked, start == 0 ? QStringList{told} : QStringList());
        env.close();
    }
    EXPECT_EQ(entriesUnder(workNotesFolder()), QStringList());
}

} // namespace kl::test
