// The main of every test executable: a QApplication on the offscreen platform
// and a data folder and settings file of the run's own, so tests never touch
// the user's files.
#include "platform/settings/Registry.h"
#include "platform/ui/Application.h"
#include "support/ScopedEnv.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// Test executables that show pages define this: what must happen before the
// application object exists (browser schemes, sandbox switches).
extern "C" void klTestBeforeApplication() __attribute__((weak));

int main(int argc, char** argv)
{
    // While this is the one thread: later, tests only replace values.
    kl::test::defineChangeableVariables();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dataDir;
    // A child a test runs and kills (KillChild.h) works in its parent's data folder.
    const QString shared = qEnvironmentVariable("KL_TEST_SHARED_DATA_DIR");
    const QString data = shared.isEmpty() ? dataDir.path() : shared;
    qputenv("KINLOOM_DATA_DIR", data.toUtf8());
    kl::Registry::setFileName(data + QStringLiteral("/registry.ini"));
    if (klTestBeforeApplication)
        klTestBeforeApplication();
    kl::ui::Application app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
