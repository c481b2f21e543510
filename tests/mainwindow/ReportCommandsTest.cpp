// The report and print commands of the real main window reach the report
// preview; the main path of a person card from the persons page.
#include "MainWindowEnv.h"

#include "database/TdmMain.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/backstage/Backstage.h"
#include "mainwindow/pages/PersonsPage.h"
#include "platform/db/Connection.h"
#include "platform/shell/OpenUrl.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/SideBar.h"
#include "platform/web/BrowserView.h"
#include "reports/preview/TfmPreview.h"
#include "support/ProjectFixture.h"
#include "support/TestPictures.h"
#include "support/web/WebStandIn.h"
#include "support/Wait.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>

#include <gtest/gtest.h>

using namespace kl;
using kl::test::MainWindowEnv;

namespace {

// What a command asked the preview for. The ShowPreview hooks in the tests append one of these per
// request, so a test can compare code, record and sex with what the current page shows. The id is
// -1 for a report that belongs to no single record, such as PERS3 and STAT.
struct Call {
    QString code;
    int id;
    QString sex;
};

// The card built for a call through the report-kind table, with the
// preview's context, as text; empty when the code has no card.
QString cardOf(const TfmPreview& preview, const Call& call)
{
    // An unknown code, a kind without a builder and a file that cannot be read all give the same
    // empty string. A caller that expects a card must therefore look into the text.
    const ReportKind* kind = findReportKind(call.code);
    if (!kind || !kind->builder)
        return {};
    ReportRequest request;
    request.code = call.code;
    request.recordId = call.id;
    request.sections = defaultReportSections(call.code);
    ReportSections sections;
    // The builder returns the path of the file it wrote, not the text, so the card is read back
    // from disk as UTF-8.
    QFile f(kind->builder(preview.reportContext(), request, sections));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

bool namesRecord(const QString& card, int id)
{
    // The id must be the whole number in an HTML comment of the form word = id, with the blanks
    // around the sign optional. For id 7 both "<!-- X = 7 -->" and "<!-- X=7 -->" match, while 17
    // and 70 do not.
    return card.contains(QRegularExpression(QStringLiteral("<!-- \\w+ ?= ?%1 -->").arg(id)));
}

// A project with a man, a family, an event, a document and one record of each reference book.
int fillProject(MainWindowEnv& env)
{
    const int project = env.addProject(QStringLiteral("Smith family"), QString(), 2);
    // The rows go in through a separate connection, before the window exists: the tests call this
    // function ahead of env.start(), so the window meets them when it opens the project.
    db::Connection c;
    c.open(env.projectFile(project));
    // There is no WHERE, so every person of the project becomes Anna Smith with sex F. Whichever
    // row the persons page makes current, the tests can expect "F".
    c.exec(QStringLiteral("UPDATE PERS SET SEX = 'F', DISPLAY_NAME = 'Anna Smith'"));
    // MIN(PERS_ID) finds an existing person without a fixed id. She is the second partner here and
    // the first is left NULL, so the family card is also built for a family with one partner.
    c.exec(QStringLiteral("INSERT INTO FAM (PERS1_ID, PERS2_ID, TYPE_ID) VALUES (NULL, (SELECT MIN(PERS_ID) FROM PERS), 1)"));
    c.exec(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID) VALUES (74, (SELECT MIN(PERS_ID) FROM PERS))"));
    c.exec(QStringLiteral("INSERT INTO DOC (ALBUM_ID, DOC_NAME, FILE_NAME, FILE_EXT) VALUES (1, 'Letter', 'l.jpg', 'jpg')"));
    c.exec(QStringLiteral("INSERT INTO SOUR (SOUR_NAME) VALUES ('Book')"));
    c.exec(QStringLiteral("INSERT INTO REPO (REPO_NAME) VALUES ('Archive')"));
    c.exec(QStringLiteral("INSERT INTO DYNASTY (DYNASTY_NAME) VALUES ('Smiths')"));
    c.exec(QStringLiteral("INSERT INTO REWARD (REWARD_NAME) VALUES ('Medal')"));
    c.exec(QStringLiteral("INSERT INTO CEMETERY (CEMETERY_NAME) VALUES ('Old')"));
    c.exec(QStringLiteral("INSERT INTO CHURCH (CHURCH_NAME) VALUES ('St Anne')"));
    c.exec(QStringLiteral("INSERT INTO BATTLE (PARENT_ID, BATTLE_NAME) VALUES (-1, 'Borodino')"));
    return project;
}

} // namespace

TEST(ReportCommands, EveryReportAndPrintCommandReachesThePreview)
{
    // The hooks are shared by the whole process. Clearing them drops whatever an earlier test set
    // and leaves ShowPreview empty, which is the state the first checks need.
    mainHooks().editors = EditorHost{};
    MainWindowEnv env;
    const int project = fillProject(env);
    std::vector<Call> calls;
    TfmMain* w = env.start();
    w->openFromRecent(project);
    QApplication::processEvents();

    // Without the entry every print command is off.
    for (int group : {TfmMain::grpFam, TfmMain::grpEven, TfmMain::grpRefer}) {
        // The family, event and reference groups are each opened once, so their pages have had
        // their chance to update the commands before the disabled state is read.
        w->dxNavBar->setActiveGroup(group);
        QApplication::processEvents();
    }
    for (const char* name : {"bnPrintFam", "bnPrintEvenPers", "bnPrintRefer", "bnPrintPlace", "bnPrintDoc"})
        EXPECT_FALSE(w->action(QString::fromLatin1(name))->isEnabled()) << name;

    // From here on a request is only recorded and no dialog opens. The lambda holds a reference to
    // the local vector, so the hook has to be cleared before the test returns.
    mainHooks().editors.ShowPreview = [&calls](const QString& code, int id, const QString& sex) {
        calls.push_back({code, id, sex});
    };
    auto last = [&calls] { return calls.empty() ? Call{} : calls.back(); };
    // This preview is not shown; it only lends its report context to cardOf, which builds the
    // cards that the recording hook leaves unbuilt.
    const TfmPreview probe;

    // The person reports.
    w->dxNavBar->setActiveGroup(TfmMain::grpPers);
    QApplication::processEvents();
    const int anna = w->currentRecordId(TfmMain::pgPers);
    // The checks below compare with this id, and -1 has a meaning of its own in them, so the test
    // stops if no person is current.
    ASSERT_GT(anna, 0);
    // The number is the tail of the action's object name: 6 is "bnReportsPersonItem6" and must ask
    // for PERS_CHRONO. The tags skip 5, so they are written out instead of being counted.
    const std::pair<int, const char*> persons[] = {{1, "PERS"},        {2, "PERS1"},     {3, "PERS2"},
                                                   {4, "PERS3"},       {6, "PERS_CHRONO"}, {7, "PERS_ANKETA"},
                                                   {8, "PERS_BOOK"},   {9, "PERS_BIRTHDAY"}};
    for (const auto& [tag, code] : persons) {
        calls.clear();
        QAction* item = w->findChild<QAction*>(QStringLiteral("bnReportsPersonItem%1").arg(tag));
        ASSERT_NE(item, nullptr) << tag;
        // Triggering a disabled action does nothing, so a command that is off shows up below as
        // zero calls, and one connected twice as two.
        item->trigger();
        QApplication::processEvents();
        ASSERT_EQ(calls.size(), 1u) << code;
        EXPECT_EQ(last().code, QString::fromLatin1(code));
        // Only tag 4 is asked for without a person. Tag 1 passes the person but no sex, and the
        // others pass both: tag 2 gives PERS1, Anna's id and "F", tag 1 gives PERS, her id and "",
        // tag 4 gives PERS3, -1 and "".
        EXPECT_EQ(last().id, tag == 4 ? -1 : anna) << code;
        EXPECT_EQ(last().sex, tag == 1 || tag == 4 ? QString() : QStringLiteral("F")) << code;
    }

    // The record pages print their current record.
    const std::pair<int, const char*> pages[] = {{TfmMain::grpFam, "bnPrintFam"}, {TfmMain::grpEven, "bnPrintEvenPers"}};
    // Runs parallel to the array above: the same index joins the group and its action with the
    // page and its report code, so the two must keep the same order.
    const std::pair<int, const char*> codes[] = {{TfmMain::pgFam, "FAM"}, {TfmMain::pgEven, "EVEN"}};
    for (int i = 0; i < 2; ++i) {
        w->dxNavBar->setActiveGroup(pages[i].first);
        QApplication::processEvents();
        calls.clear();
        QAction* print = w->action(QString::fromLatin1(pages[i].second));
        // The hook was set after the window had started, so the command has to pick it up by the
        // time its group is opened again.
        ASSERT_TRUE(print->isEnabled()) << pages[i].second;
        print->trigger();
        QApplication::processEvents();
        ASSERT_EQ(calls.size(), 1u) << pages[i].second;
        EXPECT_EQ(last().code, QString::fromLatin1(codes[i].second));
        EXPECT_EQ(last().id, w->currentRecordId(codes[i].first));
        EXPECT_GT(last().id, 0);
        // The hook only noted the request. Building the card from that code and id shows that the
        // pair really leads to the record that was current.
        EXPECT_TRUE(namesRecord(cardOf(probe, last()), last().id)) << pages[i].second;
    }

    // Each sheet of the reference books.
    const char* const referCodes[] = {"SOUR", "REPO", "EVENT_TYPE", "PLACE", "DYNA", "REWARD", "CEMETERY", "CHURCH", "BATTLE"};
    w->dxNavBar->setActiveGroup(TfmMain::grpRefer);
    for (int kind = 0; kind < 9; ++kind) {
        w->SwitchMainPage(TfmMain::pgRefer);
        // The sheet's handler is called directly and the bar's selection is then set to the same
        // number, so page and bar agree before the print command runs.
        w->dxNavBarItemSOURClick(kind);
        w->dxNavBar->selectItem(TfmMain::grpRefer, kind);
        QApplication::processEvents();
        const int id = w->currentRecordId(TfmMain::pgRefer, kind);
        if (id <= 0)
            continue; // a sheet without records prints nothing
        calls.clear();
        // Places have a print command of their own. The other eight sheets share one action, so
        // its report code has to follow from the sheet that is current.
        w->action(QString::fromLatin1(kind == 3 ? "bnPrintPlace" : "bnPrintRefer"))->trigger();
        QApplication::processEvents();
        ASSERT_EQ(calls.size(), 1u) << referCodes[kind];
        EXPECT_EQ(last().code, QString::fromLatin1(referCodes[kind]));
        EXPECT_EQ(last().id, id);
        // Every sheet but the battles has its card; the battles keep the empty page.
        const QString card = cardOf(probe, last());
        if (kind == 8)
            EXPECT_TRUE(card.isEmpty());
        else
            EXPECT_TRUE(namesRecord(card, id)) << referCodes[kind];
    }

    // The statistics page.
    calls.clear();
    auto* stat = w->findChild<QPushButton*>(QStringLiteral("bnPrintStat"));
    ASSERT_NE(stat, nullptr);
    // A click on a disabled button is ignored, and this test does not open the backstage first, so
    // the button is switched on by hand.
    stat->setEnabled(true);
    stat->click();
    // No events are processed after the click, so the request must be made within the click
    // itself.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(last().code, QStringLiteral("STAT"));
    EXPECT_EQ(last().id, -1);
    // The hook refers to the local vector, so it is taken out while that vector still exists.
    mainHooks().editors = EditorHost{};
    env.close();
}

TEST(ReportCommands, PersonCardFromThePersonsPage)
{
    test::WebStandIn::install();
    mainHooks().editors = EditorHost{};
    MainWindowEnv env;
    const int project = fillProject(env);
    QList<QUrl> opened;
    // Takes the place of the desktop's opener: the address is noted and reported as handled, so
    // the exported PDF does not start a viewer on the machine that runs the test.
    shell::setUrlOpener([&opened](const QUrl& url) {
        opened << url;
        return true;
    });
    mainHooks().editors.ShowPreview = [](const QString& code, int id, const QString& sex) { ShowPreview(code, id, sex); };
    TfmMain* w = env.start();
    w->openFromRecent(project);
    w->dxNavBar->setActiveGroup(TfmMain::grpPers);
    QApplication::processEvents();
    const int anna = w->currentRecordId(TfmMain::pgPers);
    {
        // The portrait is drawn here, so the test needs no picture file of its own.
        QImage photo(300, 400, QImage::Format_RGB32);
        photo.fill(QColor(200, 180, 150));
        QPainter p(&photo);
        p.setBrush(QColor(120, 90, 70));
        p.drawEllipse(90, 60, 120, 150);
        p.drawRect(60, 230, 180, 170);
        // The painter has to let go of the image before it is encoded below.
        p.end();
        // This time the window's own connection is used, as the project is already open. The three
        // values bind to the question marks in order: picture, notes, person.
        db::Connection& c = dmMain->ADOConnection;
        c.exec(QStringLiteral("UPDATE PERS SET IMAGE_FOTO = ?, NOTES = ? WHERE PERS_ID = ?"),
               {{{}, test::encodedPicture(photo, "jpeg", 85)},
                {{}, QStringLiteral("Born in Tula, she taught at the village school for forty years.")},
                {{}, anna}});
    }

    ui::ScriptedModals modals;
    bool checked = false;
    // The script is queued before the command is triggered, because it has to drive the dialog
    // while that is open. It takes the locals by reference, which holds because the test waits for
    // it before leaving. The cast to a reference throws if some other dialog comes up.
    modals.push([&](QDialog& d) {
        auto& p = dynamic_cast<TfmPreview&>(d);
        // The window state is cleared first, since a maximised window would not keep the size that
        // the picture needs.
        p.setWindowState(Qt::WindowNoState);
        p.resize(1600, 1000);
        p.show();
        EXPECT_TRUE(test::waitLoaded(p.WebBrowser));
        EXPECT_TRUE(p.ReportFile.contains(QStringLiteral("PERS")));
        // A click in the gallery builds again.
        const QString first = p.ReportFile;
        // The new report may get the same path as the first. With the old file gone, the existence
        // check below can only pass through a new build.
        QFile::remove(first);
        // The spy is connected before the click so that the signal cannot be missed. Its wait
        // counts only signals that arrive after the wait begins, so it relies on the build ending
        // later and not inside the click.
        QSignalSpy built(&p, &TfmPreview::reportBuilt);
        // Passing the template already in use shows that choosing it again still builds.
        p.giTemplGroup2Item2Click(p.TemplID);
        // The build runs on a worker; the page shows its file when it ends.
        EXPECT_TRUE(built.wait(kl::test::kWaitMs));
        EXPECT_TRUE(QFile::exists(p.ReportFile));
        EXPECT_TRUE(test::waitLoaded(p.WebBrowser));
        // A loaded page may not be drawn yet, and the picture below takes the pixels as they are.
        EXPECT_TRUE(test::waitPainted(p.WebBrowser));
        const QString folder = test::binDir() + QStringLiteral("../screenshots");
        QDir().mkpath(folder);
        p.grab().save(folder + QStringLiteral("/report-preview.png"));
        // The PDF export opens its file.
        QSignalSpy done(&p, &TfmPreview::pdfExported);
        p.ExportPdf(true);
        EXPECT_TRUE(done.wait(kl::test::kConversionWaitMs));
        // Set only near the end of the script, so the check after the wait fails if the dialog
        // never came up.
        checked = true;
        p.close();
        return int(QDialog::Rejected);
    });
    w->findChild<QAction*>(QStringLiteral("bnReportsPersonItem1"))->trigger();
    test::waitFor([&] { return modals.shown() == 1; });
    EXPECT_TRUE(checked);
    // Stops here when nothing was opened, because last() must not be called on an empty list.
    ASSERT_FALSE(opened.isEmpty());
    EXPECT_TRUE(opened.last().toLocalFile().endsWith(QStringLiteral(".pdf")));
    // The opener refers to the local list, so it is removed before the list goes out of scope.
    shell::setUrlOpener(nullptr);
    mainHooks().editors = EditorHost{};
    env.close();
}

TEST(ReportCommands, AncestorsAndStatisticsFromTheMainWindow)
{
    test::WebStandIn::install();
    mainHooks().editors = EditorHost{};
    MainWindowEnv env;
    const int project = fillProject(env);
    {
        // Anna's parents, so that the ancestors report has a second generation.
        db::Connection c;
        // The connection lives only in this block, so it is gone before the window opens the
        // project.
        c.open(env.projectFile(project));
        c.exec(QStringLiteral("INSERT INTO PERS (SEX, DISPLAY_NAME, IS_LIFE) VALUES ('M', 'John Smith', 0)"));
        // The argument is read before the statement runs, so it is John's PERS_ID here, and in the
        // next statement the FAM_ID of this family. An insert put between them would link the
        // wrong rows.
        c.exec(QStringLiteral("INSERT INTO FAM (PERS1_ID, PERS2_ID, TYPE_ID) VALUES (?, NULL, 1)"), {{{}, c.lastInsertId()}});
        // The lowest PERS_ID is still Anna's, because John was added after her.
        c.exec(QStringLiteral("INSERT INTO CHILD (FAM_ID, PERS_ID, TYPE_ID) VALUES (?, (SELECT MIN(PERS_ID) FROM PERS), 1)"),
               {{{}, c.lastInsertId()}});
    }
    std::vector<Call> calls;
    // Notes the request before passing it on, so it is recorded even while the real preview is
    // still open.
    mainHooks().editors.ShowPreview = [&calls](const QString& code, int id, const QString& sex) {
        calls.push_back({code, id, sex});
        ShowPreview(code, id, sex);
    };
    TfmMain* w = env.start();
    w->openFromRecent(project);
    w->dxNavBar->setActiveGroup(TfmMain::grpPers);
    QApplication::processEvents();
    const int anna = w->currentRecordId(TfmMain::pgPers);

    ui::ScriptedModals modals;
    bool checked = false;
    modals.push([&](QDialog& d) {
        auto& p = dynamic_cast<TfmPreview&>(d);
        p.setWindowState(Qt::WindowNoState);
        p.resize(1600, 1000);
        p.show();
        // Built on the worker, then shown.
        EXPECT_TRUE(test::waitLoaded(p.WebBrowser));
        EXPECT_FALSE(p.isBuilding());
        EXPECT_TRUE(p.ReportFile.contains(QStringLiteral("PERS1")));
        // The browser view may come from an earlier preview, loaded with its
        // page: wait for the report's own links before following one.
        EXPECT_TRUE(test::waitFor([&] {
            return test::evalScript(p.WebBrowser, QStringLiteral("document.querySelectorAll('a[href^=\"#\"]').length")).toInt() > 0;
        }));
        // Kept from before the click for the comparison below: following the link may add a
        // fragment, as from page.html to page.html#p, but must not load another page. The script
        // makes the body 5000 pixels high to give it room to scroll, and ends in 0 so that it
        // returns a plain number.
        const QUrl page = p.WebBrowser->url();
        // A link to a person's heading scrolls within the page.
        test::evalScript(p.WebBrowser, QStringLiteral("document.body.style.height = '5000px';"
                                                      "document.querySelectorAll('a[href^=\"#\"]')[0].click(); 0"));
        // The hash stays empty until the jump has happened, so it is polled and not read once.
        EXPECT_TRUE(test::waitFor([&] { return !test::evalScript(p.WebBrowser, QStringLiteral("location.hash")).toString().isEmpty(); }));
        EXPECT_EQ(p.WebBrowser->url().adjusted(QUrl::RemoveFragment), page);
        checked = true;
        p.close();
        return int(QDialog::Rejected);
    });
    w->findChild<QAction*>(QStringLiteral("bnReportsPersonItem2"))->trigger();
    test::waitFor([&] { return modals.shown() == 1; });
    EXPECT_TRUE(checked);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().code, QStringLiteral("PERS1"));
    EXPECT_EQ(calls.back().id, anna);
    EXPECT_EQ(calls.back().sex, QStringLiteral("F"));

