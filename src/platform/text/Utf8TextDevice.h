#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace kl::text {

// A read-only device giving a text as UTF-8, encoded a stretch at a time as
// it is read: a reader of devices (an XML stream reader, for one) then reads
// a text of many megabytes without a whole UTF-8 copy of it, nor the copy
// such a reader decodes a whole text into. The text is shared, not copied,
// and let go once it is all encoded; the bytes are those of toUtf8().
class Utf8TextDevice : public QIODevice {
public:
    explicit Utf8TextDevice(QString text, QObject* parent = nullptr);

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;
    bool atEnd() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    // Encodes the next stretch into pending_; false when the text is all read.
    bool encodeMore();

    QString text_;
    qsizetype next_ = 0;   // the first character not yet encoded
    QByteArray pending_;   // encoded bytes not yet read
    qsizetype pendingAt_ = 0;
};

} // namespace kl::text
