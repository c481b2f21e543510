#pragma once
// The project a benchmark measures: the file named as its first argument, or
// else a 100,000-person project generated into the benchmark's temporary folder.
#include "database/tools/ProjectGenerator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>

namespace kl::bench {

// The program folder the build writes: the benchmarks live in build/bench.
inline QString programFolder()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bin"));
}

// A private copy of the built master database "KL.kldb" in `dir`, writable by
// its owner; an empty text (and a message) when the build has not made it.
inline QString masterCopy(const QTemporaryDir& dir)
{
    const QString bin = programFolder() + QLatin1Char('/');
    const QString master = dir.filePath(QStringLiteral("KL.kldb"));
    if (!QFile::copy(bin + QStringLiteral("KL.kldb"), master)) {
        std::fprintf(stderr, "Build the databases first (KL.kldb in %s)\n", qPrintable(bin));
        return {};
    }
    QFile::setPermissions(master, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return master;
}

inline QString projectToMeasure(int argc, char** argv, const QTemporaryDir& dir, const gen::ProjectGenOptions& options = {})
{
    if (argc > 1)
        return QString::fromLocal8Bit(argv[1]);
    const QString project = dir.filePath(QStringLiteral("large.kldb"));
    std::printf("generating %d persons...\n", options.persons);
    std::fflush(stdout);
    gen::generateProject(QDir(programFolder()).filePath(QStringLiteral("KL_RU.kldb")), project, options);
    return project;
}

} // namespace kl::bench
