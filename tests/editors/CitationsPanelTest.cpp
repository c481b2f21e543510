// The editors' citations panel over every kind of cited record: nothing is
// written before the owner's save, which writes the kind's own link table.
#include "editors/EditorServices.h"
#include "editors/panels/CitationsPanel.h"
#include "database/PersonEvents.h"
#include "database/relations/RelationSql.h"
#include "support/DmTestProject.h"

#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTableWidget>
#include <QToolButton>

#include <stdexcept>

using namespace kl;

namespace {

struct KindCase {
    CitationKind kind;
    const char* table;
    const char* key;
    const char* owner;
    bool listsVanishedSource;
    bool rewritesOwner;
};

const KindCase kKinds[] = {
    {CitationKind::PersEven, "PERS_EVEN_SOUR", "PERS_EVEN_SOUR_ID", "PERS_EVEN_ID", true, true},
    {CitationKind::Doc, "DOC_SOUR", "DOC_SOUR_ID", "DOC_ID", false, true},
    {CitationKind::Place, "PLACE_SOUR", "PLACE_SOUR_ID", "PLACE_ID", true, false},
    {CitationKind::Pers, "PERS_SOUR", "PERS_SOUR_ID", "PERS_ID", true, true},
    {CitationKind::Fam, "FAM_SOUR", "FAM_SOUR_ID", "FAM_ID", true, true},
};

class CitationsPanelTest : public test::DmTestProject {
public:
    void SetUp() override
    {
        DmTestProject::SetUp();
        LoadDictionaries();
        exec(QStringLiteral("INSERT INTO SOUR (SOUR_NAME, MEDIA_TYPE) VALUES ('O''Brien family bible', '0')"));
        bible = static_cast<int>(conn().lastInsertId());
        exec(QStringLiteral("INSERT INTO SOUR (SOUR_NAME, MEDIA_TYPE) VALUES ('Ревизская сказка', '0')"));
        census = static_cast<int>(conn().lastInsertId());
        saved = editorServices().editCitation;
    }
    void TearDown() override
    {
        editorServices().editCitation = saved;
        DmTestProject::TearDown();
    }
    int changes() { return scalar(QStringLiteral("SELECT total_changes()")).toInt(); }
    int storeCitation(const KindCase& k, int owner, int sour, const QString& page)
    {
        exec(QStringLiteral("INSERT INTO %1 (%2, SOUR_ID, PAGE, SOUR_TEXT, QUAY) VALUES (?, ?, ?, 'text', 2)")
                 .arg(QLatin1String(k.table), QLatin1String(k.owner)),
             {{{}, owner}, {{}, sour}, {{}, page}});
        return static_cast<int>(conn().lastInsertId());
    }
    // The citation dialog answered with OK and these values.
    void dialogAnswers(CitationValues values)
    {
        editorServices().editCitation = [values](QWidget*, const QString&, CitationValues& v) {
            v = values;
            return true;
        };
    }
    int bible = 0, census = 0;
    std::function<bool(QWidget*, const QString&, CitationValues&)> saved;
};

} // namespace

TEST_F(CitationsPanelTest, NothingIsWrittenBeforeTheSave)
{
    for (const KindCase& k : kKinds) {
        SCOPED_TRACE(k.table);
        storeCitation(k, 10, bible, QStringLiteral("л. 1"));
        const int before = changes();
        CitationsPanel panel(k.kind);
        panel.load(10);
        ASSERT_EQ(panel.dxSour.size(), 1u);
        dialogAnswers({census, QStringLiteral("Ревизская сказка"), QStringLiteral("л. 2"), {}, 1});
        panel.bnAddSour->click();
        panel.editCitation(0);
        panel.deleteCitation(0, false);
        EXPECT_EQ(panel.dxSour.size(), 1u);
        // The editor is cancelled: the panel is dropped without save().
        EXPECT_EQ(changes(), before);

        // Added and deleted again: nothing to write for it.
        CitationsPanel again(k.kind);
        again.load(10);
        again.addCitation({census, QStringLiteral("Ревизская сказка"), {}, {}, 1});
        again.deleteCitation(1, false);
        EXPECT_TRUE(again.dxSourDelete.empty());
        again.save(10, false);
        EXPECT_EQ(count(QString::fromLatin1(k.table)), 1);
    }
}

