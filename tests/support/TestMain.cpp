// The main of every test executable: a QApplication on the offscreen platform
// and a data folder and settings file of the run's own, so tests never touch
// the user's files. Each test starts as in a process of its own (as CTest
// runs it): a data folder and settings file of its own, and the program's
// state as it was before the first test, whatever an earlier test of this
// process left behind.
#include "platform/core/Paths.h"
#include "platform/settings/Registry.h"
#include "platform/shell/OpenUrl.h"
#include "platform/text/InterfaceLocale.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/WaitCursor.h"
#include "support/AsTheProgram.h"
#include "support/ScopedEnv.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QLocale>
#include <QPalette>
#include <QStyle>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <optional>

#ifdef __GLIBC__
#include <malloc.h>
#endif

extern char** environ;

// Test executables that show pages define this: what must happen before the
// application object exists (browser schemes, sandbox switches).
extern "C" void klTestBeforeApplication() __attribute__((weak));
// Test executables that link the common services define this: puts their
// state (interface language, settings in memory, the output folder) back as
// it was before the first test.
extern "C" void klTestCleanStart() __attribute__((weak));

namespace {

// Gives each test the start a process of its own would give it.
class CleanStart : public testing::EmptyTestEventListener {
public:
    // `root` holds a data folder per test; `shared` is the one folder of a
    // child a test runs (KillChild.h), which works in its parent test's.
    CleanStart(QString root, QString shared)
        : root_(std::move(root))
        , shared_(std::move(shared))
    {
    }

    void OnTestStart(const testing::TestInfo&) override
    {
        if (!initial_)
            initial_.emplace();
        restoreEnvironment();
        const QString data = shared_.isEmpty() ? root_ + QStringLiteral("/test%1").arg(++count_) : shared_;
        QDir().mkpath(data);
        qputenv("KINLOOM_DATA_DIR", data.toUtf8());
        kl::Registry::setFileName(data + QStringLiteral("/registry.ini"));
        while (kl::ui::WaitCursor::level() > 0)
            kl::ui::WaitCursor::stop();
        kl::shell::setUrlOpener(nullptr);
        kl::ui::setDialogProvider(nullptr);
        kl::setProgramDir({});
        if (QApplication::style()->name() != initial_->style)
            QApplication::setStyle(initial_->style);
        if (QApplication::palette() != initial_->palette)
            QApplication::setPalette(initial_->palette);
        if (QApplication::font() != initial_->font)
            QApplication::setFont(initial_->font);
        if (QLocale() != initial_->locale)
            QLocale::setDefault(initial_->locale);
        kl::text::setInterfaceLocale(initial_->interfaceLocale);
        if (klTestCleanStart)
            klTestCleanStart();
    }

    void OnTestEnd(const testing::TestInfo&) override
    {
        // The output folder goes before the data folder that holds it.
        if (klTestCleanStart)
            klTestCleanStart();
        if (shared_.isEmpty())
            QDir(root_ + QStringLiteral("/test%1").arg(count_)).removeRecursively();
    }

private:
    // What the process had before its first test.
    struct Initial {
        std::map<QByteArray, QByteArray> environment = readEnvironment();
        QString style = QApplication::style()->name();
        QPalette palette = QApplication::palette();
        QFont font = QApplication::font();
        QLocale locale;
        QLocale interfaceLocale = kl::text::interfaceLocale();
    };

    static std::map<QByteArray, QByteArray> readEnvironment()
    {
        std::map<QByteArray, QByteArray> values;
        for (char** e = environ; *e; ++e) {
            const QByteArray line(*e);
            const qsizetype eq = line.indexOf('=');
            if (eq > 0)
                values.emplace(line.left(eq), line.mid(eq + 1));
        }
        return values;
    }

    // Values an earlier test changed come back; a variable is never removed
    // or added here (see ScopedEnv: browser threads read the table).
    void restoreEnvironment() const
    {
        for (const auto& [name, value] : initial_->environment)
            if (qEnvironmentVariableIsSet(name.constData()) && qgetenv(name.constData()) != value)
                qputenv(name.constData(), value);
    }

    QString root_;
    QString shared_;
    std::optional<Initial> initial_;
    int count_ = 0;
};

} // namespace

int main(int argc, char** argv)
{
#ifdef __GLIBC__
    // A test of a memory bound measures in a child started as the program
    // starts, where the library keeps its own rules (AsTheProgram.h).
    if (!kl::test::startedAsTheProgram()) {
        // The C library raises the size from which it serves a block from pages
        // of its own each time it frees such a block, and never lowers it: after
        // the earlier tests of a process, a test's large buffers came from the
        // heap and peaked higher than in a process of its own (a memory bound
        // failed). Fixed at its starting value, every test meets the allocator
        // as the first one does.
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
        // Fixing that size also fixes the heap's trim threshold at 128 kB, where
        // the library would have raised it with the size: a test that makes and
        // frees a compressor per entry of a large archive then gave the heap's top
        // back and took it again for every entry, minutes of system calls. The
        // library's own upper value keeps freed memory as a warmed-up process does.
        mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    }
#endif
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
    testing::UnitTest::GetInstance()->listeners().Append(new CleanStart(dataDir.path(), shared));
    return RUN_ALL_TESTS();
}
