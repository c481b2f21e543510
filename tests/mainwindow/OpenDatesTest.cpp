// Opening a generated project reads only the dates its first screen shows,
// each once: the date cache serves the date arithmetic, the persons grid and
// the life phrases, and reads the rest when asked.
#include "MainWindowEnv.h"

#include "common/dates/DateCache.h"
#include "common/dates/TDateStruct.h"
#include "database/PersonEvents.h"
#include "database/TdmMain.h"
#include "database/dates/DateCacheSync.h"
#include "database/dates/SaveDateEdit.h"
#include "database/tools/ProjectGenerator.h"
#include "mainwindow/PersonsModel.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "support/ProjectFixture.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sqlite3.h>

using namespace kl;
using kl::test::MainWindowEnv;

namespace {

// Counts the statements of every connection opened while it lives that read
// the DATES table (SQLite calls the trace for each run of a statement).
class DatesReads {
public:
    DatesReads()
    {
        counter_ = this;
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&DatesReads::install));
    }
    ~DatesReads()
    {
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&DatesReads::install));
        counter_ = nullptr;
    }
    int count = 0;
    QStringList statements;

private:
    static int install(sqlite3* db, char**, const void*)
    {
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &DatesReads::trace, nullptr);
        return SQLITE_OK;
    }
    static int trace(unsigned, void*, void* stmt, void* text)
    {
        // Statements reading the dates themselves; the relationship query
        // the relatives tree opens only joins DATES to order children.
        static const QRegularExpression reads(QStringLiteral(R"(\bFROM\s+"?DATES\b)"),
                                              QRegularExpression::CaseInsensitiveOption);
        // With the bound values, so that reads of one date by key are told apart.
        char* expanded = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(stmt));
        const QString sql = QString::fromUtf8(expanded ? expanded : static_cast<const char*>(text));
        sqlite3_free(expanded);
        if (counter_ && reads.match(sql).hasMatch()) {
            ++counter_->count;
            counter_->statements << sql;
        }
        return 0;
    }
    static inline DatesReads* counter_ = nullptr;
};

TEST(OpenProjectDates, GeneratedProjectReadsItsDatesOnce)
{
    MainWindowEnv env;
    const int id = env.addProject(QStringLiteral("Generated"));
    const QString file = env.projectFile(id);
    ASSERT_TRUE(QFile::remove(file));
    gen::ProjectGenOptions options;
    options.persons = 300;
    options.lang = QStringLiteral("en");
    gen::generateProject(test::templatePath(QStringLiteral("en")), file, options);
    int dateRows = 0;
    {
        db::Connection c;
        c.open(file);
        dateRows = c.scalar(QStringLiteral("SELECT COUNT(*) FROM DATES")).toInt();
    }
    ASSERT_GT(dateRows, 300);

    TfmMain* w = env.start();
    DatesReads reads;
    w->openFromRecent(id);
    ASSERT_TRUE(dmMain->ADOConnection.isOpen());
    // No whole read of the table: the first screen's dates are read by key,
    // each once, and the file check reads the table's two ends.
    const QString all = reads.statements.join(QStringLiteral("\n"));
    EXPECT_EQ(reads.statements.removeDuplicates(), 0) << all.toStdString();
    for (const QString& sql : reads.statements)
        EXPECT_TRUE(sql.contains(QStringLiteral("WHERE DATE_ID = ")) || sql.contains(QStringLiteral("LIMIT 1")))
            << sql.toStdString();
    EXPECT_LT(reads.count, dateRows / 4) << all.toStdString();

    // Everything read at open agrees with the table: the cache holds every
    // row, the grid shows the stored texts, the life phrase uses them.
    const DateCache* cache = boundDateCache(dmMain->ADOConnection);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(static_cast<int>(cache->size()), dateRows);
    PersonsModel* m = w->persModel;
    const int birthCol = m->columnOfField(QStringLiteral("BIRTH_DATE_ID"));
    ASSERT_GE(birthCol, 0);
    int checked = 0;
    for (int r = 0; r < m->rowCount() && checked < 20; ++r) {
        const QVariant dateId = m->value(r, QStringLiteral("BIRTH_DATE_ID"));
        if (dateId.isNull())
            continue;
        const QString stored = dmMain->ADOConnection
                                   .scalar(QStringLiteral("SELECT DATE_STR FROM DATES WHERE DATE_ID = ?"),
                                           {{{}, dateId}})
                                   .toString();
        ASSERT_FALSE(stored.isEmpty());
        EXPECT_EQ(m->data(m->index(r, birthCol)).toString(), stored);
        EXPECT_TRUE(BirthPhrase(0, m->value(r, QStringLiteral("SEX")).toString(), dateId.toInt(), -1)
                        .endsWith(stored));
        ++checked;
    }
    EXPECT_EQ(checked, 20);
    EXPECT_FALSE(dmMain->qryDates->active());

    // A date stored afterwards reaches the grid at once, through the cache.
    int row = 0;
    while (m->value(row, QStringLiteral("BIRTH_DATE_ID")).isNull())
        ++row;
    TDateStruct rec;
    rec.DATE_ID = m->value(row, QStringLiteral("BIRTH_DATE_ID")).toInt();
    rec.TypedText = QStringLiteral("1901");
    saveDateRecord(dmMain->ADOConnection, nullptr, rec, true, 0);
    EXPECT_EQ(m->data(m->index(row, birthCol)).toString(), QStringLiteral("1901"));
}

} // namespace
