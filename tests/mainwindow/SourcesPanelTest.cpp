// The reference page's sources panel in the real main window, on a host frame of its own.
#include "MainWindowEnv.h"

#include "database/TdmMain.h"
#include "database/panels/SourPanel.h"
#include "mainwindow/TfmMain.h"
#include "mainwindow/pages/SourcesPanel.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace kl;
using kl::test::MainWindowEnv;

namespace {

// Runs the sources panel inside a started main window with an open project, but on a frame the
// fixture builds itself. Tests insert rows through the project's connection, call showSource()
// with a source id, and then read the panel's widgets and the shared queries in dmMain. SetUp()
// has to open the project and show the frame before a test can use either. The last test checks
// the media type mapping alone, without a window.
class SourcesPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const int id = env.addProject(QStringLiteral("Whitaker family"));
        w = env.start();
        w->openFromRecent(id);
        host = std::make_unique<QFrame>();
        host->setObjectName(QStringLiteral("lcSour"));
        auto* notes = new QPlainTextEdit(host.get());
        // The tests find the notes field by this name, and it is in place before the panel is
        // built on the frame.
        notes->setObjectName(QStringLiteral("edSourNotes"));
        (new QVBoxLayout(host.get()))->addWidget(notes);
        panel = new SourcesPanel(*w, host.get());
        host->resize(1100, 320);
        // Qt reports a child as visible only while its ancestors are shown, so the isVisible()
        // checks need a shown host.
        host->show();
    }
    // Removes the frame and what it holds while env, which started the main window, still exists.
    void TearDown() override { host.reset(); }
    db::Connection& c() const { return dmMain->ADOConnection; }
    // Adds a source and returns its new id. The media type is a QVariant so that a test can also
    // store null; the link carries markup for the escaping check.
    int source(const QVariant& mediaType, const QString& name = QStringLiteral("Метрическая книга"))
    {
        c().exec(QStringLiteral("INSERT INTO SOUR (SOUR_NAME, MEDIA_TYPE, ABBR, AUTH, LINK, NOTES) VALUES (?, ?, 'МК', 'Иванов', "
                                "'www.example.org/<b>book</b>', 'Заметка')"),
                 {{{}, name}, {{}, mediaType}});
        // Must be read before another insert on this connection replaces it.
        return static_cast<int>(c().lastInsertId());
    }

    // Declared first and so destroyed last, after the members that depend on it.
    MainWindowEnv env;
    TfmMain* w = nullptr;
    std::unique_ptr<QFrame> host;
    SourcesPanel* panel = nullptr;
};

} // namespace

TEST_F(SourcesPanelTest, TheTypeChoosesTheParts)
{
    // Type 0 shows the book part and the link, 1 the link alone and 2 the author. A type of 3, an
    // unknown one such as 7 and a null show none of the three.
    struct {
        QVariant mediaType;
        bool book, link, author;
    } cases[] = {
        {QStringLiteral("0"), true, true, false},  {QStringLiteral("1"), false, true, false},
        {QStringLiteral("2"), false, false, true}, {QStringLiteral("3"), false, false, false},
        {QStringLiteral("7"), false, false, false}, {QVariant(), false, false, false},
    };
    // The loop variable hides the fixture's c() inside this body; source() still reaches the
    // connection through the member.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mediaType.toString().toStdString());
        panel->showSource(source(c.mediaType));
        EXPECT_EQ(panel->lcSourGroup1->isVisible(), c.book);
        EXPECT_EQ(panel->lcSourItem14->isVisible(), c.link);
        EXPECT_EQ(panel->lcSourItem15->isVisible(), c.author);
        // The abbreviation and the notes do not depend on the type, so they are expected in every
        // case, null included.
        EXPECT_EQ(panel->lbAbbr->text(), QStringLiteral("МК"));
        EXPECT_EQ(host->findChild<QPlainTextEdit*>(QStringLiteral("edSourNotes"))->toPlainText(), QStringLiteral("Заметка"));
    }
    // The link from data is escaped inside its anchor.
    EXPECT_TRUE(panel->edLink->text().contains(QStringLiteral("&lt;b&gt;book&lt;/b&gt;")));
    // As plain text, markup in an abbreviation is shown as typed and not interpreted.
    EXPECT_EQ(panel->lbAbbr->textFormat(), Qt::PlainText);
}

TEST_F(SourcesPanelTest, CitingRecordsAreListedAndReopenedEveryTime)
{
    const int s = source(QStringLiteral("0"));
    c().exec(QStringLiteral("INSERT INTO PERS (SEX, DISPLAY_NAME) VALUES ('M', 'Иван Петров')"));
    const int pers = static_cast<int>(c().lastInsertId());
    // One person cites the source on two pages. Both citations must be listed, so the grid has 2
    // rows and not one per person.
    c().exec(QStringLiteral("INSERT INTO PERS_SOUR (PERS_ID, SOUR_ID, PAGE, QUAY) VALUES (?, ?, 'л. 5', 3), (?, ?, 'л. 6', 2)"),
             {{{}, pers}, {{}, s}, {{}, pers}, {{}, s}});
    c().exec(QStringLiteral("INSERT INTO PLACE_SOUR (PLACE_ID, SOUR_ID, PAGE, QUAY) VALUES (1, ?, 'www.example.org', 1)"), {{{}, s}});
    // This citation belongs to the next id, s + 1, so the document grid must stay empty for s.
    c().exec(QStringLiteral("INSERT INTO DOC_SOUR (DOC_ID, SOUR_ID, PAGE, QUAY) VALUES (1, ?, '', 1)"), {{{}, s + 1}});

    int reloads = 0;
    QObject::connect(dmMain->qrySourPers, &db::Dataset::rowsReset, [&reloads] { ++reloads; });
    panel->showSource(s);
    // The number of resets per call is measured, not assumed. If the first call caused 2, the
    // second call for the same id must bring the total to 4, which shows that the queries are
    // reopened even when the source has not changed.
    const int once = reloads;
    EXPECT_GT(once, 0);
    EXPECT_EQ(panel->grdSourPers->model()->rowCount(), 2);
    EXPECT_EQ(panel->grdSourPlace->model()->rowCount(), 1);
    EXPECT_EQ(panel->grdSourDoc->model()->rowCount(), 0);
    EXPECT_EQ(panel->grdSourPers->model()->index(0, 0).data().toString(), QStringLiteral("Иван Петров"));
    EXPECT_EQ(panel->grdSourPers->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Reliability"));
    panel->showSource(s);
    EXPECT_EQ(reloads, 2 * once);
    EXPECT_EQ(dmMain->qrySourPers->param(QStringLiteral("SOUR_ID")).toInt(), s);

    // An id of -1 means no source: the citation query is closed and the book part hidden.
    panel->showSource(-1);
    EXPECT_FALSE(dmMain->qrySourPers->active());
    EXPECT_FALSE(panel->lcSourGroup1->isVisible());
}

TEST(SourTypeItems, TextCodesOnly)
{
    EXPECT_EQ(sourTypeItem(QStringLiteral("0")), 0);
    EXPECT_EQ(sourTypeItem(QStringLiteral("2")), 2);
    // The code is compared as text, not as a number: "00" and " 1" would convert to 0 and 1, yet
    // they get item 3, like every other text here.
    for (const char* other : {"00", " 1", "3", "7", "", "Document"})
        EXPECT_EQ(sourTypeItem(QString::fromLatin1(other)), 3) << other;
}
