// The report template setup: its model, saving, the live example, the
// preview's Setup command, and screenshots of the cards in the preview.
#include "common/dates/DateClock.h"
#include "common/strings/Localizer.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "platform/core/Paths.h"
#include "platform/db/Connection.h"
#include "platform/settings/Registry.h"
#include "platform/ui/ModalRunner.h"
#include "platform/web/BrowserView.h"
#include "reports/preview/TfmPreview.h"
#include "reports/setup/TfmReportSetup.h"
#include "support/DataModuleFixture.h"
#include "support/ProjectFixture.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/TestPictures.h"
#include "support/web/WebStandIn.h"
#include "support/Wait.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using namespace kl;
using namespace kl::test;

namespace {

// Drives the real preview window and setup dialog over a project and a master database made in a
// temporary folder. A test fills the project with insert() or familyFixture(), opens the record
// with preview(), puts the dialog on top with setup() and reads the saved list back with
// storedSections().
class ReportSetupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WebStandIn::install();
        // The folder has to be there before TMPDIR names it, since setting the variable does not
        // create it.
        QDir().mkpath(dir.path() + QStringLiteral("/tmp"));
        tmp.emplace(ScopedEnv::Values{{"TMPDIR", QFile::encodeName(dir.path() + QStringLiteral("/tmp"))}});
        // Set before the data module is created, so that settings used from here on are those of
        // the temporary folder.
        Registry::setFileName(dir.path() + QStringLiteral("/registry.ini"));
        dm = std::make_unique<DataModuleFixture>(makeProject(dir.path(), QStringLiteral("en")), makeMaster(dir.path()));
        setDateClock(QDateTime(QDate(2024, 2, 3), QTime(14, 5, 9)));
    }
    void TearDown() override
    {
        setDateClock(std::nullopt);
        Localizer::instance().setNoLanguage();
        // The data module goes while the settings file and TMPDIR still point into the temporary
        // folder; both are given back only after it.
        dm.reset();
        Registry::setFileName({});
        tmp.reset();
    }
    db::Connection& project() { return dmMain->ADOConnection; }
    db::Connection& master() { return dmMain->ADOConnectionM; }
    int insert(const QString& sql, const db::Params& params = {})
    {
        project().exec(sql, params);
        // Belongs to the last insert on the project connection, so nothing may be inserted between
        // the two lines.
        return static_cast<int>(project().lastInsertId());
    }
    // Opens the preview on one record and waits for its report. The code and the id must be set
    // before BuildReport, which takes no arguments and works from the window's own fields; the
    // templates and the section rows are loaded before it as well.
    std::unique_ptr<TfmPreview> preview(const QString& code, int id)
    {
        auto w = std::make_unique<TfmPreview>();
        w->ReportCode = code;
        w->RecordId = id;
        w->LocalizeCaptions();
        w->FillTemplateGallery(w->TemplID);
        w->dxMemDataSec->open();
        w->BuildReport();
        w->resize(1400, 900);
        w->show();
        // Reports are built on a worker: the tests start from the finished page.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w->isBuilding(); }, kl::test::kWaitMs));
        // The wait above uses EXPECT because ASSERT cannot stand in a function that returns a
        // value. After a timeout the test is marked as failed, but the window is still returned.
        return w;
    }
    // Makes the dialog without showing it. The model takes its code, record and template from the
    // preview, and load() comes last because it reads by these keys; it also builds the first
    // example.
    std::unique_ptr<TfmReportSetup> setup(TfmPreview& p)
    {
        auto d = std::make_unique<TfmReportSetup>(p);
        d->model.ReportCode = p.ReportCode;
        d->model.RecordId = p.RecordId;
        d->model.TemplID = p.TemplID;
        // Failures are collected in errors, where a test can count them. The handler holds this
        // fixture, so the dialog must not outlive the test.
        d->reportError = [this](const std::exception& e) { errors << QString::fromUtf8(e.what()); };
        d->LocalizeCaptions();
        d->load();
        return d;
    }
    // Reads the list from the master database and not from a model, so it shows what was really
    // saved, for template 1 only.
    QVariant storedSections(const QString& code)
    {
        return master().scalar(QStringLiteral("SELECT SECTIONS FROM TEMPLR_ITEMS WHERE TEMPLR_ID = 1 AND REPORT_CODE = ?"),
                               {{{}, code}});
    }
    static QString read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    static QString screenshotFolder()
    {
        // Lies beside the binaries and not in the temporary folder, so the pictures are still
        // there after the run.
        const QString folder = binDir() + QStringLiteral("../screenshots");
        QDir().mkpath(folder);
        return folder;
    }
    // A family with portraits, children, a note and a cited document.
    int familyFixture()
    {
        auto portrait = [](QColor hair, QColor coat) {
            QImage photo(300, 400, QImage::Format_RGB32);
            photo.fill(QColor(222, 214, 196));
            QPainter p(&photo);
            p.setRenderHint(QPainter::Antialiasing);
            p.setBrush(hair);
            p.drawEllipse(95, 60, 110, 140);
            p.setBrush(coat);
            p.drawRoundedRect(55, 220, 190, 190, 60, 60);
            // Ends the painting before the image is encoded; without this the painter would stay
            // active on it until the lambda returns.
            p.end();
            return encodedPicture(photo, "jpeg", 85);
        };
        const int birth1 = insert(QStringLiteral("INSERT INTO DATES (TYPE_ID, Y1, DATE_STR) VALUES (1, 1852, '12 Mar 1852')"));
        const int death1 = insert(QStringLiteral("INSERT INTO DATES (TYPE_ID, Y1, DATE_STR) VALUES (1, 1921, '3 Jan 1921')"));
        const int birth2 = insert(QStringLiteral("INSERT INTO DATES (TYPE_ID, Y1, DATE_STR) VALUES (1, 1858, '7 Aug 1858')"));
        // The parameters follow the column order: birth, death, picture. The life time fits the
        // two dates: March 1852 to January 1921 is about 68.8 years.
        const int husband = insert(QStringLiteral("INSERT INTO PERS (SEX, DISPLAY_NAME, IS_LIFE, BIRTH_DATE_ID, DEAD_DATE_ID, "
                                                  "LIFE_TIME, IMAGE_FOTO) VALUES ('M', 'Ivan Petrovich Smirnov', 0, ?, ?, 68.8, ?)"),
                                   {{{}, birth1}, {{}, death1}, {{}, portrait(QColor(90, 70, 55), QColor(40, 50, 70))}});
        // Not living and with a life time, but without a death date or a portrait, so the family
        // card also has to cope with missing values beside the husband's full ones.
        const int wife = insert(QStringLiteral("INSERT INTO PERS (SEX, DISPLAY_NAME, IS_LIFE, BIRTH_DATE_ID, LIFE_TIME) VALUES "
                                               "('F', 'Anna Ivanovna Smirnova', 0, ?, 71)"),
                                {{{}, birth2}});
        const int fam = insert(QStringLiteral("INSERT INTO FAM (PERS1_ID, PERS2_ID, TYPE_ID, IS_RAZVOD, NOTES) VALUES (?, ?, 1, 0, "
                                              "'Married in the Tula cathedral; they kept a house on Posadskaya street.')"),
                               {{{}, husband}, {{}, wife}});
        const char* children[] = {"Petr Ivanovich Smirnov", "Maria Ivanovna Smirnova", "Nikolai Ivanovich Smirnov"};
        // Children are born three years apart: 1880, 1883 and 1886.
        int year = 1880;
        for (const char* name : children) {
            const int d = insert(QStringLiteral("INSERT INTO DATES (TYPE_ID, Y1, DATE_STR) VALUES (1, ?, ?)"),
                                 {{{}, year}, {{}, QString::number(year)}});
            // The sex comes from the patronymic: "Ivanovna" contains "ovna" and gives F,
            // "Ivanovich" does not and gives M.
            const int child = insert(QStringLiteral("INSERT INTO PERS (SEX, DISPLAY_NAME, IS_LIFE, BIRTH_DATE_ID) VALUES (?, ?, 0, ?)"),
                                     {{{}, QString::fromLatin1(name).contains(QStringLiteral("ovna")) ? QStringLiteral("F") : QStringLiteral("M")},
                                      {{}, QString::fromLatin1(name)}, {{}, d}});
            project().exec(QStringLiteral("INSERT INTO CHILD (FAM_ID, PERS_ID, TYPE_ID) VALUES (?, ?, 1)"), {{{}, fam}, {{}, child}});
            year += 3;
        }
        const int sour = insert(QStringLiteral("INSERT INTO SOUR (SOUR_NAME, MEDIA_TYPE, AUTH) VALUES ('Tula parish registers', '0', 'Consistory')"));
        // The page belongs to the link between family and source and not to the source, so one
        // source can be cited with different pages.
        project().exec(QStringLiteral("INSERT INTO FAM_SOUR (FAM_ID, SOUR_ID, PAGE) VALUES (?, ?, 'f. 12, p. 34')"), {{{}, fam}, {{}, sour}});
        return fam;
    }

    // Declared first and therefore destroyed last, after the data module and the environment that
    // use paths inside it.
    TempDir dir;
    std::optional<ScopedEnv> tmp;
    std::unique_ptr<DataModuleFixture> dm;
    QStringList errors;
};

} // namespace

