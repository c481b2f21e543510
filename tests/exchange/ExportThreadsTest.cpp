// The GEDCOM export's person and family records written on several threads:
// the file is the one the calling thread writes alone, byte for byte, on a
// generated project with dates of every kind, citations, notes and kept
// lines that point forward and back across the chunks the threads take.
#include "ExportTestUtil.h"
#include "database/tools/ProjectGenerator.h"
#include "exchange/GedcomHeld.h"
#include "exchange/HeldStore.h"
#include "exchange/export/ExportGedcom.h"
#include "support/GedcomCheck.h"
#include "support/ProjectFixture.h"

#include <utility>
#include <vector>

namespace kl::test {

namespace {

class ExportThreads : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = new TempDir;
        project = folder->file(QStringLiteral("gen.kldb"));
        gen::ProjectGenOptions g;
        g.persons = 3000;
        g.seed = 7;
        gen::generateProject(templatePath(), project, g);
        db::Connection c;
        c.open(project);
        const qint64 last = c.scalar(QStringLiteral("SELECT MAX(PERS_ID) FROM PERS")).toLongLong();
        const qint64 source = c.scalar(QStringLiteral("SELECT MAX(SOUR_ID) FROM SOUR")).toLongLong();
        const qint64 family = c.scalar(QStringLiteral("SELECT MAX(FAM_ID) FROM FAM")).toLongLong();
        const auto pointer = [](const char* kind, qint64 id) { return gedcom::heldPointer(QLatin1String(kind), id); };
        gedcom::HeldSet held;
        std::vector<gedcom::HeldLines>& rows = held.lines;
        // Persons early in the file that point at persons and sources far
        // behind them (numbered at the pointer), below the record and below
        // its name.
        for (qint64 id = 1; id <= last; id += 97) {
            rows.push_back({QStringLiteral("INDI"), id, QString(), 1,
                            QStringLiteral("1 ASSO %1\n2 RELA Godparent\n").arg(pointer("INDI", last + 1 - id))});
            rows.push_back({QStringLiteral("INDI"), id, QStringLiteral("NAME:1"), 1,
                            QStringLiteral("2 SOUR %1\n3 PAGE Kept page\n").arg(pointer("SOUR", source + 1 - id % 5))});
        }
        // Lines of their own on every 128th person, so on the last person
        // of a thread's run of records too.
        for (qint64 id = 128; id <= last; id += 128)
            rows.push_back({QStringLiteral("INDI"), id, QString(), 3, QStringLiteral("1 _KEPT %1\n").arg(id)});
        // A person, a source and a family that are not there: the lines go with them.
        rows.push_back({QStringLiteral("INDI"), 10, QString(), 2, QStringLiteral("1 ASSO %1\n2 RELA Nobody\n").arg(pointer("INDI", last + 50))});
        rows.push_back({QStringLiteral("FAM"), family, QString(), 1,
                        QStringLiteral("1 _NOTE Kept\n2 CONT on two lines\n")});
        rows.push_back({QStringLiteral("FAM"), family / 2, QString(), 1, QStringLiteral("1 SOUR %1\n2 PAGE Kept too\n").arg(pointer("SOUR", source))});
        held.records.push_back({1, QStringLiteral("0 @N1@ _EVENT_DEFN\n1 NAME Kept whole\n")});
        db::Transaction t(c);
        gedcom::HeldStore(c).add(held);
        // Notes of several lines; private persons and living ones.
        c.exec(QStringLiteral("UPDATE PERS SET NOTES = 'First line' || char(10) || 'second line' WHERE PERS_ID % 50 = 0"));
        c.exec(QStringLiteral("UPDATE PERS SET RESN = 1 WHERE PERS_ID % 41 = 0"));
        c.exec(QStringLiteral("UPDATE PERS SET IS_LIFE = 1 WHERE PERS_ID % 13 = 0"));
        c.exec(QStringLiteral("UPDATE FAM SET NOTES = 'A family note' WHERE FAM_ID % 7 = 0"));
        t.commit();
    }
    static void TearDownTestSuite()
    {
        delete folder;
        folder = nullptr;
    }

