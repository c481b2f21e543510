#pragma once
// Debian's gramps as the yardstick of a benchmark: run with a home folder of
// its own, timed from outside, in the same run as the program's own figure.
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

namespace kl::bench {

inline bool grampsInstalled()
{
    return !QStandardPaths::findExecutable(QStringLiteral("gramps")).isEmpty();
}

// The machine's load over the last minute, printed beside the figures.
inline void printLoad()
{
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) == 3)
        std::printf("load average: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    std::fflush(stdout);
}

// Runs gramps with `home` as its home folder: its seconds, or a negative
// number (and its output) when it fails or runs past 15 minutes.
inline double runGramps(const QString& home, const QStringList& args)
{
    QDir().mkpath(home);
    QProcess gramps;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("GRAMPSHOME"), home);
    gramps.setProcessEnvironment(env);
    gramps.setProcessChannelMode(QProcess::MergedChannels);
    gramps.setStandardInputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    gramps.start(QStringLiteral("gramps"), QStringList{QStringLiteral("--yes"), QStringLiteral("--quiet")} + args);
    if (!gramps.waitForFinished(15 * 60 * 1000) || gramps.exitStatus() != QProcess::NormalExit || gramps.exitCode() != 0) {
        gramps.kill();
        gramps.waitForFinished();
        std::fprintf(stderr, "gramps %s failed:\n%s\n", qPrintable(args.join(QLatin1Char(' '))),
                     gramps.readAll().right(2000).constData());
        return -1;
    }
    return timer.elapsed() / 1000.0;
}

// Gramps' import of `gedcom` into a new family tree "Bench" of `home`: its seconds.
inline double grampsImportSeconds(const QString& home, const QString& gedcom)
{
    return runGramps(home, {QStringLiteral("--create=Bench"), QStringLiteral("--import=") + gedcom});
}

} // namespace kl::bench
