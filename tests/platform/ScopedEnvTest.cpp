#include "support/ScopedEnv.h"

#include <QStandardPaths>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include <unistd.h>

using kl::test::ScopedEnv;

namespace {

int variableCount()
{
    int n = 0;
    for (char** e = environ; *e; ++e)
        ++n;
    return n;
}

} // namespace

// Tests change environment variables in place only: the C library's table of
// them stays where it is (a thread of the browser engine may be reading it at
// that moment), the values come back at the end of the scope, and a name the
// program did not have from its start is refused rather than added.
TEST(ScopedEnvTest, ValuesChangeInPlaceAndNewNamesAreRefused)
{
    char** const table = environ;
    const int count = variableCount();
    const char* const names[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS", "TMPDIR", "PATH"};
    std::vector<QByteArray> before;
    for (const char* name : names) {
        EXPECT_TRUE(qEnvironmentVariableIsSet(name)) << name;
        before.push_back(qgetenv(name));
    }
    {
        ScopedEnv::Values values = ScopedEnv::home(QStringLiteral("/nonexistent/home/"));
        values.emplace_back("XDG_DATA_DIRS", "/nonexistent/share");
        values.emplace_back("TMPDIR", "/nonexistent/tmp");
        values.emplace_back("PATH", "/nonexistent/bin");
        const ScopedEnv env(std::move(values));
        EXPECT_EQ(qgetenv("HOME"), "/nonexistent/home");
        EXPECT_EQ(qgetenv("TMPDIR"), "/nonexistent/tmp");
        // The user's folders follow the test's home, as with no folders named.
        EXPECT_EQ(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                  QStringLiteral("/nonexistent/home/Documents"));
        EXPECT_EQ(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
                  QStringLiteral("/nonexistent/home/.config"));
        EXPECT_EQ(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
                  QStringLiteral("/nonexistent/home/.local/share"));
        EXPECT_EQ(environ, table);
        EXPECT_EQ(variableCount(), count);
    }
    for (size_t i = 0; i < std::size(names); ++i)
        EXPECT_EQ(qgetenv(names[i]), before[i]) << names[i];

    constexpr const char* kNew = "KL_SCOPED_ENV_TEST_NEW_NAME";
    ASSERT_FALSE(qEnvironmentVariableIsSet(kNew));
    EXPECT_NONFATAL_FAILURE(ScopedEnv(ScopedEnv::Values{{kNew, "value"}}), "not among the variables");
    EXPECT_FALSE(qEnvironmentVariableIsSet(kNew));
    EXPECT_EQ(environ, table);
    EXPECT_EQ(variableCount(), count);
}