TEST_F(ReportSetupTest, ModelSavesListsAndMovesRows)
{
    const auto text = [](LocRes key) { return GetUIString(key); };
    struct Case {
        const char* code;
        const char* stored;
    };
    // Saving straight after loading, with no edit between, stores the full list for DOC. PERS_BOOK
    // has no sections and stores an empty text.
    for (const Case c : {Case{"DOC", "IMAGE_1;HEAD_1;PERS_1;FAM_1;EVEN_1;SOUR_1"}, Case{"PERS_BOOK", ""}}) {
        ReportSetupModel m;
        m.ReportCode = QString::fromLatin1(c.code);
        m.load(master(), QStringLiteral("EN"), text);
        m.save(master());
        EXPECT_EQ(storedSections(m.ReportCode).toString(), QString::fromLatin1(c.stored)) << c.code;
    }
    ReportSetupModel m;
    m.ReportCode = QStringLiteral("PERS");
    // HEAD appears twice on purpose: rows are told apart by position and flag, so a move has to
    // take the whole row and not look it up by its code.
    m.setSectionText(QStringLiteral("HEAD_1;NOTE_1;HEAD_2"), text);
    // The first row cannot go up and the last cannot go down; both calls return false and leave
    // the list unchanged.
    EXPECT_FALSE(m.moveUp(0));
    EXPECT_FALSE(m.moveDown(2));
    EXPECT_EQ(m.sectionText(), QStringLiteral("HEAD_1;NOTE_1;HEAD_2"));
    EXPECT_TRUE(m.moveUp(2));
    EXPECT_EQ(m.sectionText(), QStringLiteral("HEAD_1;HEAD_2;NOTE_1"));
    // SORT_NO counts from 1 and follows the position after a move: the row now at index 1 has 2,
    // the one at index 2 has 3.
    EXPECT_EQ(m.sections[1].SORT_NO, 2);
    EXPECT_EQ(m.sections[2].SORT_NO, 3);
    m.setSectionText(QStringLiteral("NOTE;HEAD_1"), text);
    EXPECT_EQ(m.sections[0].SECTION_NAME, QStringLiteral("Biography"));
    // A section without a flag is written back with its underscore and nothing behind it, so the
    // text does not return exactly as it was read.
    EXPECT_EQ(m.sectionText(), QStringLiteral("NOTE_;HEAD_1"));

    struct ListCase {
        const char* code;
        const char* section;
        ViewList list;
    };
    // The list depends on the report and the section together: HEAD has its own list for CHURCH
    // but a plain one for TASK and PERS1.
    const ListCase lists[] = {
        {"PERS", "EVEN", ViewList::Events},      {"PLACE", "DOCS", ViewList::Documents}, {"STAT", "ANY", ViewList::TwoForms},
        {"PERS1", "HEAD", ViewList::Plain},      {"FAM", "CHILDS", ViewList::ThreeForms}, {"CHURCH", "HEAD", ViewList::Head},
        {"PERS", "FACT", ViewList::ThreeForms},  {"TASK", "HEAD", ViewList::Plain},       {"DOC", "IMAGE", ViewList::TwoForms},
    };
    for (const ListCase& l : lists)
        EXPECT_EQ(ReportSetupModel::viewList(QString::fromLatin1(l.code), QString::fromLatin1(l.section)), l.list)
            << l.code << " " << l.section;
    // A plain section offers no choice at all, so code that fills a list from choices() must
    // accept an empty result.
    EXPECT_EQ(ReportSetupModel::choices(ViewList::Documents).size(), 4u);
    EXPECT_TRUE(ReportSetupModel::choices(ViewList::Plain).empty());
}