TEST_F(CitationsPanelTest, SaveWritesTheKindsOwnTable)
{
    const QString longPage = QString(1000, QChar(u'я'));
    const QString hostile = QStringLiteral("'); DROP TABLE PERS;--");
    for (const KindCase& k : kKinds) {
        SCOPED_TRACE(k.table);
        const int stored = storeCitation(k, 20, bible, longPage);
        const int gone = storeCitation(k, 20, bible, QStringLiteral("л. 9"));
        CitationsPanel panel(k.kind);
        panel.load(20);
        ASSERT_EQ(panel.dxSour.size(), 2u);
        EXPECT_EQ(panel.dxSour[0].values.page, longPage);
        EXPECT_EQ(panel.dxSour[0].values.sourName, QStringLiteral("O'Brien family bible"));
        // Re-pointed to another source: the link row keeps its key.
        dialogAnswers({census, QStringLiteral("Ревизская сказка"), longPage, QStringLiteral("O'Brien"), 3});
        panel.editCitation(0);
        panel.deleteCitation(1, false);
        EXPECT_EQ(panel.dxSourDelete, std::vector<int>{gone});
        panel.addCitation({bible, QStringLiteral("O'Brien family bible"), hostile, hostile, 0});
        // Written under another owner id: only the kinds whose update rewrites the owner move the stored row.
        panel.save(21, false);
        const auto r = rel::rows(QStringLiteral("SELECT %1, %2, SOUR_ID, PAGE, SOUR_TEXT, QUAY FROM %3 WHERE %2 IN (20, 21) ORDER BY %1")
                                     .arg(QLatin1String(k.key), QLatin1String(k.owner), QLatin1String(k.table)));
        ASSERT_EQ(r.size(), 2u);
        EXPECT_EQ(r[0][0].toInt(), stored);
        EXPECT_EQ(r[0][1].toInt(), k.rewritesOwner ? 21 : 20);
        EXPECT_EQ(r[0][2].toInt(), census);
        EXPECT_EQ(r[0][3].toString(), longPage);
        EXPECT_EQ(r[0][4].toString(), QStringLiteral("O'Brien"));
        EXPECT_EQ(r[0][5].toInt(), 3);
        EXPECT_EQ(r[1][1].toInt(), 21);
        EXPECT_EQ(r[1][3].toString(), hostile);
        EXPECT_EQ(r[1][4].toString(), hostile);
        EXPECT_FALSE(r[1][5].isNull());
        EXPECT_EQ(r[1][5].toInt(), 0);
        EXPECT_EQ(count(QStringLiteral("PERS")), 0); // the table is still there
    }
}

TEST_F(CitationsPanelTest, VanishedSourcesAndGridCells)
{
    for (const KindCase& k : kKinds) {
        SCOPED_TRACE(k.table);
        storeCitation(k, 30, 999, QStringLiteral("www.example.org/metrika"));
        storeCitation(k, 30, bible, QStringLiteral("л. 12"));
        CitationsPanel panel(k.kind);
        panel.load(30);
        ASSERT_EQ(panel.dxSour.size(), k.listsVanishedSource ? 2u : 1u);
        const int last = static_cast<int>(panel.dxSour.size()) - 1;
        // The reliability shows as its dictionary text; the page link is marked as one.
        EXPECT_EQ(panel.grdSour->item(last, 3)->text(), dm->edrepSourCitatQuay.displayText(2));
        EXPECT_FALSE(panel.grdSour->item(last, 1)->font().underline());
        if (k.listsVanishedSource) {
            EXPECT_TRUE(panel.grdSour->item(0, 1)->font().underline());
        }
        EXPECT_EQ(panel.lbFooter != nullptr, k.kind == CitationKind::PersEven || k.kind == CitationKind::Doc);
        EXPECT_EQ(panel.pmSour != nullptr, k.kind == CitationKind::PersEven);
        // Edit and delete on an empty list do nothing.
        CitationsPanel empty(k.kind);
        empty.editCitation(0);
        empty.deleteCitation(0, false);
        EXPECT_TRUE(empty.dxSourDelete.empty());
    }
    EXPECT_TRUE(CitationsPanel::isLinkPage(QStringLiteral("see https://example.org")));
    EXPECT_FALSE(CitationsPanel::isLinkPage(QStringLiteral("л. 12 об.")));
}

