// Copying and merging large projects as the dialogs run them: the generated
// 100,000-person project (a photo on every tenth person) copied whole into a
// new project, and two generated 50,000-person projects (seeds 1 and 2)
// merged into a new project. Prints each figure against its bar and exits
// non-zero when one is over.
#include "BenchProject.h"
#include "BenchReport.h"

#include "database/newproject/NewProject.h"
#include "database/tools/ProjectGenerator.h"
#include "exchange/copy/CopyJob.h"
#include "platform/core/Paths.h"
#include "platform/db/Connection.h"
#include "platform/settings/Registry.h"
#include "platform/ui/Application.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace kl;

namespace {

// About twice what an idle 8-core machine takes (8.8 s and 7.3 s), so a
// slower copy or merge loop fails them.
constexpr double kCopyBarS = 20;
constexpr double kMergeBarS = 20;

QString generate(const QString& bin, const QString& file, int persons, quint32 seed)
{
    gen::ProjectGenOptions g;
    g.persons = persons;
    g.seed = seed;
    QElapsedTimer t;
    t.start();
    const gen::ProjectGenStats s = gen::generateProject(bin + QStringLiteral("KL_RU.kldb"), file, g);
    std::printf("generated %lld persons, %lld events, %lld photos in %.1f s\n", static_cast<long long>(s.persons),
                static_cast<long long>(s.events), static_cast<long long>(s.photos), t.elapsed() / 1000.0);
    std::fflush(stdout);
    return file;
}

// Creates the target as the dialogs do and runs the job; the seconds of the run.
double run(db::Connection& master, const QString& bin, const QString& folder, const QString& name,
           const QStringList& sources, copy::Variant variant, int* persons)
{
    NewProjectDetails d;
    d.name = name;
    d.file = QDir(folder).filePath(name + QStringLiteral(".kldb"));
    d.folder = QDir(folder).filePath(name + QStringLiteral("_files"));
    d.langId = 1;
    QElapsedTimer t;
    t.start();
    createProject(master, bin, d);
    copy::JobOptions o;
    o.masterPath = master.path();
    o.templateDir = bin;
    o.targetFile = d.file;
    o.docFolder = d.folder;
    o.newTarget = true;
    o.variant = variant;
    for (const QString& s : sources)
        o.sources << copy::JobSource{0, s, s, {}};
    const copy::JobResult r = copy::runCopyJob(o);
    const double seconds = t.elapsed() / 1000.0;
    if (!r.ok) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(name), qPrintable(r.error));
        return 1e9;
    }
    *persons = r.persons;
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir tmp;
    qputenv("KINLOOM_DATA_DIR", tmp.path().toUtf8());
    ui::Application app(argc, argv);
    Registry::setFileName(tmp.filePath(QStringLiteral("registry.ini")));
    const QString bin = bench::programFolder() + QLatin1Char('/');
    const QString masterFile = bench::workingMaster(tmp);
    if (masterFile.isEmpty())
        return 1;
    db::Connection master;
    master.open(masterFile);

    const QString large = generate(bin, tmp.filePath(QStringLiteral("large.kldb")), 100000, 1);
    int persons = 0;
    const double copyS = run(master, bin, tmp.path(), QStringLiteral("Copy"), {large}, copy::Variant::Copy, &persons);
    std::printf("copied %d persons\n", persons);
    const QString half1 = generate(bin, tmp.filePath(QStringLiteral("half1.kldb")), 50000, 1);
    const QString half2 = generate(bin, tmp.filePath(QStringLiteral("half2.kldb")), 50000, 2);
    const double mergeS =
        run(master, bin, tmp.path(), QStringLiteral("Merged"), {half1, half2}, copy::Variant::Merge, &persons);
    std::printf("merged %d persons\n", persons);

    bench::Figures figures;
    figures.add("project_copy_s", copyS, kCopyBarS);
    figures.add("project_merge_s", mergeS, kMergeBarS);
    return figures.exitCode();
}