TEST_F(ReportSetupTest, SavingKeepsStylesWholeAndFailsAsOne)
{
    const int fam = familyFixture();
    auto p = preview(QStringLiteral("FAM"), fam);
    auto d = setup(*p);
    ASSERT_FALSE(d->model.styles.empty());
    // Both kinds of quotes are included, so the text must reach the database unaltered by any
    // quoting.
    QString css = QStringLiteral("font-family:'A \"B\"';");
    while (css.size() < 1000)
        css += QStringLiteral("color:#123456;");
    // The start has 20 characters and each added piece 14, so 70 pieces give exactly 1000 and
    // nothing is cut now. The line keeps the length at 1000 if one of the strings is changed.
    css.truncate(1000);
    // The style editor works on the current row, so row 0 has to be selected before its text is
    // set; the checks below read styles[0].
    d->grdStyles->setCurrentCell(0, 0);
    d->edStyle->setPlainText(css);
    ASSERT_TRUE(d->SaveTemplate());
    EXPECT_EQ(master().scalar(QStringLiteral("SELECT ELEM_CSS FROM TEMPLR_STYLE WHERE ELEM_ID = ?"),
                              {{{}, d->model.styles[0].ELEM_ID}}).toString(), css);

    // A failing insert leaves the styles as they were and the dialog open with its edits.
    master().exec(QStringLiteral("DELETE FROM TEMPLR_ITEMS WHERE REPORT_CODE = 'FAM'"));
    // With the FAM row deleted above, saving has to insert it anew, and the trigger aborts just
    // that insert.
    master().exec(QStringLiteral("CREATE TRIGGER FAIL_ITEMS BEFORE INSERT ON TEMPLR_ITEMS BEGIN SELECT RAISE(ABORT, 'no'); END"));
    d->edStyle->setPlainText(QStringLiteral("color:red"));
    // Shown first, because a dialog that was never visible would fail the isVisible() check below
    // whatever accept() did.
    d->show();
    d->accept();
    EXPECT_EQ(errors.size(), 1);
    EXPECT_TRUE(d->isVisible());
    // The model keeps the new text while the table still has the old one: the failed save left
    // nothing behind, and the user can try again without typing anew.
    EXPECT_EQ(d->model.styles[0].ELEM_CSS, QStringLiteral("color:red"));
    EXPECT_EQ(master().scalar(QStringLiteral("SELECT ELEM_CSS FROM TEMPLR_STYLE WHERE ELEM_ID = ?"),
                              {{{}, d->model.styles[0].ELEM_ID}}).toString(), css);
}

