/*
 * Follows a date from the edit field into the DATES table and back, by typing, by clearing and
 * through the date dialog. The window holds two fields, each wrapped by a DateField that loads a
 * record and reports changes, and saves both in one transaction. The fixture opens a project,
 * binds a date cache to its connection and restores the shared state afterwards. A field must be
 * loaded before it is edited and saved, as the record inside it decides which row is written.
 */
#include "common/MainState.h"
#include "common/dates/DateCache.h"
#include "common/dates/DateField.h"
#include "common/dates/TcxDateEditM.h"
#include "common/dates/TfmDate.h"
#include "database/dates/DateCacheSync.h"
#include "database/dates/SaveDateEdit.h"
#include "platform/db/Connection.h"
#include "support/ProjectFixture.h"
#include "support/TempDir.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace kl;

namespace {

// A small editor window with two date fields, saved as the editors do.
class DateFieldWindow : public QWidget {
public:
    DateFieldWindow()
    {
        auto* layout = new QVBoxLayout(this);
        edBirthDay = new TcxDateEditM(this);
        edDeadDay = new TcxDateEditM(this);
        layout->addWidget(edBirthDay);
        layout->addWidget(edDeadDay);
        birth = new DateField(edBirthDay, this);
        dead = new DateField(edDeadDay, this);
        // Both fields raise the same flag, since the window only needs to know that something was
        // changed.
        for (DateField* f : {birth, dead})
            QObject::connect(f, &DateField::modified, this, [this] { modified = true; });
    }

    // Both dates inside one transaction; the keys as the referencing columns get them.
    std::pair<QString, QString> save(db::Connection& conn)
    {
        db::Transaction tr(conn);
        const auto fmt = mainState().fDateFormat;
        // The flag tells the saver whether the field holds a date. An empty field gives the text
        // null for the referencing column, and the row it had is deleted.
        const QString a = saveDateRecord(conn, nullptr, edBirthDay->DateRec, !edBirthDay->text().isEmpty(), fmt).text;
        const QString b = saveDateRecord(conn, nullptr, edDeadDay->DateRec, !edDeadDay->text().isEmpty(), fmt).text;
        tr.commit();
        return {a, b};
    }

    TcxDateEditM* edBirthDay;
    TcxDateEditM* edDeadDay;
    DateField* birth;
    DateField* dead;
    bool modified = false;
};

class DateFieldStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Copied before anything is changed, because the tests set the date format and the
        // separator option in the state shared by the whole process.
        saved = mainState();
        conn.open(test::makeProject(dir.path()));
        cache = std::make_shared<DateCache>();
        bindDateCache(conn, cache);
        mainState().AutoSepar = true;
    }
    void TearDown() override
    {
        mainState() = saved;
        // The dialog hook is global too; without this a later test would run the lambda of an
        // earlier one.
        setEditDateHook({});
    }

    MainState saved;
    test::TempDir dir;
    db::Connection conn;
    std::shared_ptr<DateCache> cache;
};

TEST_F(DateFieldStore, TypedWithSeparatorsAndStored)
{
    struct Case {
        int format;
        const char* keys;
        const char* shown;
    };
    // The same day in two formats: 0 puts the day first and 3 the year. The keys hold digits only,
    // so the dots in the shown text must come from AutoSepar. Both runs have to store day 5, month
    // 3, year 1900.
    for (const Case& c : {Case{0, "05031900", "05.03.1900"}, Case{3, "19000305", "1900.03.05"}}) {
        SCOPED_TRACE(c.shown);
        mainState().fDateFormat = c.format;
        DateFieldWindow w;
        w.birth->load(std::nullopt);
        w.dead->load(std::nullopt);
        // Sent one key at a time, because the separators are added while typing.
        for (const char* k = c.keys; *k; ++k)
            QTest::keyClick(w.edBirthDay, *k);
        EXPECT_EQ(w.edBirthDay->text(), QString::fromLatin1(c.shown));
        EXPECT_TRUE(w.modified);
        const auto [birthKey, deadKey] = w.save(conn);
        EXPECT_EQ(deadKey, QStringLiteral("null"));
        const auto row = readDateRecord(conn, birthKey.toInt());
        ASSERT_TRUE(row);
        EXPECT_EQ(row->D1, 5);
        EXPECT_EQ(row->M1, 3);
        EXPECT_EQ(row->Y1, 1900);
        EXPECT_EQ(row->DATE_STR, QString::fromLatin1(c.shown));
    }
}

