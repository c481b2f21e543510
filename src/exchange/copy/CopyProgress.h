#pragma once

#include <QString>

#include <functional>

namespace kl::copy {

// Counts the run's progress steps and tells them on, at most every 100 ms
// and at each caption change.
class Progress {
public:
    using Report = std::function<void(int position, int maximum, const QString& caption)>;
    explicit Progress(Report report = {}) : report_(std::move(report)) {}
    void setMaximum(int maximum) { maximum_ = maximum; }
    int maximum() const { return maximum_; }
    int position() const { return position_; }
    void advance(int steps = 1);
    void caption(const QString& text);
    void flush();

private:
    Report report_;
    int maximum_ = 0;
    int position_ = 0;
    QString caption_;
    qint64 lastReport_ = -1;
};

} // namespace kl::copy
