/*
 * Gives each test its own data module on a project in its own temporary folder, and short helpers
 * to fill it. SetUp builds the folder, the module and the connection in that order; the helpers
 * then work on ADOConnection, and the add methods return the key of the inserted row for use in
 * later calls.
 */
#pragma once

#include "database/TdmMain.h"
#include "platform/db/Connection.h"
#include "support/ProjectFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Readable QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace kl::test {

// A data module on a fresh project made from the Russian template, with
// helpers that insert the rows a test needs.
class DmTestProject : public ::testing::Test {
public:
    void SetUp() override
    {
        // A module left from before goes first, ahead of the folder that holds its database.
        dm.reset();
        tempDir = std::make_unique<TempDir>();
        dm = std::make_unique<TdmMain>();
        dmMain = dm.get();
        TdmMain::connectTo(dm->ADOConnection, makeProject(tempDir->path()));
    }
    void TearDown() override
    {
        dm.reset();
    }

    db::Connection& conn() { return dm->ADOConnection; }
    int exec(const QString& sql, const db::Params& params = {}) { return conn().exec(sql, params); }
    QVariant scalar(const QString& sql, const db::Params& params = {}) { return conn().scalar(sql, params); }
    // The table name is joined into the SQL text, so it must be a plain table name.
    int count(const QString& table) { return scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(); }

    // Parts left out are stored as -1, and DATE_STR holds the first year alone: addDate(1900, 5,
    // 3) stores D1 = 3, M1 = 5, Y1 = 1900 and the text "1900".
    int addDate(int y, int m = -1, int d = -1, int kind = 1, int y2 = -1, int m2 = -1, int d2 = -1)
    {
        exec(QStringLiteral("INSERT INTO DATES (STYLE_ID, TYPE_ID, TYPE_D1, D1, M1, Y1, TYPE_D2, D2, M2, Y2, DATE_STR) "
                            "VALUES (0, ?, 1, ?, ?, ?, 1, ?, ?, ?, ?)"),
             {{{}, kind}, {{}, d}, {{}, m}, {{}, y}, {{}, d2}, {{}, m2}, {{}, y2}, {{}, QString::number(y)}});
        return static_cast<int>(conn().lastInsertId());
    }
    int addPerson(const QString& name, const QString& sex = QStringLiteral("M"), bool living = true,
                  QVariant birthDate = {})
    {
        exec(QStringLiteral("INSERT INTO PERS (SEX, DISPLAY_NAME, IS_LIFE, BIRTH_DATE_ID) VALUES (?, ?, ?, ?)"),
             {{{}, sex}, {{}, name}, {{}, living ? 1 : 0}, {{}, birthDate}});
        return static_cast<int>(conn().lastInsertId());
    }
    int addFamily(QVariant man, QVariant woman, int type = 1)
    {
        exec(QStringLiteral("INSERT INTO FAM (PERS1_ID, PERS2_ID, TYPE_ID, IS_RAZVOD) VALUES (?, ?, ?, 0)"),
             {{{}, man}, {{}, woman}, {{}, type}});
        return static_cast<int>(conn().lastInsertId());
    }
    // Returns the key of the CHILD row, not that of the person.
    int addChild(int fam, int pers, int type = 1)
    {
        exec(QStringLiteral("INSERT INTO CHILD (FAM_ID, PERS_ID, TYPE_ID) VALUES (?, ?, ?)"),
             {{{}, fam}, {{}, pers}, {{}, type}});
        return static_cast<int>(conn().lastInsertId());
    }

    // Declared before dm so that it is destroyed after it: the folder outlives the module using
    // it.
    std::unique_ptr<TempDir> tempDir;
    std::unique_ptr<TdmMain> dm;
};

} // namespace kl::test
