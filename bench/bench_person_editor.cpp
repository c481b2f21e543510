// The person editor on a large project. Prints:
//   pers_open_ms: opening a person for editing, window built and shown (bar 220 ms);
//   pers_save_ms: saving a name change, duplicate check included (bar 160 ms);
//   pers_delete_ms: deleting a person with two families and ten events (bar 15 ms);
//   name_index_build_ms: the first use of the person name index (bar 500 ms);
//   person_completer_ms: the slowest three-letter prefix through the person-choice field (bar 2 ms).
// Exits non-zero when a figure is over its bar.
// Usage: bench_person_editor [PROJECT.kldb]  (without one, a project of
// 100,000 persons is generated into a temporary folder first).
#include "BenchReport.h"
#include "BenchStart.h"
#include "BenchEditors.h"
#include "database/persons/PersonNameIndex.h"
#include "database/tools/ProjectGenerator.h"
#include "editors/DeleteRecords.h"
#include "editors/PersonChoiceEdit.h"
#include "editors/person/DeletePers.h"
#include "editors/person/TfmPers.h"
#include "platform/db/Statement.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>

#include <cstdio>

using namespace kl;

namespace {

int insert(db::Connection& c, const QString& sql, const db::Params& p)
{
    c.exec(sql, p);
    return static_cast<int>(c.lastInsertId());
}

} // namespace

int main(int argc, char** argv)
{
    bench::startLikeTheProgram("bench_person_editor");
    QApplication app(argc, argv);
    bench::EditorBench run(argc, argv);
    TfmPers::setProjectLangForTests(QStringLiteral("RU"));
    db::Connection& c = run.project();

    const int persons = c.scalar(QStringLiteral("SELECT COUNT(*) FROM PERS")).toInt();
    const int someone = c.scalar(QStringLiteral("SELECT PERS_ID FROM PERS WHERE SEX = 'M' ORDER BY PERS_ID LIMIT 1 OFFSET 50000")).toInt();

    QElapsedTimer t;
    t.start();
    auto editor = std::make_unique<TfmPers>();
    editor->prepare(1, {}, -1, -1, someone);
    editor->show();
    QApplication::processEvents();
    const qint64 openMs = t.elapsed();

    editor->edGivn->setText(editor->edGivn->text() + QStringLiteral("о"));
    editor->markChanged();
    t.restart();
    const bool saved = editor->SavePerson();
    const qint64 saveMs = t.elapsed();
    editor.reset();

    // A man with two families (a wife and a child each) and ten events of his own.
    const int man = insert(c, QStringLiteral("INSERT INTO PERS (SEX, DISPLAY_NAME, IS_LIFE) VALUES ('M', 'Bench Man', 1)"), {});
    for (int f = 0; f < 2; ++f) {
        const int wife = insert(c, QStringLiteral("INSERT INTO PERS (SEX, DISPLAY_NAME, IS_LIFE) VALUES ('F', 'Bench Wife', 1)"), {});
        const int fam = insert(c, QStringLiteral("INSERT INTO FAM (PERS1_ID, PERS2_ID, TYPE_ID, IS_RAZVOD) VALUES (?, ?, 1, 0)"),
                               {{{}, man}, {{}, wife}});
        if (f == 0) {
            const int kid = insert(c, QStringLiteral("INSERT INTO PERS (SEX, DISPLAY_NAME, IS_LIFE) VALUES ('M', 'Bench Kid', 1)"), {});
            c.exec(QStringLiteral("INSERT INTO CHILD (FAM_ID, PERS_ID, TYPE_ID) VALUES (?, ?, 1)"), {{{}, fam}, {{}, kid}});
        }
        insert(c, QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID, PERS_ID2) VALUES (83, ?, ?)"), {{{}, man}, {{}, wife}});
    }
    for (int e = 0; e < 8; ++e) {
        const int ev = insert(c, QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID) VALUES (?, ?)"), {{{}, e == 0 ? 67 : 94}, {{}, man}});
        c.exec(QStringLiteral("INSERT INTO PERS_EVEN_MEM (PERS_EVEN_ID, EVEN_TYPE_MEM_ID, PERS_ID) VALUES (?, 1, ?)"), {{{}, ev}, {{}, man}});
    }
    t.restart();
    const bool deleted = DeletePers(man, true);
    const qint64 deleteMs = t.elapsed();

    // Choosing a person by typing.
    QStringList prefixes;
    {
        db::Statement st(c, QStringLiteral("SELECT DISPLAY_NAME FROM PERS WHERE PERS_ID % 997 = 0 LIMIT 40"));
        while (st.step()) {
            const QString name = st.text(0).trimmed();
            if (name.size() >= 3)
                prefixes << name.left(3).toLower();
        }
    }
    PersonNameIndex::ofProject().drop();
    t.restart();
    PersonNameIndex::ofProject().find(QStringLiteral("a"));
    const qint64 indexMs = t.elapsed();
    PersonChoiceEdit edit;
    qint64 worstNs = 0;
    for (const QString& prefix : prefixes) {
        edit.setText(prefix);
        t.restart();
        edit.refreshSuggestions();
        worstNs = std::max(worstNs, t.nsecsElapsed());
    }
    const qint64 completerMs = worstNs / 1000000;

    std::printf("persons: %d, saved: %s, deleted: %s\n", persons, saved ? "yes" : "no", deleted ? "yes" : "no");
    bench::Figures figures;
    figures.add("pers_open_ms", static_cast<double>(openMs), 220);
    figures.add("pers_save_ms", static_cast<double>(saveMs), 160);
    figures.add("pers_delete_ms", static_cast<double>(deleteMs), 15);
    figures.add("name_index_build_ms", static_cast<double>(indexMs), 500);
    figures.add("person_completer_ms", static_cast<double>(completerMs), 2);
    return figures.over() || !saved || !deleted ? 1 : 0;
}
