// The event editor on a large project. Prints:
//   event_open_ms: opening a stored event for editing, window shown (bar 140 ms);
//   event_save_ms: saving a new frequency-limited event with three participants
//     and five custom values (bar 10 ms: the timer counts whole milliseconds);
//   event_participant_pick_ms: the person pick for the main role of a type
//     limited to one event per person, until its first rows are painted (bar 190 ms).
// Exits non-zero when a figure is over its bar.
// Usage: bench_event_editor [PROJECT.kldb]  (without one, a project of
// 100,000 persons is generated into a temporary folder first).
#include "BenchStart.h"
#include "BenchEditors.h"
#include "BenchReport.h"

#include "database/tools/ProjectGenerator.h"
#include "editors/events/TfmEvenPers.h"
#include "editors/search/ShowSearch.h"
#include "editors/search/TfmSearch.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <cstdio>

using namespace kl;

int main(int argc, char** argv)
{
    bench::startLikeTheProgram("bench_event_editor");
    QApplication app(argc, argv);
    bench::EditorBench run(argc, argv);
    db::Connection& c = run.project();
    bench::Figures figures;

    const int stored = c.scalar(QStringLiteral("SELECT PERS_EVEN_ID FROM PERS_EVEN ORDER BY PERS_EVEN_ID LIMIT 1 OFFSET 150000")).toInt();
    QElapsedTimer t;
    t.start();
    {
        TfmEvenPers editor;
        editor.fHeld = false;
        editor.LoadEvent(stored);
        editor.show();
        editor.repaint();
        QApplication::processEvents();
    }
    figures.add("event_open_ms", static_cast<double>(t.elapsed()), 140);

    // A type limited to one event per person, with five custom fields.
    c.exec(QStringLiteral("UPDATE EVEN_TYPE SET ET_COUNT = 1 WHERE EVEN_TYPE_ID = 46"));
    c.exec(QStringLiteral("DELETE FROM EVEN_TYPE_FIELD WHERE EVEN_TYPE_ID = 46"));
    for (const char* kind : {"TEXT", "BOOL", "INTEGER", "NUMBER", "MEMO"})
        c.exec(QStringLiteral("INSERT INTO EVEN_TYPE_FIELD (EVEN_TYPE_ID, FIELD_TYPE, FIELD_NAME, SORT_NO) VALUES (46, ?, ?, 1)"),
               {{{}, QString::fromLatin1(kind)}, {{}, QString::fromLatin1(kind)}});
    const int main = c.scalar(QStringLiteral("SELECT PERS_ID FROM PERS WHERE SEX = 'M' AND PERS_ID NOT IN (SELECT M.PERS_ID FROM "
                                             "PERS_EVEN_MEM AS M INNER JOIN PERS_EVEN AS E ON M.PERS_EVEN_ID = E.PERS_EVEN_ID WHERE "
                                             "E.EVEN_TYPE_ID = 46) ORDER BY PERS_ID LIMIT 1 OFFSET 40000"))
                         .toInt();
    const int w1 = c.scalar(QStringLiteral("SELECT PERS_ID FROM PERS ORDER BY PERS_ID LIMIT 1 OFFSET 60000")).toInt();
    const int w2 = c.scalar(QStringLiteral("SELECT PERS_ID FROM PERS ORDER BY PERS_ID LIMIT 1 OFFSET 70000")).toInt();
    bool saved = false;
    {
        TfmEvenPers editor;
        editor.fHeld = false;
        editor.fEvenTypeId = 46;
        editor.PrepareNewEvent(main, -1, -1);
        editor.addParticipant(23, w1, QStringLiteral("w1"));
        editor.addParticipant(23, w2, QStringLiteral("w2"));
        const auto editors = editor.lcEvenPers->findChildren<QWidget*>();
        for (QWidget* w : editors) {
            if (auto* l = qobject_cast<QLineEdit*>(w))
                l->setText(QStringLiteral("42"));
            else if (auto* b = qobject_cast<QCheckBox*>(w))
                b->setChecked(true);
            else if (auto* m = qobject_cast<QPlainTextEdit*>(w))
                m->setPlainText(QStringLiteral("memo"));
        }
        t.restart();
        saved = editor.SaveEvent();
        figures.add("event_save_ms", static_cast<double>(t.elapsed()), 10);
    }

    t.restart();
    {
        TfmSearch d;
        d.PrepareKind(SearchKindId::Person, -1, {QStringLiteral("EVENT"), 46, 22}, false);
        d.show();
        d.repaint();
        QApplication::processEvents();
    }
    figures.add("event_participant_pick_ms", static_cast<double>(t.elapsed()), 190);
    std::printf("saved: %s\n", saved ? "yes" : "no");
    return saved ? figures.exitCode() : 1;
}
