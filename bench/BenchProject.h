#pragma once
// The project a benchmark measures: the file named as its first argument, or
// else a 100,000-person project generated into the benchmark's temporary folder.
#include "database/tools/ProjectGenerator.h"

#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>

namespace kl::bench {

// The program folder the build writes: the benchmarks live in build/bench.
inline QString programFolder()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bin"));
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
