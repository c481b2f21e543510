// What a project keeps of the texts each phone holds (MOBILE_HELD): a send
// or receive that finds a row as it would write it leaves it alone, and
// every other row is written again whatever it holds; the rows are read
// back whatever a file holds in them.
#include "EveryRow.h"

#include "database/schema/ProjectUpgrade.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "support/CopyFixture.h"
#include "sync/HeldTexts.h"

#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

using namespace kl;

namespace {

struct HeldProject {
    QTemporaryDir dir;
    test::CopySource src = test::makeCopySource(dir.path() + QStringLiteral("/src"));
    db::Connection project;

    HeldProject()
    {
        project.open(src.database);
        project.exec(QStringLiteral("UPDATE PERS SET NOTES = ? WHERE PERS_ID = ?"),
                     {{{}, QString(QStringLiteral("First line | one\r\nSecond # two\r\n") + QString(300, QLatin1Char('x')))},
                      {{}, src.id.at("husband")}});
    }

    test::Rows held() { return test::everyRow(project).value(QStringLiteral("MOBILE_HELD")); }

    // Rows of MOBILE_HELD inserted, updated or deleted while `run` runs.
    int writesDuring(const std::function<void()>& run)
    {
        project.exec(QStringLiteral("CREATE TEMP TABLE HELD_WRITES (N INTEGER)"));
        for (const char* what : {"INSERT", "UPDATE", "DELETE"})
            project.exec(QStringLiteral("CREATE TEMP TRIGGER HELD_%1 AFTER %1 ON MOBILE_HELD "
                                        "BEGIN INSERT INTO HELD_WRITES VALUES (1); END")
                             .arg(QLatin1String(what)));
        run();
        const int n = project.scalar(QStringLiteral("SELECT COUNT(*) FROM HELD_WRITES")).toInt();
        for (const char* what : {"INSERT", "UPDATE", "DELETE"})
            project.exec(QStringLiteral("DROP TRIGGER HELD_%1").arg(QLatin1String(what)));
        project.exec(QStringLiteral("DROP TABLE HELD_WRITES"));
        return n;
    }
};

} // namespace

