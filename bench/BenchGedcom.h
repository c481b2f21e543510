#pragma once
// The GEDCOM file the import benchmarks read: the generated 100,000-person
// project written by the program's own export.
#include "BenchProject.h"
#include "database/tools/ProjectGenerator.h"
#include "exchange/export/ExportGedcom.h"
#include "exchange/import/ImportJob.h"
#include "platform/db/Connection.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QString>

#include <cstdio>

namespace kl::bench {

// Generates the project of `persons` persons as `project` in `folder` and
// exports it as "large.ged" there (no media); returns the file.
inline QString exportLargeGedcom(const QString& folder, const QString& project, int persons = 100000)
{
    QElapsedTimer timer;
    timer.start();
    gen::ProjectGenOptions g;
    g.persons = persons;
    g.seed = 1;
    gen::generateProject(QDir(programFolder()).filePath(QStringLiteral("KL_RU.kldb")), project, g);
    const QString ged = QDir(folder).filePath(QStringLiteral("large.ged"));
    db::Connection c;
    c.open(project);
    exchange::ExportOptions o;
    o.target = ged;
    o.includeMedia = false;
    o.version = QStringLiteral("1.16.0.0");
    o.now = QDateTime::currentDateTime();
    exchange::ExportGedcom(c, o);
    std::printf("generated and exported in %lld ms\n", static_cast<long long>(timer.elapsed()));
    return ged;
}

// The file named on the command line, or the large one made in `folder`.
inline QString gedcomToImport(const QStringList& args, const QString& folder)
{
    if (args.size() > 1)
        return args[1];
    const QString source = QDir(folder).filePath(QStringLiteral("large.kldb"));
    const QString ged = exportLargeGedcom(folder, source);
    QFile::remove(source);
    return ged;
}

// The import routine alone into a new project `name` in `folder` (removed
// after), registered in `master`: its time in milliseconds, or -1 (said on
// stderr) when it failed.
inline qint64 timePlainImport(const QString& ged, const QString& master, const QString& bin, const QString& folder,
                              const QString& name = QStringLiteral("Plain"))
{
    gedcom::ImportOptions io;
    io.fileName = ged;
    io.masterPath = master;
    io.templateDir = bin;
    io.details.name = name;
    io.details.file = QDir(folder).filePath(name.toLower() + QStringLiteral(".kldb"));
    io.details.folder = QDir(folder).filePath(name.toLower() + QStringLiteral("_files"));
    io.details.langId = 1;
    QElapsedTimer t;
    t.start();
    const gedcom::ImportResult r = gedcom::runGedcomImport(io);
    const qint64 ms = t.elapsed();
    if (!r.ok) {
        std::fprintf(stderr, "import failed: %s\n", qPrintable(r.error));
        return -1;
    }
    QFile::remove(io.details.file);
    return ms;
}

} // namespace kl::bench
