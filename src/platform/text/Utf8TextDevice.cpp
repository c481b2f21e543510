#include "platform/text/Utf8TextDevice.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace kl::text {

namespace {

// Characters encoded at a time: large enough that a reader's calls cost
// nothing, small beside any text worth streaming.
constexpr qsizetype kStretch = 64 * 1024;

} // namespace

Utf8TextDevice::Utf8TextDevice(QString text, QObject* parent)
    : QIODevice(parent)
    , text_(std::move(text))
{
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

qint64 Utf8TextDevice::bytesAvailable() const
{
    // What is not encoded yet counts at least one byte a character.
    return (pending_.size() - pendingAt_) + (text_.size() - next_) + QIODevice::bytesAvailable();
}

bool Utf8TextDevice::atEnd() const
{
    return pendingAt_ == pending_.size() && next_ == text_.size() && QIODevice::bytesAvailable() == 0;
}

bool Utf8TextDevice::encodeMore()
{
    if (next_ >= text_.size())
        return false;
    qsizetype n = std::min(kStretch, text_.size() - next_);
    // A pair of surrogates stays in one stretch, so that the bytes are those
    // of the whole text encoded at once.
    if (next_ + n < text_.size() && text_.at(next_ + n - 1).isHighSurrogate())
        ++n;
    pending_ = QStringView(text_).mid(next_, n).toUtf8();
    pendingAt_ = 0;
    next_ += n;
    if (next_ == text_.size()) {
        // All of it is encoded: the text is let go before it is all read.
        text_ = QString();
        next_ = 0;
    }
    return true;
}

qint64 Utf8TextDevice::readData(char* data, qint64 maxSize)
{
    qint64 copied = 0;
    while (copied < maxSize) {
        if (pendingAt_ == pending_.size() && !encodeMore())
            break;
        const qint64 n = std::min<qint64>(maxSize - copied, pending_.size() - pendingAt_);
        std::memcpy(data + copied, pending_.constData() + pendingAt_, static_cast<size_t>(n));
        copied += n;
        pendingAt_ += n;
    }
    return copied;
}

qint64 Utf8TextDevice::writeData(const char*, qint64) { return -1; }

} // namespace kl::text
