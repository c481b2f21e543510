#pragma once

#include <QString>

namespace kl::test {

// The folder of the built program (build/bin): the KL_BIN_DIR environment
// variable that CTest sets, else the folder the build was configured with.
QString binDir();
// The source tree's test fixtures (tests/fixtures) and resources (resources).
// The folders the build was configured with are read at run time from
// "kl_test_paths.ini" beside the test program, so that no absolute path is
// compiled in and a fresh clone elsewhere builds from the compiler cache.
QString fixturesDir();
QString resourcesDir();

// The built language template "KL_RU.kldb" or "KL_EN.kldb" (lang "ru" or "en").
QString templatePath(const QString& lang = QStringLiteral("ru"));

// A new project: a copy of the language template in `folder`, named `fileName`.
// Returns its full path. Throws kl::Error when the template is missing.
QString makeProject(const QString& folder, const QString& lang = QStringLiteral("ru"),
                    const QString& fileName = QStringLiteral("project.kldb"));

// A copy of the built master database "KL.kldb" in `folder`; returns its path.
QString makeMaster(const QString& folder, const QString& fileName = QStringLiteral("KL.kldb"));

} // namespace kl::test