TEST_F(CitationsPanelTest, OnlyTheFixedLinkTablesAreAccepted)
{
    EXPECT_EQ(&CitationsPanel({QStringLiteral("DOC_SOUR"), QStringLiteral("DOC_SOUR_ID"), QStringLiteral("DOC_ID")}).kind(),
              &citationKindSpec(CitationKind::Doc));
    EXPECT_THROW(CitationsPanel({QStringLiteral("PERS"), QStringLiteral("PERS_ID"), QStringLiteral("PERS_ID")}), std::invalid_argument);
    EXPECT_THROW(CitationsPanel({QStringLiteral("DOC_SOUR"), QStringLiteral("DOC_SOUR_ID; DROP TABLE PERS"), QStringLiteral("DOC_ID")}),
                 std::invalid_argument);
}

TEST_F(CitationsPanelTest, ASecondSaveOfTheSameWindowWritesNothingTwice)
{
    for (const KindCase& k : kKinds) {
        SCOPED_TRACE(k.table);
        const int gone = storeCitation(k, 40, bible, QStringLiteral("л. 3"));
        CitationsPanel panel(k.kind);
        panel.load(40);
        panel.deleteCitation(0, false);
        panel.addCitation({census, QStringLiteral("Ревизская сказка"), QStringLiteral("л. 4"), {}, 1});

        // A save whose transaction rolls back keeps the rows unsaved and the removal listed.
        {
            db::Transaction t(conn());
            panel.save(40, false);
        }
        EXPECT_TRUE(panel.dxSour[0].key.isNull());
        EXPECT_EQ(panel.dxSourDelete, std::vector<int>{gone});

        {
            db::Transaction t(conn());
            panel.save(40, false);
            t.commit();
        }
        ASSERT_FALSE(panel.dxSour[0].key.isNull());
        EXPECT_TRUE(panel.dxSourDelete.empty());
        const int key = panel.dxSour[0].key.toInt();
        EXPECT_EQ(scalar(QStringLiteral("SELECT PAGE FROM %1 WHERE %2 = ?").arg(QLatin1String(k.table), QLatin1String(k.key)), {{{}, key}})
                      .toString(),
                  QStringLiteral("л. 4"));

        // Saved again (the window stayed open): the stored row is updated, not inserted again.
        dialogAnswers({census, QStringLiteral("Ревизская сказка"), QStringLiteral("л. 5"), {}, 2});
        panel.editCitation(0);
        panel.save(40, false);
        const auto r = rel::rows(QStringLiteral("SELECT %1, PAGE FROM %2 WHERE %3 = 40").arg(QLatin1String(k.key), QLatin1String(k.table),
                                                                                         QLatin1String(k.owner)));
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0][0].toInt(), key);
        EXPECT_EQ(r[0][1].toString(), QStringLiteral("л. 5"));
    }
    // A new owner's rows, inserted all, are updated by the next save too.
    CitationsPanel fresh(CitationKind::Doc);
    fresh.addCitation({bible, QStringLiteral("O'Brien family bible"), QStringLiteral("л. 7"), {}, 0});
    fresh.save(41, true);
    fresh.save(41, false);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM DOC_SOUR WHERE DOC_ID = 41")).toInt(), 1);
}
