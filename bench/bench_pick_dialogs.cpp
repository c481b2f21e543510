// The pick dialog and the family editor on a large project. Prints:
//   search_all_open_ms: the person pick for anybody, from the call to the first rows painted (bar 200 ms);
//   search_father_open_ms: the father pick for a third-generation child, exclusions included (bar 110 ms);
//   family_editor_open_ms: a stored family opened for editing and painted (bar 60 ms).
// Exits non-zero when a figure is over its bar.
// Usage: bench_pick_dialogs [PROJECT.kldb]  (without one, a project of
// 100,000 persons is generated into a temporary folder first).
#include "BenchStart.h"
#include "BenchEditors.h"
#include "BenchReport.h"
#include "database/tools/ProjectGenerator.h"
#include "editors/family/TfmFam.h"
#include "editors/search/TfmSearch.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>

#include <cstdio>

using namespace kl;

namespace {

// From the call until the first rows are painted.
qint64 timeSearch(const TPersParam& param)
{
    QElapsedTimer t;
    t.start();
    TfmSearch d;
    d.PrepareKind(SearchKindId::Person, -1, param, false);
    d.show();
    d.repaint();
    QApplication::processEvents();
    return t.elapsed();
}

} // namespace

int main(int argc, char** argv)
{
    bench::startLikeTheProgram("bench_pick_dialogs");
    QApplication app(argc, argv);
    bench::EditorBench run(argc, argv);
    db::Connection& c = run.project();

    // A child whose parents are children of a family themselves (a third generation).
    const int child = c.scalar(QStringLiteral("SELECT C.PERS_ID FROM CHILD AS C INNER JOIN FAM AS F ON C.FAM_ID = F.FAM_ID "
                                              "INNER JOIN CHILD AS C2 ON C2.PERS_ID = F.PERS1_ID INNER JOIN FAM AS F2 ON "
                                              "C2.FAM_ID = F2.FAM_ID INNER JOIN CHILD AS C3 ON C3.PERS_ID = F2.PERS1_ID "
                                              "ORDER BY C.PERS_ID LIMIT 1"))
                          .toInt();
    const int fam = c.scalar(QStringLiteral("SELECT FAM_ID FROM FAM WHERE PERS1_ID IS NOT NULL AND PERS2_ID IS NOT NULL "
                                            "ORDER BY FAM_ID LIMIT 1 OFFSET 20000"))
                        .toInt();

    const qint64 allMs = timeSearch({QStringLiteral("ALL"), -1, -1});
    const qint64 fatherMs = timeSearch({QStringLiteral("FATHER"), child, -1});

    QElapsedTimer t;
    t.start();
    {
        TfmFam editor;
        editor.prepare(TfmFam::ModeEdit, fam);
        editor.show();
        editor.repaint();
        QApplication::processEvents();
    }
    const qint64 famMs = t.elapsed();

    bench::Figures figures;
    figures.add("search_all_open_ms", static_cast<double>(allMs), 200);
    figures.add("search_father_open_ms", static_cast<double>(fatherMs), 110);
    figures.add("family_editor_open_ms", static_cast<double>(famMs), 60);
    return figures.exitCode();
}
