#pragma once

#include "exchange/export/ExportOptions.h"
#include "platform/db/Connection.h"
#include "support/ExchangeFixture.h"
#include "support/TempDir.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace kl::test {

// The lines of a written GEDCOM file, without the byte-order mark and line ends.
inline QStringList gedcomLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = f.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.mid(3);
    QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The lines of the level-0 record whose first line is `head` ("0 @I1@ INDI").
inline QStringList gedcomRecord(const QStringList& lines, const QString& head)
{
    QStringList out;
    const int start = static_cast<int>(lines.indexOf(head));
    if (start < 0)
        return out;
    out << lines.at(start);
    for (int i = start + 1; i < lines.size() && !lines.at(i).startsWith(QLatin1String("0 ")); ++i)
        out << lines.at(i);
    return out;
}

// The record of kind `kind` ("INDI", "FAM") whose RIN (the database key) is `id`.
inline QStringList gedcomRecordByKey(const QStringList& lines, const char* kind, qint64 id)
{
    const QString rin = QStringLiteral("1 RIN ") + QString::number(id);
    const QString tail = QLatin1Char(' ') + QLatin1String(kind);
    for (int at = 0; at < lines.size(); ++at) {
        if (lines.at(at) != rin)
            continue;
        int i = at;
        while (i > 0 && !lines.at(i).startsWith(QLatin1String("0 ")))
            --i;
        if (lines.at(i).endsWith(tail))
            return gedcomRecord(lines, lines.at(i));
    }
    return {};
}

inline QStringList gedcomPerson(const QStringList& lines, qint64 persId)
{
    return gedcomRecordByKey(lines, "INDI", persId);
}

inline QStringList gedcomFamily(const QStringList& lines, qint64 famId)
{
    return gedcomRecordByKey(lines, "FAM", famId);
}

inline exchange::ExportOptions exportOptions(const QString& target)
{
    exchange::ExportOptions o;
    o.target = target;
    o.version = QStringLiteral("1.16.0.0");
    o.languageName = QStringLiteral("Русский");
    o.now = QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3));
    return o;
}

} // namespace kl::test
