#pragma once
// The project a benchmark measures: the file named as its first argument, or
// else a 100,000-person project generated into the benchmark's temporary folder.
#include "database/tools/ProjectGenerator.h"

#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <QStringList>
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

// The command line "[--persons N] [PROJECT.kldb]": the generator's options
// (100,000 persons unless told) and the project named, if any.
struct ProjectArguments {
    gen::ProjectGenOptions options;
    QString project;
};
inline ProjectArguments projectArguments()
{
    ProjectArguments parsed;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--persons") && i + 1 < args.size())
            parsed.options.persons = args[++i].toInt();
        else
            parsed.project = args[i];
    }
    return parsed;
}

} // namespace kl::bench