TEST_F(ReportSetupTest, ExampleFollowsEditsOnceAndCancelKeepsTheCheckBox)
{
    const int pers = insert(QStringLiteral("INSERT INTO PERS (SEX, DISPLAY_NAME, IS_LIFE) VALUES ('M', 'Ivan', 1)"));
    auto p = preview(QStringLiteral("PERS"), pers);
    p->EventShowDoc = true;
    const QString before = p->ReportFile;
    auto d = setup(*p);
    // This first build comes from load() in setup(), so the edits below are counted from 1.
    EXPECT_EQ(d->exampleBuilds(), 1);
    // The loop does not return to the event loop, so no timer can fire between the edits and all
    // three fall into one waiting period.
    for (const char* s : {"color:red", "color:green", "color:blue"})
        d->edStyle->setPlainText(QString::fromLatin1(s));
    // The example was built again and no further build waits (the dialog's
    // own single-shot timers are idle): three quick edits made one build.
    const QList<QTimer*> timers = d->findChildren<QTimer*>(Qt::FindDirectChildrenOnly);
    // Waiting for the count alone could end too early. Requiring idle timers too means that a
    // further build still pending would have been started and counted by the time of the next
    // check.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return d->exampleBuilds() > 1 && std::none_of(timers.begin(), timers.end(), [](const QTimer* t) { return t->isSingleShot() && t->isActive(); });
    }, kl::test::kWaitMs));
    EXPECT_EQ(d->exampleBuilds(), 2);
    // Asked relative to the dialog, because the dialog itself is not shown in this test and
    // isVisible() would be false for everything in it.
    EXPECT_TRUE(d->cbEventShowDoc->isVisibleTo(d.get()));
    d->cbEventShowDoc->setChecked(false);
    d->reject();
    // The check box acts on the preview at once and is not part of what Cancel drops, unlike the
    // section list checked next.
    EXPECT_FALSE(p->EventShowDoc);
    // Holds for a missing row as well as for a row with NULL; in both cases the cancelled dialog
    // has stored no list.
    EXPECT_FALSE(storedSections(QStringLiteral("PERS")).isValid() && !storedSections(QStringLiteral("PERS")).isNull());
    EXPECT_EQ(p->ReportFile, before);
}

