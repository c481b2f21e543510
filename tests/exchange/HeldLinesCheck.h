#pragma once

#include "support/ProjectFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QHash>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace kl::test {

// Each line of a GEDCOM file at its place, comparable between a file and its
// export: "record | path | line", where the record is named by what it holds
// (a person's surname between the slashes of its first NAME, a source's TITL, a repository's NAME; a family by
// its partners; any other by its level-0 line), the path by the tags above
// the line, each with its count among the lines of that tag below the same
// line, and a pointer by the record it names (a note record's pointer by
// the note's text); continuations join their line. Only lines at (or, with
// `below`, below) a tag of `tags` are given, sorted.
inline QStringList placedLines(const QStringList& fileLines, const QStringList& tags, bool below = true)
{
    struct Line {
        int level = 0;
        QString xref, tag, value;
        int parent = -1;
        int record = -1;
    };
    std::vector<Line> lines;
    std::vector<int> stack;
    for (const QString& raw : fileLines) {
        QString l = raw;
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
        if (l.startsWith(QChar(0xFEFF)))
            l.remove(0, 1);
        const QStringList w = l.split(QLatin1Char(' '));
        if (w.size() < 2)
            continue;
        Line line;
        line.level = w[0].toInt();
        int at = 1;
        if (line.level == 0 && w[1].startsWith(QLatin1Char('@')) && w.size() > 2)
            line.xref = w[at++];
        line.tag = w[at++];
        line.value = w.mid(at).join(QLatin1Char(' '));
        // Continuations join their line's value.
        if ((line.tag == QLatin1String("CONT") || line.tag == QLatin1String("CONC")) && !stack.empty()) {
            while (stack.size() > 1 && lines[static_cast<size_t>(stack.back())].level >= line.level)
                stack.pop_back();
            Line& holder = lines[static_cast<size_t>(stack.back())];
            holder.value += (line.tag == QLatin1String("CONT") ? QStringLiteral("\n") : QString()) + line.value;
            continue;
        }
        while (!stack.empty() && lines[static_cast<size_t>(stack.back())].level >= line.level)
            stack.pop_back();
        line.parent = stack.empty() ? -1 : stack.back();
        line.record = line.level == 0 ? static_cast<int>(lines.size()) : (stack.empty() ? -1 : lines[static_cast<size_t>(stack.front())].record);
        stack.push_back(static_cast<int>(lines.size()));
        lines.push_back(line);
    }
    // The records' names: a person's by its surname, which an export writes
    // as the file did whatever it makes of the given names.
    auto surnameOf = [](const QString& name) {
        const qsizetype a = name.indexOf(QLatin1Char('/'));
        const qsizetype b = a < 0 ? -1 : name.indexOf(QLatin1Char('/'), a + 1);
        return b > a ? name.mid(a + 1, b - a - 1) : name;
    };
    QHash<QString, QString> byXref;
    std::vector<QString> recordName(lines.size());
    auto firstChild = [&](int rec, const char* tag) {
        for (size_t j = static_cast<size_t>(rec) + 1; j < lines.size() && lines[j].level > 0; ++j)
            if (lines[j].level == 1 && lines[j].tag == QLatin1String(tag))
                return lines[j].value;
        return QString();
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].level != 0)
            continue;
        const QString& t = lines[i].tag;
        QString name = t == QLatin1String("INDI")   ? surnameOf(firstChild(static_cast<int>(i), "NAME"))
                       : t == QLatin1String("SOUR") ? firstChild(static_cast<int>(i), "TITL")
                       : t == QLatin1String("REPO") ? firstChild(static_cast<int>(i), "NAME")
                                                    : QString();
        recordName[i] = t + QLatin1Char(' ') + (name.isEmpty() ? lines[i].value : name);
        // A note record is named by its text: a line points at it, or holds
        // the text itself.
        if (!lines[i].xref.isEmpty())
            byXref.insert(lines[i].xref, t == QLatin1String("NOTE") ? lines[i].value : QStringLiteral("-> ") + recordName[i]);
    }
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].level == 0 && lines[i].tag == QLatin1String("FAM"))
            recordName[i] = QStringLiteral("FAM ") + byXref.value(firstChild(static_cast<int>(i), "HUSB")) + QLatin1Char('+')
                            + byXref.value(firstChild(static_cast<int>(i), "WIFE"));
    QStringList out;
    for (size_t i = 0; i < lines.size(); ++i) {
        bool wanted = false;
        QStringList path;
        for (int a = static_cast<int>(i); a >= 0; a = lines[static_cast<size_t>(a)].parent) {
            const Line& l = lines[static_cast<size_t>(a)];
            wanted = wanted || ((below || a == static_cast<int>(i)) && tags.contains(l.tag));
            if (a == static_cast<int>(i) || l.level == 0)
                continue;
            int count = 0;
            for (size_t s = 0; s <= static_cast<size_t>(a); ++s)
                count += lines[s].parent == l.parent && lines[s].tag == l.tag ? 1 : 0;
            path.prepend(l.tag + QLatin1Char(':') + QString::number(count));
        }
        if (!wanted || lines[i].record < 0)
            continue;
        QString value = lines[i].value;
        if (value.size() > 2 && value.startsWith(QLatin1Char('@')) && value.endsWith(QLatin1Char('@')))
            value = byXref.value(value, value);
        out << recordName[static_cast<size_t>(lines[i].record)] + QStringLiteral(" | ") + path.join(QLatin1Char('/'))
                   + QStringLiteral(" | ") + QString::number(lines[i].level) + QLatin1Char(' ') + lines[i].tag
                   + (value.isEmpty() ? QString() : QLatin1Char(' ') + value);
    }
    out.sort();
    return out;
}

