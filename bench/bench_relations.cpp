// Relationship questions and the person list's computed columns on a large
// project. Prints two figures:
//   1. open_pers_lists_ms: opening qryPers and qryPersAll and reading AGE,
//      FATHER_NAME and MOTHER_NAME of every person (bar 500 ms);
//   2. relationship_questions_ms: 100,000 relationship questions of mixed
//      modes, each walked to its end (bar 160 ms).
// Usage: bench_relations [PROJECT.kldb]  (without one, a project of 100,000
// persons is generated into a temporary folder first).
#include "BenchStart.h"
#include "BenchProject.h"
#include "BenchReport.h"
#include "common/MainState.h"
#include "common/dates/DateCache.h"
#include "database/TdmMain.h"
#include "database/dates/DateCacheSync.h"
#include "database/tools/ProjectGenerator.h"
#include "platform/db/Query.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <random>

using namespace kl;

int main(int argc, char** argv)
{
    bench::startLikeTheProgram("bench_relations");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString project = bench::projectToMeasure(argc, argv, dir);

    TdmMain dm;
    dmMain = &dm;
    TdmMain::connectTo(dm.ADOConnection, project);
    // As an opened project has it: dates are read as the lists ask for them.
    auto cache = std::make_shared<DateCache>();
    bindDateCache(dm.ADOConnection, cache);
    mainState().fDateCache = cache;

    QElapsedTimer t;
    t.start();
    dm.preparePersQuery();
    dm.qryPers->open();
    const double persMs = t.nsecsElapsed() / 1e6;
    dm.qryPersAll->open();
    const double persAllMs = t.nsecsElapsed() / 1e6 - persMs;
    const int age = dm.qryPers->fieldIndex(QStringLiteral("AGE"));
    const int father = dm.qryPers->fieldIndex(QStringLiteral("FATHER_NAME"));
    const int mother = dm.qryPers->fieldIndex(QStringLiteral("MOTHER_NAME"));
    qint64 checksum = 0;
    for (int r = 0; r < dm.qryPers->storedRowCount(); ++r) {
        checksum += dm.qryPers->valueAt(r, age).toInt();
        checksum += dm.qryPers->valueAt(r, father).toString().size();
        checksum += dm.qryPers->valueAt(r, mother).toString().size();
    }
    const double openMs = t.nsecsElapsed() / 1e6;
    std::printf("qryPers %d rows in %.0f ms, qryPersAll %d rows in %.0f ms, columns computed in %.0f ms, checksum %lld\n",
                dm.qryPers->recordCount(), persMs, dm.qryPersAll->recordCount(), persAllMs, openMs - persMs - persAllMs,
                static_cast<long long>(checksum));
    bench::Figures figures;
    figures.add("open_pers_lists_ms", openMs, 500);

    // Keys to ask about: persons and families of the project.
    std::vector<int> persons, families;
    for (int r = 0; r < dm.qryPers->storedRowCount(); ++r)
        persons.push_back(dm.qryPers->valueAt(r, 0).toInt());
    const int famCol = dm.qryPersAll->fieldIndex(QStringLiteral("FAM_ID"));
    for (int r = 0; r < dm.qryPersAll->storedRowCount(); ++r)
        families.push_back(dm.qryPersAll->valueAt(r, famCol).toInt());
    std::mt19937 rng(7);
    const char* const modes[] = {"GET_PARENTS", "GET_ADOPPARENTS", "GET_PARENTSALL", "GET_BROTHERSISTER_FAM",
                                 "GET_BROTHERSISTER_FATHER", "GET_BROTHERSISTER_MOTHER", "GET_CHILDS", "GET_PARTNERS",
                                 "GET_FAMCHILDS", "GET_BROTHERSISTER"};
    const int questions = 100000;
    qint64 rowsWalked = 0;
    db::Query* q = dm.qryPersAll;
    t.restart();
    for (int i = 0; i < questions; ++i) {
        const QString mode = QString::fromLatin1(modes[i % 10]);
        const bool byFamily = mode == QLatin1String("GET_BROTHERSISTER_FAM") || mode == QLatin1String("GET_FAMCHILDS");
        dm.FilterMode = mode;
        dm.FilterID = byFamily ? families[rng() % families.size()] : persons[rng() % persons.size()];
        dm.FilterSex = (i & 1) ? QStringLiteral("M") : QStringLiteral("F");
        dm.FilterExcludeFamID = families[rng() % families.size()];
        dm.FilterFamList = {QString::number(families[rng() % families.size()]),
                            QString::number(families[rng() % families.size()])};
        q->setFiltered(true);
        for (q->first(); !q->eof(); q->next())
            ++rowsWalked;
        q->setFiltered(false);
    }
    const double askMs = t.nsecsElapsed() / 1e6;
    std::printf("%d relationship questions of mixed modes, %lld rows walked\n", questions,
                static_cast<long long>(rowsWalked));
    figures.add("relationship_questions_ms", askMs, 160);
    return figures.exitCode();
}
