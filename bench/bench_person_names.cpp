// Choosing a person by typing on a large project. Prints two figures:
//   name_index_build_ms: the first use of the name index (one query of every
//     person, upper-cased and sorted) (bar 500 ms);
//   person_completer_ms: the slowest of a series of three-letter prefixes
//     answered through the person-choice field, offers filled (bar 2 ms).
// Exits non-zero when a figure is over its bar.
// Usage: bench_person_names [PROJECT.kldb]  (without one, a project of
// 100,000 persons is generated into a temporary folder first).
#include "BenchReport.h"
#include "BenchStart.h"
#include "BenchProject.h"
#include "database/TdmMain.h"
#include "database/persons/PersonNameIndex.h"
#include "database/tools/ProjectGenerator.h"
#include "editors/PersonChoiceEdit.h"
#include "editors/search/TfmSearch.h"
#include "platform/db/Statement.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

using namespace kl;

int main(int argc, char** argv)
{
    bench::startLikeTheProgram("bench_person_names");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString project = bench::projectToMeasure(argc, argv, dir);
    TdmMain dm;
    dmMain = &dm;
    TdmMain::connectTo(dm.ADOConnection, project);

    // Prefixes taken from the project's own names, so that they find persons.
    QStringList prefixes;
    {
        db::Statement st(dm.ADOConnection,
                         QStringLiteral("SELECT DISPLAY_NAME FROM PERS WHERE PERS_ID % 997 = 0 LIMIT 40"));
        while (st.step()) {
            const QString name = st.text(0).trimmed();
            if (name.size() >= 3)
                prefixes << name.left(3).toLower();
        }
    }

    QElapsedTimer t;
    t.start();
    PersonNameIndex& index = PersonNameIndex::ofProject();
    index.find(QStringLiteral("a"));
    const qint64 buildMs = t.elapsed();

    PersonChoiceEdit edit;
    qint64 worstNs = 0;
    int offers = 0;
    for (const QString& prefix : prefixes) {
        edit.setText(prefix);
        t.restart();
        edit.refreshSuggestions();
        worstNs = std::max(worstNs, t.nsecsElapsed());
        offers += edit.suggestionCount();
    }
    const qint64 completerMs = worstNs / 1000000;

    // For comparison, not a figure with a bar: the pick dialog's person list reads every person.
    t.restart();
    {
        TfmSearch pick;
        pick.PrepareKind(SearchKindId::Person, -1, {QStringLiteral("ALL"), -1, -1}, false);
        std::printf("pick dialog, all persons listed: %lld ms (%d rows)\n", static_cast<long long>(t.elapsed()),
                    pick.visibleRowCount());
        t.restart();
        pick.setFilterText(prefixes.value(0));
        std::printf("pick dialog, filtered by \"%s\": %lld ms (%d rows)\n", prefixes.value(0).toUtf8().constData(),
                    static_cast<long long>(t.elapsed()), pick.visibleRowCount());
    }

    std::printf("persons indexed: %d, prefixes: %lld, offers: %d\n", index.size(),
                static_cast<long long>(prefixes.size()), offers);
    bench::Figures figures;
    figures.add("name_index_build_ms", static_cast<double>(buildMs), 500);
    figures.add("person_completer_ms", static_cast<double>(completerMs), 2);
    return figures.exitCode();
}
