// kl_dbbuild: builds a database file from SQL scripts at build time.
//
//   kl_dbbuild OUT.kldb SCRIPT.sql [SCRIPT.sql ...]
//
// The scripts run in order inside one transaction on a connection that has the
// program's SQL functions, plus readfile('name'), which returns the bytes of a
// file beside the script (the seed's pictures). The result is written in
// rollback-journal mode and vacuumed, so that it can be copied as one file,
// and replaces OUT only when every script ran and the integrity check passed.
#include "platform/core/Error.h"
#include "platform/db/Connection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cstdio>

namespace {

QString gScriptDir;

void readFileFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])));
    // Only plain names beside the scripts: the seed must not reach elsewhere.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.startsWith(QLatin1Char('.'))) {
        sqlite3_result_error(ctx, "readfile: plain file names only", -1);
        return;
    }
    QFile f(QDir(gScriptDir).filePath(name));
    if (!f.open(QIODevice::ReadOnly)) {
        const QByteArray msg = "readfile: cannot read " + f.fileName().toUtf8();
        sqlite3_result_error(ctx, msg.constData(), -1);
        return;
    }
    const QByteArray data = f.readAll();
    sqlite3_result_blob(ctx, data.constData(), static_cast<int>(data.size()), SQLITE_TRANSIENT);
}

QString readScript(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw kl::Error(QStringLiteral("Cannot read %1").arg(path));
    return QString::fromUtf8(f.readAll());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: kl_dbbuild OUT.kldb SCRIPT.sql [SCRIPT.sql ...]\n");
        return 2;
    }
    const QString out = QFileInfo(args.first()).absoluteFilePath();
    const QString work = out + QStringLiteral(".building");
    for (const QString& suffix : {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(work + suffix);
    try {
        {
            kl::db::Connection db;
            db.open(work, kl::db::Connection::Mode::Create);
            db.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
            sqlite3_create_function_v2(db.handle(), "readfile", 1, SQLITE_UTF8, nullptr, readFileFunction, nullptr,
                                       nullptr, nullptr);
            kl::db::Transaction tr(db);
            for (const QString& script : args.mid(1)) {
                gScriptDir = QFileInfo(script).absolutePath();
                try {
                    db.exec(readScript(script));
                } catch (const kl::Error& e) {
                    throw kl::Error(QStringLiteral("%1: %2").arg(script, e.message()));
                }
            }
            tr.commit();
            db.exec(QStringLiteral("VACUUM"));
            const QString check = db.scalar(QStringLiteral("PRAGMA integrity_check")).toString();
            if (check != QLatin1String("ok"))
                throw kl::Error(QStringLiteral("Integrity check failed: %1").arg(check));
            const QString mode = db.scalar(QStringLiteral("PRAGMA journal_mode")).toString();
            if (mode.compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0)
                throw kl::Error(QStringLiteral("Unexpected journal mode %1").arg(mode));
        }
        QFile::remove(out);
        if (!QFile::rename(work, out))
            throw kl::Error(QStringLiteral("Cannot write %1").arg(out));
    } catch (const std::exception& e) {
        QFile::remove(work);
        std::fprintf(stderr, "kl_dbbuild: %s\n", e.what());
        return 1;
    }
    return 0;
}