TEST(SyncHeldRows, ASecondSendWritesNothingAndRowsNotAsWrittenAreWrittenAgain)
{
    HeldProject t;
    sync::rememberSent(t.project, {QStringLiteral("C1")});
    const test::Rows sent = t.held();
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_EQ(t.writesDuring([&] { sync::rememberSent(t.project, {QStringLiteral("C1")}); }), 0);
    EXPECT_EQ(t.held(), sent);

    const QString husband = QString::number(t.src.id.at("husband"));
    // Each way a row may differ from what the send writes: the send puts it
    // back as it writes it, and every other row stays.
    const struct {
        const char* name;
        QString sql;
    } cases[] = {
        {"confirmed", QStringLiteral("UPDATE MOBILE_HELD SET CONFIRMED = 1 WHERE REC_KIND = 1 AND REC_ID = %1")},
        {"confirmed as text", QStringLiteral("UPDATE MOBILE_HELD SET CONFIRMED = '0' WHERE REC_KIND = 1 AND REC_ID = %1")},
        {"confirmed as 0.0", QStringLiteral("UPDATE MOBILE_HELD SET CONFIRMED = 0.0 WHERE REC_KIND = 1 AND REC_ID = %1")},
        {"confirmed missing", QStringLiteral("UPDATE MOBILE_HELD SET CONFIRMED = NULL WHERE REC_KIND = 1 AND REC_ID = %1")},
        {"digests as bytes",
         QStringLiteral("UPDATE MOBILE_HELD SET DIGESTS = CAST(DIGESTS AS BLOB) WHERE REC_KIND = 1 AND REC_ID = %1")},
        {"digests missing", QStringLiteral("UPDATE MOBILE_HELD SET DIGESTS = NULL WHERE REC_KIND = 1 AND REC_ID = %1")},
        {"digests changed",
         QStringLiteral("UPDATE MOBILE_HELD SET DIGESTS = DIGESTS || 'x' WHERE REC_KIND = 1 AND REC_ID = %1")},
        {"an earlier build's note",
         QStringLiteral("UPDATE MOBILE_HELD SET NOTE = 'what the phone held' WHERE REC_KIND = 1 AND REC_ID = %1")},
        {"an empty note", QStringLiteral("UPDATE MOBILE_HELD SET NOTE = '' WHERE REC_KIND = 1 AND REC_ID = %1")},
        {"row gone", QStringLiteral("DELETE FROM MOBILE_HELD WHERE REC_KIND = 1 AND REC_ID = %1")},
        {"a record the project no longer has",
         QStringLiteral("INSERT INTO MOBILE_HELD VALUES ('C1', 1, %1 + 100000, 0, 'a,', NULL)")},
        {"a record of another kind", QStringLiteral("INSERT INTO MOBILE_HELD VALUES ('C1', 9, %1, 0, 'a,', NULL)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        t.project.exec(c.sql.arg(husband));
        sync::rememberSent(t.project, {QStringLiteral("C1")});
        // A row of a kind no send writes is not the send's to take.
        if (QLatin1String(c.name) == QLatin1String("a record of another kind")) {
            EXPECT_EQ(t.held().size(), sent.size() + 1);
            t.project.exec(QStringLiteral("DELETE FROM MOBILE_HELD WHERE REC_KIND = 9"));
        }
        // The rowid of a row written again may differ: compare the values.
        const auto values = [](const test::Rows& rows) {
            QStringList v = rows.values();
            v.sort();
            return v;
        };
        EXPECT_EQ(values(t.held()), values(sent));
    }
}

TEST(SyncHeldRows, RowsAreReadWhateverTheFileHoldsInThem)
{
    HeldProject t;
    addLaterTables(t.project);
    // DIGESTS as a file may hold it, and what is read of the person's first
    // two texts: digest, cut digest, tail, tail digest, lines ("size:digest").
    const struct {
        const char* digests;
        QList<QByteArray> first, second;
        qsizetype tail;
        QList<qsizetype> lineSizes;
    } cases[] = {
        {"a1,b2;c3,", {"a1", "b2"}, {"c3", ""}, 0, {}},
        {"a1,b2,7,t1,3:d1/4:d2;", {"a1", "b2"}, {"", ""}, 7, {3, 4}},
        {"", {"", ""}, {}, 0, {}},
        {";;;", {"", ""}, {"", ""}, 0, {}},
        {"a1,b2,-5,t1", {"a1", "b2"}, {}, 0, {}},
        {"a1,b2,x,t1,3:d1", {"a1", "b2"}, {}, 0, {3}},
        {"a1,b2,0,t1,0:d1", {"a1", "b2"}, {}, 0, {}},
        {"a1,b2,0,t1,3:", {"a1", "b2"}, {}, 0, {}},
        {"a1,b2,0,t1,3d1", {"a1", "b2"}, {}, 0, {}},
        {"a1,b2,0,t1,3:d1/x:d2", {"a1", "b2"}, {}, 0, {}},
        {"a1,b2,0,t1,99999999999:d1", {"a1", "b2"}, {}, 0, {}},
        {"a1,b2,0,t1,3:d1,extra,parts", {"a1", "b2"}, {}, 0, {3}},
        {"a1,,,,,,,,;", {"a1", ""}, {"", ""}, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.digests);
        t.project.exec(QStringLiteral("DELETE FROM MOBILE_HELD"));
        t.project.exec(QStringLiteral("INSERT INTO MOBILE_HELD VALUES ('C1', 1, 7, 0, ?, NULL)"),
                       {{{}, QString::fromLatin1(c.digests)}});
        const sync::HeldTexts held = sync::HeldTexts::load(t.project, QStringLiteral("C1"));
        const sync::HeldText* first = held.find(sync::HeldKind::Person, 7, 0);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->digest, c.first.value(0));
        EXPECT_EQ(first->cutDigest, c.first.value(1));
        EXPECT_EQ(first->tail, c.tail);
        EXPECT_FALSE(first->known);
        QList<qsizetype> sizes;
        for (const sync::HeldLine& l : first->lines)
            sizes << l.size;
        EXPECT_EQ(sizes, c.lineSizes);
        const sync::HeldText* second = held.find(sync::HeldKind::Person, 7, 1);
        if (c.second.isEmpty()) {
            EXPECT_EQ(second, nullptr);
        } else {
            ASSERT_NE(second, nullptr);
            EXPECT_EQ(second->digest, c.second.value(0));
            EXPECT_EQ(second->cutDigest, c.second.value(1));
        }
    }
}
