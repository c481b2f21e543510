// The settings dialog's save on a large project. Prints:
//   setup_rebuild_date_strings_ms: OK after changing only the date format
//     (every DATES text recomposed) (bar 2000 ms);
//   setup_regenerate_display_names_ms: OK after changing only one template
//     (every person's display name rebuilt) (bar 2500 ms);
// and, without a bar, the time to untick and to tick again a shown fact type.
// Exits non-zero when a figure is over its bar.
// Usage: bench_setup [PROJECT.kldb]  (without one, a project of 100,000
// persons is generated into a temporary folder first).
#include "BenchReport.h"
#include "BenchStart.h"
#include "BenchProject.h"
#include "database/TdmMain.h"
#include "database/tools/ProjectGenerator.h"
#include "mainwindow/setup/TfmSetup.h"
#include "platform/db/Statement.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

using namespace kl;

namespace {

// One OK of a freshly opened dialog after `change`; the milliseconds of the save.
qint64 timedSave(const std::function<void(TfmSetup&)>& change)
{
    TfmSetup d;
    d.load(0);
    change(d);
    QElapsedTimer t;
    t.start();
    if (!d.confirm()) {
        std::printf("the save failed\n");
        std::exit(2);
    }
    return t.elapsed();
}

} // namespace

int main(int argc, char** argv)
{
    bench::startLikeTheProgram("bench_setup");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString project = bench::projectToMeasure(argc, argv, dir);
    TdmMain dm;
    dmMain = &dm;
    TdmMain::connectTo(dm.ADOConnection, project);
    // The projects folder the dialog checks.
    dm.ADOConnectionM.open(dir.filePath(QStringLiteral("master.kldb")), db::Connection::Mode::Create);
    dm.ADOConnectionM.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS CONFIG (PARAM_NAME TEXT UNIQUE, PARAM_VALUE TEXT)"));
    dm.ADOConnectionM.exec(QStringLiteral("INSERT OR REPLACE INTO CONFIG VALUES ('PROJ_PATH', ?)"), {{{}, dir.path()}});
    const int dates = dm.ADOConnection.scalar(QStringLiteral("SELECT COUNT(*) FROM DATES")).toInt();
    const int persons = dm.ADOConnection.scalar(QStringLiteral("SELECT COUNT(*) FROM PERS")).toInt();

    const qint64 datesMs = timedSave([](TfmSetup& d) { d.cbDateFormat->setCurrentIndex(4); });
    const qint64 namesMs = timedSave([](TfmSetup& d) {
        d.lists.dxTempl[0].TEMPL_NAME += QStringLiteral(" ");
        d.fChangedNames = true;
    });
    // A fact type shown in the table with the most values; a generated project
    // without values gets one for every person.
    if (dm.ADOConnection.scalar(QStringLiteral("SELECT COUNT(*) FROM PERS_FACT")).toInt() == 0)
        dm.ADOConnection.exec(QStringLiteral("INSERT INTO PERS_FACT (PERS_ID, FACT_TYPE_ID, VALUE_TEXT) "
                                             "SELECT PERS_ID, 1, 'Value ' || PERS_ID FROM PERS"));
    const int factType = dm.ADOConnection
                             .scalar(QStringLiteral("SELECT FACT_TYPE_ID FROM PERS_FACT GROUP BY FACT_TYPE_ID "
                                                    "ORDER BY COUNT(*) DESC LIMIT 1"))
                             .toInt();
    auto showInTable = [factType](bool on) {
        return [factType, on](TfmSetup& d) {
            for (auto& r : d.lists.dxFactType)
                if (r.FACT_TYPE_ID == factType)
                    r.SHOW_IN_TBL = on;
            d.fChangedPerson = true;
        };
    };
    timedSave(showInTable(true));
    const qint64 untickMs = timedSave(showInTable(false));
    const qint64 retickMs = timedSave(showInTable(true));

    std::printf("persons: %d, dates: %d, fact type %d\n", persons, dates, factType);
    bench::Figures figures;
    figures.note("setup_untick_fact_column_ms", static_cast<double>(untickMs));
    figures.note("setup_retick_fact_column_ms", static_cast<double>(retickMs));
    figures.add("setup_rebuild_date_strings_ms", static_cast<double>(datesMs), 2000);
    figures.add("setup_regenerate_display_names_ms", static_cast<double>(namesMs), 2500);
    return figures.exitCode();
}
