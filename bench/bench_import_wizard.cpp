// The import wizard on a large GEDCOM file, against the import alone: the
// 100,000-person generated project exported as GEDCOM (or a .ged named on the
// command line) is imported once straight through the import routine and once
// through the wizard's own pages, run and finish page, as a user does; no
// dialog is waited on. Figures:
//   gedcom_import_ms      the import routine alone (no bar of its own here)
//   wizard_import_ms      Load pressed to the finish page shown (bar 1.3 x the first)
//   wizard_rss_after_mb   resident memory once the wizard is closed (bar 180)
#include "BenchGedcom.h"
#include "BenchMainWindow.h"
#include "BenchReport.h"
#include "BenchStart.h"
#include "exchange/import/ImportJob.h"
#include "exchange/ui/TfmImportNew.h"
#include "platform/core/Paths.h"
#include "platform/db/Connection.h"
#include "platform/settings/Registry.h"
#include "platform/ui/Application.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <cstdio>

using namespace kl;

namespace {

constexpr double kWizardFactor = 1.3;
constexpr double kRssAfterBarMb = 180;

} // namespace

int main(int argc, char** argv)
{
    bench::startLikeTheProgram("bench_import_wizard");
    QTemporaryDir tmp;
    qputenv("KINLOOM_DATA_DIR", tmp.path().toUtf8());
    ui::Application app(argc, argv);
    Registry::setFileName(tmp.filePath(QStringLiteral("registry.ini")));
    const QString bin = bench::programFolder() + QLatin1Char('/');
    const QString masterPath = bench::workingMaster(tmp);
    if (masterPath.isEmpty())
        return 1;

    const QString ged = bench::gedcomToImport(app.arguments(), tmp.path());

    // The import routine alone, into a project of its own.
    const qint64 plainMs = bench::timePlainImport(ged, masterPath, bin, tmp.path());
    if (plainMs < 0)
        return 1;

    // The wizard: new projects go into a folder of their own.
    const QString projects = tmp.filePath(QStringLiteral("projects"));
    QDir().mkpath(projects);
    qint64 wizardMs = 0;
    int persons = 0;
    {
        db::Connection master;
        master.open(masterPath);
        master.exec(QStringLiteral("INSERT OR REPLACE INTO CONFIG (PARAM_NAME, PARAM_VALUE) VALUES ('PROJ_PATH', ?)"),
                    {{{}, projects}});
        ImportEnv env;
        env.master = &master;
        env.templateDir = bin;
        env.localeId = 1033;
        {
            TfmImportNew wizard(env);
            wizard.start();
            wizard.show();
            wizard.edFileName->setText(ged);
            if (!wizard.goNext() || !wizard.goNext() || wizard.currentId() != TfmImportNew::wcpReadyToLoad) {
                std::fprintf(stderr, "the wizard did not reach its load page\n");
                return 1;
            }
            QElapsedTimer t;
            t.start();
            wizard.goNext();
            wizard.waitForRun();
            QCoreApplication::processEvents();
            wizardMs = t.elapsed();
            if (wizard.currentId() != TfmImportNew::wcpFinish || wizard.TargetProjectID <= 0) {
                std::fprintf(stderr, "the wizard's run failed: %s\n", qPrintable(wizard.lbFinishText->text()));
                return 1;
            }
            persons = master.scalar(QStringLiteral("SELECT PERS_COUNT FROM PROJ WHERE PROJ_ID = ?"),
                                    {{{}, wizard.TargetProjectID}})
                          .toInt();
            wizard.close();
        }
        QCoreApplication::processEvents();
    }
    const double after = bench::currentRssMb();
    bench::Figures figures;
    figures.note("individuals", persons);
    figures.note("gedcom_import_ms", static_cast<double>(plainMs));
    figures.add("wizard_import_ms", static_cast<double>(wizardMs), kWizardFactor * static_cast<double>(plainMs));
    figures.add("wizard_rss_after_mb", after, kRssAfterBarMb);
    return figures.exitCode();
}