TEST_F(ReportSetupTest, SetupFromThePreviewReordersTheFamilyCard)
{
    const int fam = familyFixture();
    auto p = preview(QStringLiteral("FAM"), fam);
    // The preview's own page is waited for first, so that its loading does not overlap with that
    // of the example page in the dialog.
    ASSERT_TRUE(waitLoaded(p->WebBrowser));
    const QString folder = screenshotFolder();
    ui::ScriptedModals modals;
    // Queued before the Setup command is triggered, because the command runs the dialog to its end
    // before it returns. The function gets that dialog, works it as a user would, and its return
    // value stands for the dialog's result.
    modals.push([&](QDialog& dialog) {
        auto& d = static_cast<TfmReportSetup&>(dialog);
        // The command creates the dialog itself, so setup() is not involved and the error handler
        // has to be set here.
        d.reportError = [this](const std::exception& e) { errors << QString::fromUtf8(e.what()); };
        d.resize(1300, 760);
        d.show();
        // Row 1 is NOTE and row 0 is HEAD. One step up swaps them, which gives the NOTE_1;HEAD_1
        // start of the stored list checked below.
        d.grdSections->setCurrentCell(1, 0); // NOTE
        d.bnUpClick();
        waitLoaded(d.wbExample);
        // A loaded page may not be drawn yet; the picture is taken only after it has been painted.
        EXPECT_TRUE(waitPainted(d.wbExample));
        EXPECT_TRUE(d.grab().save(folder + QStringLiteral("/report-setup.png")));
        d.pcSettings->setCurrentIndex(1);
        // The new tab may not be showing right after the index changes, so the wait goes by its
        // visibility.
        EXPECT_TRUE(QTest::qWaitFor([&] { return d.pcSettings->currentWidget()->isVisible(); }, kl::test::kWaitMs));
        // Layout changes are posted and not carried out at once. Delivering them here gives the
        // picture the final positions.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        EXPECT_TRUE(d.grab().save(folder + QStringLiteral("/report-setup-styles.png")));
        d.accept();
        return d.result();
    });
    p->bnSetup->trigger();
    // Exactly one dialog was opened by the command; a count of 0 would mean that the script above
    // never ran.
    EXPECT_EQ(modals.shown(), 1);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(storedSections(QStringLiteral("FAM")).toString(), QStringLiteral("NOTE_1;HEAD_1;CHILDS_1;DOCS_1;SOUR_1"));
    // The card is built again on the worker: read it once that build ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p->isBuilding(); }, kl::test::kWaitMs));
    const QString text = read(p->ReportFile);
    EXPECT_LT(text.indexOf(QStringLiteral("Note:</h3>")), text.indexOf(QStringLiteral("<table border=\"0\" width=100%>")));
    ASSERT_TRUE(waitLoaded(p->WebBrowser));
    EXPECT_TRUE(waitPainted(p->WebBrowser));
    EXPECT_TRUE(p->grab().save(folder + QStringLiteral("/report-family-card.png")));
}

