#pragma once
// The GEDCOM file the import benchmarks read: the generated 100,000-person
// project written by the program's own export.
#include "BenchProject.h"
#include "database/tools/ProjectGenerator.h"
#include "exchange/export/ExportGedcom.h"
#include "platform/db/Connection.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QString>

#include <cstdio>

namespace kl::bench {

// Generates the project as `project` in `folder` and exports it as
// "large.ged" there (no media); returns the file.
inline QString exportLargeGedcom(const QString& folder, const QString& project)
{
    QElapsedTimer timer;
    timer.start();
    gen::ProjectGenOptions g;
    g.persons = 100000;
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

} // namespace kl::bench
