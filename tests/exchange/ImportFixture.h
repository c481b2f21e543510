#pragma once

#include "HeldLinesCheck.h"

#include "exchange/export/ExportGedcom.h"
#include "exchange/import/ImportJob.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "support/GedcomCheck.h"
#include "support/ProjectFixture.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace kl::test {

// A master database and a projects folder of their own, GEDCOM files written
// into it, imports into new projects, and questions to the result.
class ImportFixture : public ::testing::Test {
public:
    void SetUp() override
    {
        dir = std::make_unique<TempDir>();
        masterPath = makeMaster(dir->path());
        master.open(masterPath);
    }
    void TearDown() override
    {
        target.close();
        master.close();
        dir.reset();
    }

    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir->file(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }

    gedcom::ImportOptions options(const QString& gedFile, const QString& name = QStringLiteral("Imported"), int lang = 2)
    {
        gedcom::ImportOptions o;
        o.fileName = gedFile;
        o.masterPath = masterPath;
        o.templateDir = binDir();
        o.newProject = true;
        o.details.name = name;
        o.details.file = dir->file(name + QStringLiteral(".kldb"));
        o.details.folder = dir->file(name + QStringLiteral("_files"));
        o.details.notes = QStringLiteral("notes");
        o.details.langId = lang;
        return o;
    }

    // Imports into a new project and opens it as `target`.
    gedcom::ImportResult import(const QByteArray& gedcom, gedcom::ImportOptions* tweak = nullptr,
                                const QString& name = QStringLiteral("Imported"))
    {
        const QString file = write(name + QStringLiteral(".ged"), gedcom);
        gedcom::ImportOptions o = options(file, name);
        if (tweak) {
            tweak->fileName = o.fileName;
            tweak->masterPath = o.masterPath;
            tweak->templateDir = o.templateDir;
            if (tweak->details.file.isEmpty())
                tweak->details = o.details;
            o = *tweak;
        }
        const gedcom::ImportResult r = runGedcomImport(o);
        target.close();
        if (r.ok)
            target.open(o.newProject ? o.details.file
                                     : master.scalar(QStringLiteral("SELECT FILE_NAME FROM PROJ WHERE PROJ_ID = ?"),
                                                     {{{}, o.targetProjectId}})
                                           .toString());
        return r;
    }

    QVariant scalar(const QString& sql, const db::Params& p = {}) { return target.scalar(sql, p); }
    int count(const QString& table) { return scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(); }
    // All rows of a query as text, one line per row, columns joined by "|".
    QStringList rows(const QString& sql)
    {
        QStringList out;
        db::Statement st(target, sql);
        while (st.step()) {
            QStringList cols;
            for (int i = 0; i < st.columnCount(); ++i)
                cols << (st.isNull(i) ? QStringLiteral("<null>") : st.text(i));
            out << cols.join(QLatin1Char('|'));
        }
        return out;
    }
    int projCount() { return master.scalar(QStringLiteral("SELECT COUNT(*) FROM PROJ")).toInt(); }

    // The target written as GEDCOM (5.5.1, or 7.0) into `name`, with a fixed
    // program version and time; the file's path. `leftOut` takes the
    // documents it left out. A 7.0 file is checked against the grammar
    // tables the standard publishes, unless `checkSevenGrammar` is off (a
    // test that allows what a file it read brought checks for itself).
    QString exportFile(const QString& name, bool includeMedia = true, bool gedcom7 = false, QStringList* leftOut = nullptr)
    {
        exchange::ExportOptions o;
        o.target = dir->file(name);
        o.version = QStringLiteral("1.16.0.0");
        o.now = QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3));
        o.includeMedia = includeMedia;
        o.gedcom7 = gedcom7;
        o.leftOut = leftOut;
        EXPECT_TRUE(exchange::ExportGedcom(target, o));
        if (gedcom7 && checkSevenGrammar) {
            QFile written(o.target);
            EXPECT_EQ(ged7CheckFindings(o.target).join(QLatin1Char('\n')).toStdString(), "")
                << (written.open(QIODevice::ReadOnly) ? written.readAll().toStdString() : std::string());
        }
        return o.target;
    }

    // The target written as GEDCOM without media into `name`, as lines
    // without their ends; every line is checked against the 5.5.1 grammar.
    QStringList exportTarget(const QString& name)
    {
        const QString file = exportFile(name, false);
        EXPECT_EQ(gedcomCheckFile(file), QStringList());
        // For comparing by hand with the file read: KL_DUMP_GEDCOM=<folder>.
        if (qEnvironmentVariableIsSet("KL_DUMP_GEDCOM")) {
            const QString out = qEnvironmentVariable("KL_DUMP_GEDCOM") + QLatin1Char('/');
            QFile::remove(out + name);
            QFile::copy(file, out + name);
            for (const QString& read : QDir(dir->path()).entryList({QStringLiteral("*.ged")}))
                if (!QFile::exists(out + QStringLiteral("read-") + read))
                    QFile::copy(dir->file(read), out + QStringLiteral("read-") + read);
        }
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        QStringList lines = QString::fromUtf8(f.readAll().mid(3)).split(QStringLiteral("\r\n"));
        lines.removeAll(QString());
        return lines;
    }

    bool checkSevenGrammar = true;
    std::unique_ptr<TempDir> dir;
    QString masterPath;
    db::Connection master;
    db::Connection target;
};

// The lines of the record that holds the first line equal to `line`, its
// level-0 line first; empty when no line is.
inline QStringList gedcomRecordHolding(const QStringList& lines, const QString& line)
{
    qsizetype at = lines.indexOf(line);
    while (at > 0 && !lines.at(at).startsWith(QLatin1String("0 ")))
        --at;
    QStringList out;
    for (qsizetype i = at; at >= 0 && i < lines.size() && (i == at || !lines.at(i).startsWith(QLatin1String("0 "))); ++i)
        out << lines.at(i);
    return out;
}

// Whether `block` stands in `lines` as consecutive lines.
inline bool holdsBlock(const QStringList& lines, const QStringList& block)
{
    for (qsizetype i = 0; i + block.size() <= lines.size(); ++i)
        if (lines.mid(i, block.size()) == block)
            return true;
    return false;
}

inline QByteArray ged(const char* body)
{
    return QByteArray("0 HEAD\n1 SOUR TEST\n1 CHAR UTF-8\n") + body + "0 TRLR\n";
}

} // namespace kl::test
