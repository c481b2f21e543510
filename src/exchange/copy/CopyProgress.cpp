/*
 * Counts progress steps and passes position, maximum and caption to the callback; steps report at
 * most every 100 ms, caption changes at once.
 */
#include "exchange/copy/CopyProgress.h"

#include <QDateTime>

namespace kl::copy {

void Progress::advance(int steps)
{
    position_ += steps;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (lastReport_ < 0 || now - lastReport_ >= 100)
        flush();
}

void Progress::caption(const QString& text)
{
    caption_ = text;
    flush();
}

void Progress::flush()
{
    lastReport_ = QDateTime::currentMSecsSinceEpoch();
    if (report_)
        report_(position_, maximum_, caption_);
}

} // namespace kl::copy