TEST_F(ReportSetupTest, ScreenshotsOfTheCards)
{
    const int fam = familyFixture();
    // The id is fixed at 501 so that the place name, the event and the church can refer to the
    // place directly in their SQL.
    project().exec(QStringLiteral("INSERT INTO PLACE (PLACE_ID, SHORT_NAME, LONG_NAME, GOOGLE_NAME, LATITUDE, LONGITUDE) VALUES "
                                  "(501, 'Tula', 'Tula', 'Russia, Tula', 54.193, 37.617)"));
    project().exec(QStringLiteral("INSERT INTO PLACE_NAME (PLACE_ID, DATE_START, DATE_END, SHORT_NAME, LONG_NAME) VALUES "
                                  "(501, '1777-01-01', '1796-12-31', 'Tula', 'Tula Viceroyalty')"));
    // familyFixture() returns the family id only, so the husband is read back from its row.
    const int husband = project().scalar(QStringLiteral("SELECT PERS1_ID FROM FAM WHERE FAM_ID = ?"), {{{}, fam}}).toInt();
    const int ev = insert(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID, PLACE_ID, NOTES) VALUES (74, ?, 501, "
                                         "'Counted with his household at the arms works quarter.')"), {{{}, husband}});
    const int church = insert(QStringLiteral("INSERT INTO CHURCH (CHURCH_NAME, CONFESSION, EPARCH, CITY_NAME, WEB, PLACE_ID) VALUES "
                                             "('Cathedral of the Assumption', 'Orthodox', 'Tula diocese', 'Tula', "
                                             "'https://example.org/cathedral', 501)"));
    const int sour = project().scalar(QStringLiteral("SELECT MIN(SOUR_ID) FROM SOUR")).toInt();
    // Each id belongs to the table that its code stands for, so the two must be changed together.
    const std::pair<const char*, int> cards[] = {
        {"FAM", fam}, {"EVEN", ev}, {"PLACE", 501}, {"CHURCH", church}, {"SOUR", sour},
    };
    for (const auto& [code, id] : cards) {
        auto p = preview(QString::fromLatin1(code), id);
        // The code is added to the message because all cards pass through the same lines.
        ASSERT_TRUE(waitLoaded(p->WebBrowser)) << code;
        EXPECT_TRUE(waitPainted(p->WebBrowser)) << code;
        // The code in lower case names the picture, as in card-fam.png, so a code listed twice
        // would overwrite its own file.
        EXPECT_TRUE(p->grab().save(screenshotFolder() + QStringLiteral("/card-%1.png").arg(QString::fromLatin1(code).toLower())));
    }
}

TEST_F(ReportSetupTest, StoredTextRunsNoScriptInTheBrowser)
{
    // The picture source cannot be loaded, so if this name became markup, its error handler would
    // change the title. The family note below tries a second way: it closes the paragraph and adds
    // a script element.
    const QString evil = QStringLiteral("<img src=x onerror=\"document.title='hacked'\">");
    const int pers = insert(QStringLiteral("INSERT INTO PERS (SEX, DISPLAY_NAME, IS_LIFE) VALUES ('M', ?, 1)"), {{{}, evil}});
    const int fam = insert(QStringLiteral("INSERT INTO FAM (PERS1_ID, NOTES) VALUES (?, ?)"),
                           {{{}, pers}, {{}, QStringLiteral("</p><script>document.title='hacked'</script>")}});
    auto p = preview(QStringLiteral("FAM"), fam);
    // Loaded: the page's own script ran and every picture's error handler had
    // its turn before the load ended.
    ASSERT_TRUE(waitLoaded(p->WebBrowser));
    QVariant answer;
    bool done = false;
    // The call returns at once and the result arrives later through the callback, hence the flag
    // and the wait. All three values are fetched in one call, so they describe the same state of
    // the page.
    p->WebBrowser->page()->runJavaScript(
        QStringLiteral("[document.title, typeof document.onmousedown, document.body.innerText.indexOf('onerror') >= 0]"),
        [&](const QVariant& v) {
            answer = v;
            done = true;
        });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, kl::test::kWaitMs));
    const QVariantList values = answer.toList();
    // Ends the test on any other size, as the checks below index the list.
    ASSERT_EQ(values.size(), 3);
    // One check covers both the name and the note, since each would set the same title.
    EXPECT_NE(values[0].toString(), QStringLiteral("hacked"));
    // The drag script of the page runs; the stored text shows as text.
    EXPECT_EQ(values[1].toString(), QStringLiteral("function"));
    // innerText holds only the text of the page and no attributes, so finding "onerror" there
    // means that the name was written out as characters and not turned into an element.
    EXPECT_TRUE(values[2].toBool());
}