    // The file written with `threads`, and the progress it told.
    QByteArray exportWith(exchange::ExportOptions o, int threads, std::vector<std::pair<qint64, qint64>>& steps)
    {
        o.target = folder->file(QStringLiteral("threads-%1.ged").arg(threads));
        o.includeMedia = false;
        o.threads = threads;
        o.progress = [&steps](qint64 done, qint64 total) { steps.emplace_back(done, total); };
        db::Connection c;
        c.open(project, db::Connection::Mode::ReadOnly);
        EXPECT_TRUE(exchange::ExportGedcom(c, o));
        QFile f(o.target);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static inline TempDir* folder = nullptr;
    static inline QString project;
};

} // namespace

TEST_F(ExportThreads, ParallelFileIsTheOneThreadFileByteForByte)
{
    struct Case {
        const char* name;
        bool includePrivate, hideLiving, chosen;
    };
    const Case cases[] = {
        {"the whole project", true, false, false},
        {"private rows left out, the living hidden", false, true, false},
        {"every third person chosen", true, false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        exchange::ExportOptions o = exportOptions(QString());
        o.includePrivate = k.includePrivate;
        o.hideLiving = k.hideLiving;
        if (k.chosen) {
            QSet<qint64> chosen;
            for (qint64 id = 1; id <= 3200; id += 3)
                chosen.insert(id);
            o.persons = chosen;
        }
        std::vector<std::pair<qint64, qint64>> alone, parallel;
        const QByteArray one = exportWith(o, 1, alone);
        const QByteArray four = exportWith(o, 4, parallel);
        ASSERT_GT(one.size(), 500000);
        // The header names its own file: the rest must be the same.
        const qsizetype afterName = one.indexOf("1 GEDC\r\n");
        ASSERT_GT(afterName, 0);
        EXPECT_EQ(four.indexOf("1 GEDC\r\n"), afterName);
        if (four.mid(afterName) != one.mid(afterName)) {
            qsizetype at = afterName;
            while (at < one.size() && at < four.size() && one.at(at) == four.at(at))
                ++at;
            const qsizetype line = one.lastIndexOf('\n', at) + 1;
            ADD_FAILURE() << "first difference at byte " << at << ":\n"
                          << one.mid(line, 300).toStdString() << "\n---\n"
                          << four.mid(four.lastIndexOf('\n', at) + 1, 300).toStdString();
        }
        EXPECT_EQ(parallel, alone);
        ASSERT_FALSE(alone.empty());
        EXPECT_EQ(alone.back().first, alone.back().second);
        EXPECT_LE(alone.size(), 210u);
        EXPECT_EQ(gedcomCheck(four), QStringList());
        // The kept lines are there, pointers numbered, and those whose record
        // is not written went with it.
        if (!k.chosen) {
            EXPECT_TRUE(four.contains("\r\n2 RELA Godparent\r\n"));
            EXPECT_TRUE(four.contains("\r\n1 _KEPT 512\r\n0 "));
        }
        EXPECT_TRUE(four.contains("\r\n3 PAGE Kept page\r\n"));
        EXPECT_TRUE(four.contains("\r\n2 PAGE Kept too\r\n"));
        EXPECT_TRUE(four.contains("\r\n1 _NOTE Kept\r\n2 CONT on two lines\r\n"));

        EXPECT_TRUE(four.contains("\r\n0 @N1@ _EVENT_DEFN\r\n1 NAME Kept whole\r\n"));
        EXPECT_FALSE(four.contains("Nobody"));
        EXPECT_FALSE(four.contains("@INDI:"));
        EXPECT_FALSE(four.contains("\xEE\x80\x80")); // a slot's mark
    }
}

} // namespace kl::test
