#pragma once
// The project a benchmark measures: the file named as its first argument, or
// else a 100,000-person project generated into the benchmark's temporary
// folder; the build's program folder and a working copy of its master database.
#include "database/tools/ProjectGenerator.h"
#include "platform/core/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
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

// Points the program at the build's program folder and copies its master
// database into the run's folder; the copy's path, or empty (said on stderr)
// when the databases have not been built.
inline QString workingMaster(const QTemporaryDir& dir)
{
    const QString bin = programFolder() + QLatin1Char('/');
    setProgramDir(bin);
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
