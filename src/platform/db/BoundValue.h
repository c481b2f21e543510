#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace kl::db {

// A parameter value in the form SQLite takes it: null, an integer, a real,
// UTF-8 text or a blob. Made from a QVariant exactly as Statement::bind binds
// one, and straight from the plain types without a QVariant on the way, so
// that the many rows of a bulk write can wait to be bound at little cost.
class BoundValue {
public:
    enum class Kind : quint8 { Null, Integer, Real, Text, Blob };

    BoundValue() = default;
    // Implicit: a braced list of mixed values builds a row of them.
    BoundValue(const QVariant& value);
    BoundValue(const QString& text) : kind_(Kind::Text), bytes_(text.toUtf8()) {}
    BoundValue(int value) : kind_(Kind::Integer), integer_(value) {}
    BoundValue(qint64 value) : kind_(Kind::Integer), integer_(value) {}
    BoundValue(double value) : kind_(Kind::Real), real_(value) {}

    Kind kind() const { return kind_; }
    qint64 integer() const { return integer_; }
    double real() const { return real_; }
    // The text's UTF-8 bytes, or the blob's.
    const QByteArray& bytes() const { return bytes_; }

private:
    Kind kind_ = Kind::Null;
    union {
        qint64 integer_ = 0;
        double real_;
    };
    QByteArray bytes_;
};

} // namespace kl::db
