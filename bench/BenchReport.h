#pragma once
// The figures a benchmark prints, each as "name=<n> (bar <b>)". A figure over
// its bar (under it, for one that must reach it) makes the benchmark exit
// with status 1.
#include <cstdio>
#include <string>

namespace kl::bench {

class Figures {
public:
    // Prints the figure and remembers whether it is over its bar.
    void add(const std::string& name, double value, double bar)
    {
        const bool over = value > bar;
        std::printf("%s=%s (bar %s)%s\n", name.c_str(), number(value).c_str(), number(bar).c_str(),
                    over ? " OVER THE BAR" : "");
        std::fflush(stdout);
        over_ = over_ || over;
    }
    // A figure that must reach its bar (a speed, a ratio to a yardstick).
    void addAtLeast(const std::string& name, double value, double bar)
    {
        const bool under = value < bar;
        std::printf("%s=%s (bar %s)%s\n", name.c_str(), number(value).c_str(), number(bar).c_str(),
                    under ? " UNDER THE BAR" : "");
        std::fflush(stdout);
        over_ = over_ || under;
    }
    // A figure that has no bar of its own.
    void note(const std::string& name, double value)
    {
        std::printf("%s=%s\n", name.c_str(), number(value).c_str());
        std::fflush(stdout);
    }
    bool over() const { return over_; }
    int exitCode() const { return over_ ? 1 : 0; }

private:
    static std::string number(double v)
    {
        char buf[64];
        std::snprintf(buf, sizeof buf, v >= 100 || v == static_cast<long long>(v) ? "%.0f" : v >= 1 ? "%.1f" : "%.3f",
                      v);
        return buf;
    }
    bool over_ = false;
};

} // namespace kl::bench
