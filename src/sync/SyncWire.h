#pragma once

#include "platform/core/Error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

namespace kl::sync {

// A message that breaks the wire rules: a bad number, a short record, a count
// that does not match its records. Ends the exchange it belongs to.
class WireError : public Error {
public:
    using Error::Error;
};

// The longest line an accepted peer may send; a connection passing it
// without a line feed is closed.
inline constexpr qsizetype kMaxLineBytes = 64LL * 1024 * 1024;
// The longest line of a peer the user has not accepted yet: its INIT (a
// number, a name and a few project records) fits many times over.
inline constexpr qsizetype kMaxInitLineBytes = 8 * 1024;

// Collects one connection's bytes and hands out whole lines (without the line
// feed). The search for the next line feed resumes where it stopped, so a
// large message arriving in many pieces is scanned once.
class LineFramer {
public:
    // Appends bytes; false when the unfinished line passed `limit` (the
    // buffer is then freed and the connection must be closed).
    bool append(const QByteArray& bytes, qsizetype limit = kMaxLineBytes);
    // The next complete line, or nullopt.
    std::optional<QByteArray> takeLine();
    qsizetype pending() const { return buffer_.size() - start_; }
    void clear();

private:
    QByteArray buffer_;
    qsizetype start_ = 0; // first byte of the unfinished line
    qsizetype scan_ = 0;  // where the line-feed search goes on
};

// Walks the fields of a received line one at a time, as splitFields would cut
// them, without splitting the whole line: a message of millions of records is
// read with memory for one record. A field comes as the line's own bytes; the
// separators, blanks and quotes are ASCII, so no UTF-8 character is ever cut.
class FieldCursor {
public:
    explicit FieldCursor(QByteArrayView line) : line_(line) {}
    // The next non-empty field (blanks at its start dropped); nullopt at the
    // end of the line, or when a quoted part is never closed (broken()).
    std::optional<QByteArrayView> next();
    bool broken() const { return broken_; }

private:
    QByteArrayView line_;
    qsizetype at_ = 0;
    bool broken_ = false;
};

// The fields of a line counted as splitFields would give them, without
// keeping any; nullopt when a quoted part is never closed.
std::optional<qsizetype> countFields(QByteArrayView line);
// Whether the bytes are valid UTF-8 (checked a piece at a time).
bool isUtf8(QByteArrayView bytes);
// One field's text; nullopt when its bytes are not valid UTF-8.
std::optional<QString> fieldText(QByteArrayView field);

// Splits a received line into fields: cut at "|", CR and LF, blanks at the
// start of a field dropped, empty fields dropped; a double quote opens a part
// that runs to the next double quote, in which separators do not cut (the
// quotes stay). nullopt when a quoted part is never closed.
std::optional<QStringList> splitFields(const QString& line);

// Splits one record into its values on "#": control characters and blanks
// before a value are skipped; a value opening with a double quote runs to the
// closing one (two quotes stand for one) and loses its quotes; an unquoted
// value ends at "#" or at a blank or control character; a "#" at the end adds
// an empty value. nullopt when a quoted value is never closed.
std::optional<QStringList> splitValues(const QString& record);

// Value readers over one record's values; `pos` counts from 1. A missing
// position or a value that does not read throws WireError.
int readInt(const QStringList& values, int pos);
// Empty or "null": no value; else a decimal integer.
std::optional<int> readOptionalId(const QStringList& values, int pos);
// "null" reads as no value (an empty text).
QString readText(const QStringList& values, int pos);
// A decimal number with "." or "," as separator; empty or "null": no value.
std::optional<double> readNumber(const QStringList& values, int pos);
// A whole decimal integer field of the message (the count n, an id).
int readIntField(const QString& field);

// Outgoing values. Text loses CR and LF, and "|" and "#" become look-alikes
// ("¦", "＃") so that a client splitting on them never breaks a record.
QString outText(const QString& text);
// One character as outText sends it ("|" and "#" as their look-alikes).
QChar wireChar(QChar c);
QString outBool(bool value);

// The system locale's decimal separator, shortest form, no grouping.
QString outNumber(double value);

// Messages of the desktop, each ending in LF.
QByteArray infoReply(const QString& clientNo);
QByteArray doneReply(const QString& command, const QString& clientNo, int projectId);
// "GET_DATA" and "DISCONNECT|ALL" go in the system's ANSI code page.
QByteArray getDataRequest(const QString& clientNo, int projectId, const QByteArray& ansiCodePage);
QByteArray disconnectAll(const QByteArray& ansiCodePage);

// The ANSI code page of the settings ("AnsiCodePage" under
// "SOFTWARE\KL\fmSetup", default "windows-1251").
QByteArray ansiCodePage();

} // namespace kl::sync