    // The statistics page prints its figures.
    bool stat = false;
    // The second script is queued only after the first has run. The runner counts both dialogs,
    // which is why the wait below expects 2.
    modals.push([&](QDialog& d) {
        auto& p = dynamic_cast<TfmPreview&>(d);
        p.show();
        EXPECT_TRUE(test::waitLoaded(p.WebBrowser));
        // Only the file name is compared, so the folders in the path cannot affect the result.
        EXPECT_TRUE(QFileInfo(p.ReportFile).fileName().startsWith(QStringLiteral("STAT")));
        // The view may still hold the page of the preview before, so the report's own text is
        // awaited. The words are English and depend on the interface language.
        EXPECT_TRUE(test::waitFor([&] {
            return test::evalScript(p.WebBrowser, QStringLiteral("document.body.textContent.indexOf('Statistics project') >= 0"))
                .toBool();
        }));
        stat = true;
        p.close();
        return int(QDialog::Rejected);
    });
    // Here the backstage page itself has to enable the button. If it stayed off, the click would
    // do nothing and the wait would run out.
    w->showBackstage();
    QApplication::processEvents();
    auto* print = w->findChild<QPushButton*>(QStringLiteral("bnPrintStat"));
    ASSERT_NE(print, nullptr);
    print->click();
    test::waitFor([&] { return modals.shown() == 2; });
    EXPECT_TRUE(stat);
    EXPECT_EQ(calls.back().code, QStringLiteral("STAT"));
    EXPECT_EQ(calls.back().id, -1);
    mainHooks().editors = EditorHost{};
    env.close();
}
