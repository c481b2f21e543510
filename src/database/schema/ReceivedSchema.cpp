#include "database/schema/ReceivedSchema.h"

#include "database/schema/FactColumns.h"
#include "database/schema/ProjectUpgrade.h"
#include "database/setup/PersonColumns.h"
#include "platform/core/Error.h"
#include "platform/core/Paths.h"
#include "platform/db/Connection.h"
#include "platform/db/SideFiles.h"
#include "platform/db/Statement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <cstdio>
#include <vector>

namespace kl {

namespace {

// One table of the program's schema script.
struct OwnTable {
    QString name;
    QStringList lines;   // its column lines as written, without the comma
    QStringList columns; // their names, upper case

    // The statement as the script writes it, or with only the columns `keep`.
    QString createSql(const QStringList* keep = nullptr) const
    {
        QStringList kept;
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (!keep || i == 0 || keep->contains(columns[i]))
                kept << lines[i];
        return QStringLiteral("CREATE TABLE ") + name + QStringLiteral(" (\n") + kept.join(QStringLiteral(",\n"))
               + QStringLiteral("\n)");
    }
    bool autoIncrement() const { return !lines.isEmpty() && lines[0].contains(QLatin1String("AUTOINCREMENT")); }
};

std::vector<OwnTable> ownTables()
{
    std::vector<OwnTable> out;
    OwnTable* table = nullptr;
    for (QString line : readSchemaScript().split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.startsWith(QLatin1String("CREATE TABLE "))) {
            out.push_back({line.section(QLatin1Char(' '), 2, 2), {}, {}});
            table = &out.back();
        } else if (table && line.startsWith(QLatin1String(");"))) {
            table = nullptr;
        } else if (table && !line.trimmed().isEmpty()) {
            if (line.endsWith(QLatin1Char(',')))
                line.chop(1);
            table->lines << line;
            table->columns << line.trimmed().section(QLatin1Char(' '), 0, 0).toUpper();
        }
    }
    if (out.empty())
        throw Error(QStringLiteral("The project schema of the program holds no table"));
    return out;
}

struct OwnColumn {
    QString name;
    QString type;
    bool notNull = false;
    QString defaultValue;
    bool key = false;
};

// The columns of `table` in `schema` as SQLite reads them; with `plainOnly`
// the stored values only (no generated or hidden columns).
std::vector<OwnColumn> columnsOf(db::Connection& c, const QString& table, const QString& schema)
{
    std::vector<OwnColumn> out;
    db::Statement st(c, QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk, hidden FROM pragma_table_xinfo(?, ?)"));
    st.bind(1, table);
    st.bind(2, schema);
    while (st.step())
        if (st.int64(5) == 0)
            out.push_back({st.text(0), st.text(1), st.int64(2) != 0, st.isNull(3) ? QString() : st.text(3), st.int64(4) != 0});
    return out;
}

QStringList upperNames(const std::vector<OwnColumn>& columns)
{
    QStringList out;
    for (const OwnColumn& col : columns)
        out << col.name.toUpper();
    return out;
}

// The received file's tables (upper-cased names), virtual tables left out:
// their module's code is not run on a stranger's data.
QSet<QString> receivedTables(db::Connection& c)
{
    QSet<QString> out;
    db::Statement st(c, QStringLiteral("SELECT name, sql FROM src.sqlite_master WHERE type = 'table'"));
    while (st.step())
        if (!st.text(1).trimmed().startsWith(QLatin1String("CREATE VIRTUAL"), Qt::CaseInsensitive))
            out.insert(st.text(0).toUpper());
    return out;
}

int receivedVersion(db::Connection& c)
{
    bool ok = false;
    const int version = c.scalar(QStringLiteral("SELECT PARAM_VALUE FROM src.CONFIG WHERE PARAM_NAME = 'VERSION'"))
                            .toString()
                            .trimmed()
                            .toInt(&ok);
    return ok ? version : kBaseVersion;
}

// The person columns of the file's fact types, made as the program makes them.
void addFactColumns(db::Connection& c, const QStringList& theirs, const QSet<QString>& tables)
{
    if (!tables.contains(QStringLiteral("FACT_TYPE")))
        return;
    for (const QString& name : theirs) {
        if (!isFactColumnName(name))
            continue;
        const int id = name.mid(4).toInt();
        try {
            const QString kind =
                c.scalar(QStringLiteral("SELECT COLUMN_TYPE FROM src.FACT_TYPE WHERE FACT_TYPE_ID = ?"), {{{}, id}})
                    .toString()
                    .trimmed()
                    .toUpper();
            addPersonColumn(c, id, kind);
        } catch (const Error&) {
            // No such fact type, or a kind the program has no column for:
            // the column is not made (its values are copies of the facts).
        }
    }
}

// Copies the rows of the columns both tables have. Values the program's
// table cannot hold as they are give way: a key that is no whole number
// gets a new one, a missing yes/no its default, a second row of a unique
// value is dropped.
void copyRows(db::Connection& c, const QString& table, const QStringList& theirs)
{
    QStringList names;
    QStringList values;
    for (const OwnColumn& col : columnsOf(c, table, QStringLiteral("main"))) {
        if (!theirs.contains(col.name.toUpper()))
            continue;
        const QString q = db::quoteIdent(col.name);
        names << q;
        if (col.key && col.type.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
            values << QStringLiteral("CASE WHEN typeof(%1) = 'integer' THEN %1 END").arg(q);
        else if (col.notNull && !col.defaultValue.isEmpty())
            values << QStringLiteral("coalesce(%1, %2)").arg(q, col.defaultValue);
        else
            values << q;
    }
    if (names.isEmpty())
        return;
    c.exec(QStringLiteral("INSERT OR IGNORE INTO main.%1 (%2) SELECT %3 FROM src.%1")
               .arg(db::quoteIdent(table), names.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))));
}

// Keys are never given twice: the file's counters carry over where they
// are ahead of its rows, within a bound that leaves the keys room to grow.
void carrySequences(db::Connection& c, const std::vector<OwnTable>& own, const QSet<QString>& tables)
{
    if (!tables.contains(QStringLiteral("SQLITE_SEQUENCE")))
        return;
    QHash<QString, QString> counted;
    for (const OwnTable& t : own)
        if (t.autoIncrement())
            counted.insert(t.name.toUpper(), t.name);
    constexpr qint64 kMaxCarried = qint64(1) << 40;
    std::vector<std::pair<QString, qint64>> seqs;
    {
        db::Statement st(c, QStringLiteral("SELECT name, seq FROM src.sqlite_sequence WHERE typeof(seq) = 'integer'"));
        while (st.step()) {
            const QString name = counted.value(st.text(0).toUpper());
            const qint64 seq = st.int64(1);
            if (!name.isEmpty() && seq > 0 && seq < kMaxCarried && c.tableExists(name))
                seqs.emplace_back(name, seq);
        }
    }
    for (const auto& [name, seq] : seqs)
        if (c.exec(QStringLiteral("UPDATE main.sqlite_sequence SET seq = max(seq, ?) WHERE name = ?"), {{{}, seq}, {{}, name}})
            == 0)
            c.exec(QStringLiteral("INSERT INTO main.sqlite_sequence (name, seq) VALUES (?, ?)"), {{{}, name}, {{}, seq}});
}

void createIndexes(db::Connection& c, bool whole)
{
    const QString script = readIndexScript();
    if (whole) {
        c.exec(script);
        return;
    }
    // A file of an earlier version lacks columns some indexes name: those
    // come with the upgrade at its first open.
    for (const QString& statement : script.split(QLatin1Char(';'))) {
        QStringList code;
        for (const QString& line : statement.split(QLatin1Char('\n')))
            if (!line.trimmed().startsWith(QLatin1String("--")))
                code << line;
        const QString sql = code.join(QLatin1Char('\n')).trimmed();
        if (sql.isEmpty())
            continue;
        try {
            c.exec(sql);
        } catch (const Error&) {
        }
    }
}

void copyInto(db::Connection& c)
{
    const std::vector<OwnTable> own = ownTables();
    const QSet<QString> tables = receivedTables(c);
    const bool whole = receivedVersion(c) >= kProjectVersion;
    db::Transaction tr(c);
    for (const OwnTable& t : own) {
        const bool present = tables.contains(t.name.toUpper());
        if (!present && !whole)
            continue;
        const QStringList theirs = present ? upperNames(columnsOf(c, t.name, QStringLiteral("src"))) : QStringList();
        c.exec(whole ? t.createSql() : t.createSql(&theirs));
        if (t.name == QLatin1String("PERS"))
            addFactColumns(c, theirs, tables);
        if (present)
            copyRows(c, t.name, theirs);
    }
    carrySequences(c, own, tables);
    createIndexes(c, whole);
    tr.commit();
}

// Reading a file in log mode leaves its log and index beside it (there were
// none before: a received file with side files is refused); they belong to
// the content read and go with it.
void dropSideFiles(const QString& path)
{
    for (const QString& side : db::sideFilesOf(path))
        QFile::remove(side);
}

QString workFileFor(const QFileInfo& file)
{
    for (int k = 1; k <= 1000; ++k) {
        const QString work = file.absolutePath() + QStringLiteral("/.") + file.fileName() + QStringLiteral(".rebuild-%1").arg(k);
        if (createOwnerOnlyFile(work))
            return work;
    }
    throw Error(QStringLiteral("Cannot create a file beside %1").arg(QDir::toNativeSeparators(file.absoluteFilePath())));
}

} // namespace

void rebuildReceivedProject(const QString& file, int timeLimitMs)
{
    const QFileInfo received(file);
    const QString path = received.absoluteFilePath();
    const QString work = workFileFor(received);
    try {
        {
            db::Connection c;
            c.setReceived(true);
            c.open(work, db::Connection::Mode::ReadWrite, db::Connection::Journal::Keep, db::Connection::Threads::OneThread);
            c.setTimeLimit(timeLimitMs);
            // No side file beside the new file: it is whole or thrown away.
            c.exec(QStringLiteral("PRAGMA journal_mode = MEMORY"));
            c.exec(QStringLiteral("ATTACH DATABASE ? AS src"), {{{}, path}});
            copyInto(c);
            c.exec(QStringLiteral("DETACH DATABASE src"));
            c.close();
        }
        dropSideFiles(path);
        if (std::rename(QFile::encodeName(work).constData(), QFile::encodeName(path).constData()) != 0)
            throw Error(QStringLiteral("Cannot replace %1").arg(QDir::toNativeSeparators(path)));
    } catch (...) {
        dropSideFiles(path);
        QFile::remove(work);
        dropSideFiles(work);
        throw;
    }
}

} // namespace kl