TEST_F(DateFieldStore, ClearingALoadedDateDeletesItsRow)
{
    TDateStruct rec;
    // An id of -1 marks a record that has no row yet; saving creates one and returns its key.
    rec.DATE_ID = -1;
    rec.TypedText = QStringLiteral("12.05.1900");
    const int key = *saveDateRecord(conn, nullptr, rec, true, 0).key;

    DateFieldWindow w;
    w.birth->load(readDateRecord(conn, key));
    EXPECT_EQ(w.edBirthDay->text(), QStringLiteral("12.05.1900"));
    // Loading fills the field but must not count as a change by the user.
    EXPECT_FALSE(w.modified);
    w.edBirthDay->selectAll();
    QTest::keyClick(w.edBirthDay, Qt::Key_Backspace);
    EXPECT_TRUE(w.modified);
    // Clearing the text keeps the id in the record. The save needs it to know which row to delete.
    EXPECT_EQ(w.edBirthDay->DateRec.DATE_ID, key);
    EXPECT_EQ(w.save(conn).first, QStringLiteral("null"));
    EXPECT_FALSE(readDateRecord(conn, key));
    // The bound cache must lose the entry along with the row, or it would go on serving a deleted
    // date.
    EXPECT_EQ(cache->find(key), nullptr);
}

TEST_F(DateFieldStore, DialogRangeIsStoredAsPicked)
{
    // Takes the place of showing the dialog: it fills the form directly and returns true, as if
    // the user had accepted it. Groups 2 and 3 are the two ends of the range.
    setEditDateHook([](bool, int, TDateStruct& r) {
        TfmDate dlg;
        dlg.load(r, false, 1);
        dlg.bnDateClick(2);
        dlg.chooseQualifier(2, 4);
        dlg.group(2).year->setText(QStringLiteral("1900"));
        dlg.group(3).day->setText(QStringLiteral("10"));
        dlg.setMonth(3, 5);
        dlg.group(3).year->setText(QStringLiteral("1910"));
        dlg.writeBack(r);
        return true;
    });
    DateFieldWindow w;
    w.birth->load(std::nullopt);
    w.dead->load(std::nullopt);
    w.edBirthDay->buttonAction()->trigger();
    EXPECT_EQ(w.edBirthDay->text(), QStringLiteral("Between 1900 (after) and 10.05.1910"));
    // With no typed text left, the save keeps the picked parts and does not parse the displayed
    // wording.
    EXPECT_TRUE(w.edBirthDay->DateRec.TypedText.isEmpty());
    const int key = w.save(conn).first.toInt();
    const auto row = readDateRecord(conn, key);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->TYPE_ID, 2);
    EXPECT_EQ(row->TYPE_D1, 4);
    EXPECT_EQ(row->TYPE_D2, 0);
    EXPECT_EQ(row->Y1, 1900);
    // Only a year was entered for the first end, so its day stays at -1, the mark for unknown.
    EXPECT_EQ(row->D1, -1);
    EXPECT_EQ(row->D2, 10);
    EXPECT_EQ(row->M2, 5);
    EXPECT_EQ(row->Y2, 1910);
    EXPECT_EQ(row->DATE_STR, w.edBirthDay->text());
    EXPECT_EQ(cache->find(key)->TYPE_ID, 2);

    // Saving again updates the same row.
    EXPECT_EQ(w.save(conn).first.toInt(), key);
    // A second insert would leave two rows here and orphan the first key.
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM DATES")).toInt(), 1);
}

} // namespace
