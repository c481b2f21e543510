#pragma once

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace kl::test {

// Values of environment variables for a scope; the values before come back
// at its end. Only the variables every test program has from its start
// (defineChangeableVariables) can be changed, and none is removed: the C
// library moves its table of variables when a name comes or goes, under any
// thread that reads a variable at that moment (the browser engine's threads
// do, all the time), and that thread crashes. A value replaced in place is
// safe to read meanwhile: the library never frees a text it set.
class ScopedEnv {
public:
    using Values = std::vector<std::pair<const char*, QByteArray>>;
    explicit ScopedEnv(Values values);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

    // A home folder of the test's own: HOME and the per-user configuration
    // and data folders under it, as they are by default for that home.
    static Values home(const QString& folder);

private:
    Values before_;
};

// Gives the variables tests change for a scope the value their absence
// means, when absent. Called by the test main before anything else, while
// the program has one thread only.
void defineChangeableVariables();

} // namespace kl::test
