/*
 * Swaps the values of environment variables for the life of an object and puts the old ones back,
 * working only on names that are already defined.
 */
#include "support/ScopedEnv.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>

#include <gtest/gtest.h>

namespace kl::test {

ScopedEnv::ScopedEnv(Values values)
{
    for (auto& [name, value] : values) {
        if (!qEnvironmentVariableIsSet(name)) {
            ADD_FAILURE() << name << " is not among the variables the test main defines at the start "
                                     "(defineChangeableVariables): adding it now could crash a running thread";
            continue;
        }
        before_.emplace_back(name, qgetenv(name));
        qputenv(name, value);
    }
}

ScopedEnv::~ScopedEnv()
{
    // Newest first: when a name was given twice, the value saved first, the one from before the
    // scope, is written last and stays.
    for (auto it = before_.rbegin(); it != before_.rend(); ++it)
        qputenv(it->first, it->second);
}

ScopedEnv::Values ScopedEnv::home(const QString& folder)
{
    const QByteArray home = QFile::encodeName(QDir::cleanPath(folder));
    return {{"HOME", home}, {"XDG_CONFIG_HOME", home + "/.config"}, {"XDG_DATA_HOME", home + "/.local/share"}};
}

void defineChangeableVariables()
{
    const auto define = [](const char* name, const QByteArray& meaning) {
        if (!qEnvironmentVariableIsSet(name))
            qputenv(name, meaning);
    };
    define("HOME", QFile::encodeName(QDir::homePath()));
    // Read back once HOME is settled, so the XDG defaults follow a HOME set beforehand as well as
    // one defined just above.
    const QByteArray home = qgetenv("HOME");
    define("TMPDIR", "/tmp");
    define("XDG_CONFIG_HOME", home + "/.config");
    define("XDG_DATA_HOME", home + "/.local/share");
    define("XDG_DATA_DIRS", "/usr/local/share/:/usr/share/");
}

} // namespace kl::test