// The lines of a GEDCOM file, without its byte-order mark and line ends.
inline QStringList gedcomFileLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(f.readAll());
    text.remove(QChar(0xFEFF));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The values of a file's lines that have a pointer's form but name no
// record of the file ("line N: value"); a continuation is text.
inline QStringList pointersToNothing(const QStringList& lines, bool gedcom7)
{
    static const QRegularExpression kLine(QStringLiteral("^(\\d+) (?:(@[^@ ]+@) )?(\\S+)(?: (.*))?$"));
    QSet<QString> defined;
    for (const QString& l : lines) {
        const QRegularExpressionMatch m = kLine.match(l);
        if (m.hasMatch() && m.captured(1) == QLatin1String("0") && !m.captured(2).isEmpty())
            defined.insert(m.captured(2));
    }
    QStringList out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QRegularExpressionMatch m = kLine.match(lines.at(i));
        const QString tag = m.captured(3), value = m.captured(4);
        if (!m.hasMatch() || tag == QLatin1String("CONT") || tag == QLatin1String("CONC"))
            continue;
        const bool pointer = value.size() > 2 && value.startsWith(QLatin1Char('@')) && value.endsWith(QLatin1Char('@'))
                             && !value.startsWith(QLatin1String("@@")) && !value.startsWith(QLatin1String("@#"))
                             && !value.mid(1, value.size() - 2).contains(QLatin1Char('@'));
        if (pointer && !defined.contains(value) && !(gedcom7 && value == QLatin1String("@VOID@")))
            out << QStringLiteral("line %1: %2").arg(i + 1).arg(lines.at(i));
    }
    return out;
}

// A file's lines without what tells when, where and into which project it
// was written (the header's FILE, the records' change times, the project's
// own record identifiers).
inline QStringList withoutStamps(const QStringList& lines)
{
    QStringList out;
    bool inChange = false;
    for (const QString& l : lines) {
        if (l.startsWith(QLatin1String("1 ")) || l.startsWith(QLatin1String("0 ")))
            inChange = l == QLatin1String("1 CHAN");
        if (inChange || l.startsWith(QLatin1String("1 FILE ")) || l.contains(QLatin1String(" _UID ")))
            continue;
        out << l;
    }
    return out;
}

// The team's tag-by-tag comparison of a GEDCOM file and its export
// (fixtures/tools/ged_tags.py): what the export lost or invented beyond
// the documented list. Empty when nothing; else the tool's report.
inline QString gedTagsFindings(const QString& original, const QString& exported)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    const QString python = QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                 : QStringLiteral("python3");
    p.start(python, {fixturesDir() + QStringLiteral("/tools/ged_tags.py"), original, exported});
    if (!p.waitForFinished(120000))
        return QStringLiteral("ged_tags.py did not finish");
    const QString out = QString::fromUtf8(p.readAll());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 ? QString() : out + QStringLiteral("\n(exit %1)").arg(p.exitCode());
}

// The rows of the tag-by-tag comparison that found a line lost, invented or
// changed, sorted; empty when it passes.
inline QStringList gedTagsFaults(const QString& original, const QString& exported)
{
    const QString report = gedTagsFindings(original, exported);
    static const QRegularExpression kRow(QStringLiteral("^(\\S.*?)\\s{2,}[-+\\d].*\\b(LOST|INVENTED|CHANGED|FAIL)\\b"));
    QStringList out;
    for (const QString& l : report.split(QLatin1Char('\n')))
        if (const QRegularExpressionMatch m = kRow.match(l); m.hasMatch())
            out.append(m.captured(1));
    if (out.isEmpty() && !report.isEmpty())
        out.append(report);
    out.sort();
    return out;
}

// The findings of the independent 7.0 check (tools/ged7_check.py, which
// reads only the grammar tables the standard publishes) on the file at
// `path`, each "line N: kind: detail"; empty when the file passes. Every
// extension tag must be declared in HEAD.SCHMA, as the export declares them.
inline QStringList ged7CheckFindings(const QString& path)
{
    QProcess p;
    const QString python = QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                 : QStringLiteral("python3");
    p.start(python, {fixturesDir() + QStringLiteral("/tools/ged7_check.py"), QStringLiteral("--require-schema"), path});
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return {QStringLiteral("ged7_check.py did not finish")};
    }
    QStringList findings = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Exit 1 is "findings", 0 "none"; anything else is the check failing.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() > 1 || (p.exitCode() == 1) != !findings.isEmpty())
        findings.append(QStringLiteral("ged7_check.py failed (exit %1): %2")
                            .arg(p.exitCode())
                            .arg(QString::fromUtf8(p.readAllStandardError())));
    return findings;
}

// The same for a file's bytes.
inline QStringList ged7CheckFindings(const QByteArray& file)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("check.ged"));
    QFile f(path);
    if (!dir.isValid() || !f.open(QIODevice::WriteOnly) || f.write(file) != file.size())
        return {QStringLiteral("could not write the file to check")};
    f.close();
    return ged7CheckFindings(path);
}

} // namespace kl::test
