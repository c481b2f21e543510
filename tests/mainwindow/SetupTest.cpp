// The settings dialog: checks, the save in one transaction per database, and
// what it applies to the running program afterwards.
#include "MainWindowEnv.h"

#include "common/MainState.h"
#include "common/report/TfmTrace.h"
#include "database/TdmMain.h"
#include "database/setup/PersonColumns.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/PersonsModel.h"
#include "mainwindow/setup/TfmFactList.h"
#include "mainwindow/setup/TfmSetup.h"
#include "mainwindow/setup/TfmTemplName.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Statement.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/TaskDialog.h"
#include "platform/ui/TabStyle.h"
#include "support/InterfaceLanguages.h"
#include "support/Screenshot.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QFontComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>
#include <QTreeWidget>

#include <QApplication>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

using namespace kl;
using kl::test::MainWindowEnv;

namespace {

// Flattens whole tables into one text, so that two states of a database compare with a single
// string equality. Sorting by the first column keeps the text independent of the order in which
// rows are stored. A table with the one row (1, 'a') gives "1|a|", a line break and "--". NULL and
// an empty text look the same in it.
QString dump(db::Connection& c, const QStringList& tables)
{
    QString out;
    for (const QString& t : tables) {
        db::Statement q(c, QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(t));
        while (q.step()) {
            for (int i = 0; i < q.columnCount(); ++i)
                out += q.value(i).toString() + QLatin1Char('|');
            out += QLatin1Char('\n');
        }
        out += QStringLiteral("--\n");
    }
    return out;
}

// The tables compared before and after a save. As dump() selects every column, a column added to
// PERS or dropped from it changes the text as well, even if no value in the other columns does.
const QStringList kProjectTables = {QStringLiteral("CONFIG"),     QStringLiteral("FACT_TYPE_CAT"),
                                    QStringLiteral("FACT_TYPE"),  QStringLiteral("FACT_TYPE_LIST"),
                                    QStringLiteral("TEMPL"),      QStringLiteral("TEMPL_ITEM"),
                                    QStringLiteral("DOC_KIND"),   QStringLiteral("FILE_EXT"),
                                    QStringLiteral("PLACE_TYPE"), QStringLiteral("TABS"),
                                    QStringLiteral("TAB_EVEN_TYPE"), QStringLiteral("PERS"),
                                    QStringLiteral("DATES")};

// A main window on a project of ten persons (five men, five women) with the three templates.
class Setup : public ::testing::Test {
protected:
    // The project is created before the program starts and is then opened by its id. After that
    // the settings the dialog reads are put into a known valid state: an existing folder, one
    // reminder and one template for each sex mark. The check tests depend on this, since each
    // spoils one value and expects that value's message alone.
    void SetUp() override
    {
        projectId = env.addProject(QStringLiteral("Smith family"), {}, 10);
        w = env.start();
        w->openFromRecent(projectId);
        ASSERT_EQ(w->fProjectID, projectId);
        folder = env.homeDir() + QStringLiteral("projects");
        // The folder has to exist on disk, because confirming a changed dialog refuses a project
        // folder that is not there.
        QDir().mkpath(folder);
        master().exec(QStringLiteral("DELETE FROM CONFIG WHERE PARAM_NAME = 'PROJ_PATH'"));
        master().exec(QStringLiteral("INSERT INTO CONFIG (PARAM_NAME, PARAM_VALUE) VALUES ('PROJ_PATH', ?)"),
                      {{{}, folder}});
        // The items go before the templates they refer to through TEMPL_ID, so at no point does an
        // item point to a template that has been removed.
        project().exec(QStringLiteral("DELETE FROM TEMPL_ITEM"));
        project().exec(QStringLiteral("DELETE FROM TEMPL"));
        project().exec(QStringLiteral("DELETE FROM CONFIG WHERE PARAM_NAME = 'NOTIFICATION'"));
        project().exec(QStringLiteral("INSERT INTO CONFIG (PARAM_NAME, PARAM_VALUE) VALUES ('NOTIFICATION', '67_1')"));
        // The three numbers are the marks for men, women and persons without a specified sex. Each
        // mark is set on exactly one template, which is what the dialog's check on names demands.
        // Rows 0, 1 and 2 of dxTempl are used in this order by the tests below.
        addTemplate(QStringLiteral("Surname Given"), 1, 0, 0, {"SURN", "GIVN"});
        addTemplate(QStringLiteral("Given Surname"), 0, 1, 0, {"GIVN", "SURN"});
        addTemplate(QStringLiteral("Given"), 0, 0, 1, {"GIVN"});
    }
    void TearDown() override { env.close(); }

    db::Connection& project() { return dmMain->ADOConnection; }
    db::Connection& master() { return dmMain->ADOConnectionM; }

    // Adds a template and its items in the order given. With {"SURN", "GIVN"} the items get
    // SORT_ID 1 and 2, and that order decides how the parts of a name follow each other.
    void addTemplate(const QString& name, int m, int f, int n, std::initializer_list<const char*> items)
    {
        project().exec(QStringLiteral("INSERT INTO TEMPL (TEMPL_NAME, SEX_M, SEX_F, SEX_N, ACTION_FN) VALUES (?, ?, ?, ?, 0)"),
                       {{{}, name}, {{}, m}, {{}, f}, {{}, n}});
        // The id is read before the loop, because each item inserted there replaces the
        // connection's last insert id.
        const qint64 id = project().lastInsertId();
        int sort = 1;
        for (const char* code : items)
            project().exec(QStringLiteral("INSERT INTO TEMPL_ITEM (TEMPL_ID, ITEM_NAME, PRFX, SPFX, EMPTY_VALUE, SORT_ID) "
                                          "VALUES (?, ?, '', '', '', ?)"),
                           {{{}, id}, {{}, QString::fromLatin1(code)}, {{}, sort++}});
    }

    // Returns an empty string for a missing row as well as for an empty value, so a comparison
    // with QString() does not tell the two apart.
    QString config(const char* name)
    {
        return project().scalar(QStringLiteral("SELECT PARAM_VALUE FROM CONFIG WHERE PARAM_NAME = ?"),
                                {{{}, QString::fromLatin1(name)}}).toString();
    }
    QString masterFolder()
    {
        return master().scalar(QStringLiteral("SELECT PARAM_VALUE FROM CONFIG WHERE PARAM_NAME = 'PROJ_PATH'")).toString();
    }
    QStringList persColumns() { return project().columns(QStringLiteral("PERS")); }

    // Builds and loads the dialog without showing it, so that tests can call its methods and edit
    // its lists directly. The caller owns the result. Loading may itself write to the project:
    // with no reminders stored, it saves the default one. Changes made in the dialog reach the
    // databases only through confirm().
    std::unique_ptr<TfmSetup> open(int page = 0)
    {
        auto d = std::make_unique<TfmSetup>(w);
        d->load(page);
        return d;
    }

    // The last message box's text.
    QString lastMessage() const { return env.dialogs.asked().empty() ? QString() : env.dialogs.asked().back().text; }

    // Dialogs opened in a test body are local to it and are destroyed before TearDown closes this
    // environment, so they do not outlive the main window they were given.
    MainWindowEnv env;
    // Returned by env.start() and not deleted here; it must not be used after env.close().
    TfmMain* w = nullptr;
    int projectId = 0;
    QString folder;
};

// --- opening and confirming --------------------------------------------------------

TEST_F(Setup, UnchangedOkRunsNoCheckAndWritesNothing)
{
    // A folder that does not exist would fail the first check, were one run.
    master().exec(QStringLiteral("UPDATE CONFIG SET PARAM_VALUE = '/no/such/folder' WHERE PARAM_NAME = 'PROJ_PATH'"));
    const QString before = dump(project(), kProjectTables);
    const QString masterBefore = dump(master(), {QStringLiteral("CONFIG")});
    auto d = open(0);
    // Visiting each page matters because some content, such as the file types of page 3, is loaded
    // only when the page is first shown. That late loading must not count as a change by the user.
    for (int page = 0; page < 9; ++page)
        d->showPage(page);
    EXPECT_TRUE(d->confirm());
    EXPECT_TRUE(env.dialogs.asked().empty());
    // The dialog is closed before the comparisons, so they cover what confirm() and the closing
    // write together.
    d->done(QDialog::Accepted);
    EXPECT_EQ(dump(project(), kProjectTables), before);
    EXPECT_EQ(dump(master(), {QStringLiteral("CONFIG")}), masterBefore);
    // Only the dialog's placement reaches the settings file.
    EXPECT_TRUE(env.reg(QStringLiteral("SOFTWARE\\KL\\fmSetup"), QStringLiteral("Width")).isValid());
    EXPECT_FALSE(env.reg(QStringLiteral("SOFTWARE\\KL\\fmSetup"), QStringLiteral("ProxyPass")).isValid());
    EXPECT_FALSE(env.reg(QStringLiteral("SOFTWARE\\KL\\fmSetup"), QStringLiteral("ScaleImage")).isValid());
}

TEST_F(Setup, ShowSetupOpensTheAskedPageAndAnyOtherValueOpensGeneral)
{
    // Pages run from 0 to 8. The pairs take a page from the middle, the last one, and the nearest
    // value outside on either side: 9 and -1 both give page 0.
    for (auto [asked, shown] : {std::pair{3, 3}, {8, 8}, {9, 0}, {-1, 0}}) {
        ui::ScriptedModals modals;
        // None of the expected pages is -2, so if the dialog did not appear, the comparison below
        // would fail instead of passing by chance.
        int page = -2;
        modals.push([&page](QDialog& d) {
            page = static_cast<TfmSetup&>(d).currentPage();
            return int(QDialog::Rejected);
        });
        EXPECT_FALSE(ShowSetup(asked));
        EXPECT_EQ(page, shown) << asked;
    }
}

TEST_F(Setup, F12OpensTheDialogWithAndWithoutAProject)
{
    QAction* setup = w->action(QStringLiteral("bnSetup"));
    ASSERT_TRUE(setup->isEnabled());
    // The pass with a project has to come first, because closing it is not undone within the loop.
    for (bool withProject : {true, false}) {
        if (!withProject)
            w->CloseProject();
        EXPECT_TRUE(setup->isEnabled());
        ui::ScriptedModals modals;
        // Starts as true, which in the first pass equals the expected value. Only the count of
        // shown dialogs proves there that the script really ran and set it.
        bool projectPart = true;
        modals.push([&projectPart](QDialog& d) {
            projectPart = static_cast<TfmSetup&>(d).tlFactType->isEnabled() && static_cast<TfmSetup&>(d).hasProject();
            return int(QDialog::Rejected);
        });
        setup->trigger();
        EXPECT_EQ(modals.shown(), 1);
        EXPECT_EQ(projectPart, withProject);
    }
}

// --- the checks -----------------------------------------------------------------

struct CheckCase {
    const char* name;
    // Breaks one value in a dialog that is otherwise valid. When it edits the lists directly no
    // widget reports the edit, so it must also set the matching fChanged flag; an unchanged dialog
    // is confirmed without running the checks. Cases that work through a widget or a dialog method
    // can leave the flag to the dialog.
    std::function<void(TfmSetup&, Setup&)> spoil;
    QString message;
    // The page that has to be in front after the refusal. The dialog is opened on page 0, so any
    // other number shows that confirm() switched to the page holding the wrong value.
    int page;
};

TEST_F(Setup, EachCheckFailsAloneWithItsMessageAndPage)
{
    const QString missing = env.homeDir() + QStringLiteral("gone");
    const CheckCase cases[] = {
        {"folder empty", [](TfmSetup& d, Setup&) { d.edFolderProject->clear(); d.fChangedCommon = true; },
         QStringLiteral("Specify a folder for projects"), 0},
        {"folder missing", [missing](TfmSetup& d, Setup&) { d.edFolderProject->setText(missing); d.fChangedSystem = true; },
         QStringLiteral("Directory does not exist, Измените папку для проектов"), 0},
        {"date format", [](TfmSetup& d, Setup&) { d.cbDateFormat->setCurrentIndex(-1); },
         QStringLiteral("Specify a date format."), 0},
        {"julian", [](TfmSetup& d, Setup&) { d.cbJulianDate->setCurrentIndex(-1); },
         QStringLiteral("Specify the Julian date format."), 0},
        {"category name", [](TfmSetup& d, Setup&) {
             d.setCurrentFactRow(0);
             d.lists.dxFactType[0].NODE_NAME.clear();
             d.fChangedPerson = true;
         }, QStringLiteral("Specify the name of the category"), 1},
        {"duplicate code", [](TfmSetup& d, Setup&) {
             // Gives the same code to the first two fact types and skips the categories. The
             // counter is raised only for fact types, so n++ < 2 holds for the first and second of
             // them and fails from the third on.
             int n = 0;
             for (auto& r : d.lists.dxFactType)
                 if (!r.isCategory() && n++ < 2)
                     r.FACT_CODE = QStringLiteral("HAIR");
             d.fChangedPerson = true;
         }, QStringLiteral("HAIR must have a property with one GEDCOM code."), 1},
        {"text size", [](TfmSetup& d, Setup&) {
             for (auto& r : d.lists.dxFactType)
                 if (!r.isCategory()) {
                     // A text column needs a size above 0. One row is enough, so the loop stops
                     // after the first fact type.
                     r.COLUMN_TYPE = QStringLiteral("TEXT");
                     r.COLUMN_SIZE = 0;
                     break;
                 }
             d.fChangedPerson = true;
         }, QStringLiteral("For this type of field size must be greater than 0."), 1},
        {"no men's template", [](TfmSetup& d, Setup&) { d.setTemplSex(0, 0, false); },
         QStringLiteral("One template for men has to be chosen."), 2},
        {"two women's templates", [](TfmSetup& d, Setup&) { d.lists.dxTempl[0].SEX_F = true; d.fChangedNames = true; },
         QStringLiteral("One template for women has to be chosen."), 2},
        {"no third template", [](TfmSetup& d, Setup&) { d.lists.dxTempl[2].SEX_N = false; d.fChangedNames = true; },
         QStringLiteral("One template for persons with not specified sex has to be chosen."), 2},
        {"action", [](TfmSetup& d, Setup&) { d.cbClickDoc->setCurrentIndex(-1); d.fChangedDoc = true; },
         QStringLiteral("Specify action"), 3},
        {"document category", [](TfmSetup& d, Setup&) { d.lists.dxDocTabs[2].DOC_KIND_NAME.clear(); d.fChangedDoc = true; },
         QStringLiteral("Specify a place name type"), 3},
        {"file type", [](TfmSetup& d, Setup&) {
             // The file types are loaded when page 3 is first shown. The dialog was opened on page
             // 0, so without this call dxFileExt[1] would not exist yet.
             d.showPage(3);
             d.lists.dxFileExt[1].DOC_TYPE_ID.reset();
             d.fChangedDoc = true;
         }, QStringLiteral("Specify document type."), 3},
        {"place type", [](TfmSetup& d, Setup&) { d.lists.dxPlaceType[0].TYPE_NAME.clear(); d.fChangedPlace = true; },
         QStringLiteral("Specify a place name type"), 4},
        {"reminder type", [](TfmSetup& d, Setup&) { d.bnAddNotifyClick(); },
         QStringLiteral("Specify type of the event."), 5},
        {"sync port", [](TfmSetup& d, Setup&) { d.edPortNo->setValue(0); },
         QStringLiteral("Specify port"), 6},
        {"proxy host of blanks", [](TfmSetup& d, Setup&) { d.rbProxyYes->setChecked(true); d.edProxyHost->setText(QStringLiteral("   ")); },
         QStringLiteral("Specify a proxy host"), 6},
        {"proxy port", [](TfmSetup& d, Setup&) {
             // The proxy values are checked only while the proxy is switched on. The host is
             // filled in so that the port is the one value left to refuse.
             d.rbProxyYes->setChecked(true);
             d.edProxyHost->setText(QStringLiteral("proxy"));
             d.edProxyPort->setValue(0);
         }, QStringLiteral("Specify port"), 6},
        {"proxy login", [](TfmSetup& d, Setup&) {
             d.rbProxyYes->setChecked(true);
             d.edProxyHost->setText(QStringLiteral("proxy"));
             d.cbProxyAuth->setChecked(true);
             // A login of one blank is refused like an empty one, just as the host of three blanks
             // is in the case above.
             d.edProxyLogin->setText(QStringLiteral(" "));
         }, QStringLiteral("Specify a login"), 6},
        {"proxy password", [](TfmSetup& d, Setup&) {
             d.rbProxyYes->setChecked(true);
             d.edProxyHost->setText(QStringLiteral("proxy"));
             d.cbProxyAuth->setChecked(true);
             // The login has to be valid here, because otherwise its own message would come up and
             // the missing password would not be reached.
             d.edProxyLogin->setText(QStringLiteral("me"));
             d.edProxyPass->clear();
         }, QStringLiteral("Specify a password"), 6},
        {"tab name", [](TfmSetup& d, Setup&) { d.lists.dxEvenTabs[1].TAB_NAME.clear(); d.fChangedEvent = true; },
         QStringLiteral("Specify the name of the tab"), 8},
    };
    open(0); // the first opening stores the default reminders
    const QString before = dump(project(), kProjectTables);
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new dialog reads its lists from the unchanged project, so what one case spoiled does
        // not reach the next.
        auto d = open(0);
        c.spoil(*d, *this);
        // The list of asked messages is shared by the whole test. Clearing it makes the size of 1
        // below count the messages of this case only.
        env.dialogs.clearAsked();
        // The answer is queued before confirm(), because the message box is asked for inside that
        // call and takes its reply from the queue.
        env.dialogs.answer(ui::Button::Ok);
        EXPECT_FALSE(d->confirm());
        ASSERT_EQ(env.dialogs.asked().size(), 1u);
        EXPECT_EQ(env.dialogs.asked()[0].caption, QStringLiteral("Warning"));
        EXPECT_EQ(env.dialogs.asked()[0].text, c.message);
        EXPECT_EQ(d->currentPage(), c.page);
        // Compared after each case and not just at the end, so that a refusal which wrote
        // something is reported under its own case name.
        EXPECT_EQ(dump(project(), kProjectTables), before);
    }
}

TEST_F(Setup, FailingRowsBecomeCurrentAndTheEarlierCheckWins)
{
    auto d = open(0);
    // Two values are wrong at once: a new reminder without an event type on page 5 and an empty
    // tab name on page 8. Only the reminder's message may appear, as its check comes first.
    d->bnAddNotifyClick();
    d->lists.dxEvenTabs[0].TAB_NAME.clear();
    d->fChangedEvent = true;
    env.dialogs.answer(ui::Button::Ok);
    EXPECT_FALSE(d->confirm());
    EXPECT_EQ(lastMessage(), QStringLiteral("Specify type of the event."));
    // The new reminder is the last row. With the one reminder of the fixture the list has two
    // entries, so row 1 must be selected.
    EXPECT_EQ(d->grdNotify->currentRow(), static_cast<int>(d->lists.dxNotify.size()) - 1);
}

// --- proxy fields ------------------------------------------------------------------

TEST_F(Setup, ProxyFieldsFollowTheRadioButtonsAndTheAuthentication)
{
    // The first pair is what the user sets and the second what must be enabled. "host" stands for
    // the host, the port and the authentication box together, "login" for the login and password.
    // The login pair needs both settings: with authentication ticked but the proxy off, everything
    // stays disabled.
    struct Row {
        bool yes, auth;
        bool host, login;
    };
    for (const Row r : {Row{false, true, false, false}, Row{true, true, true, true}, Row{true, false, true, false},
                        Row{false, false, false, false}}) {
        auto d = open(6);
        (r.yes ? d->rbProxyYes : d->rbProxyNo)->setChecked(true);
        // The box may be disabled at this moment, but setChecked() works on a disabled widget too.
        // That makes it possible to test a ticked authentication with the proxy off.
        d->cbProxyAuth->setChecked(r.auth);
        EXPECT_EQ(d->edProxyHost->isEnabled(), r.host);
        EXPECT_EQ(d->edProxyPort->isEnabled(), r.host);
        EXPECT_EQ(d->cbProxyAuth->isEnabled(), r.host);
        EXPECT_EQ(d->edProxyLogin->isEnabled(), r.login);
        EXPECT_EQ(d->edProxyPass->isEnabled(), r.login);
        EXPECT_EQ(d->edProxyPass->echoMode(), QLineEdit::Password);
    }
}

TEST_F(Setup, WithoutProxyEmptyValuesPassAndThePasswordIsStoredAsTypedOwnerOnly)
{
    auto d = open(6);
    EXPECT_TRUE(d->rbProxyNo->isChecked());
    EXPECT_FALSE(d->edProxyHost->isEnabled());
    // The blanks around the host are there to show that the text is stored untrimmed. A port of 0,
    // refused with the proxy on, passes here because the proxy is off.
    d->edProxyHost->setText(QStringLiteral(" host "));
    d->edProxyPort->setValue(0);
    d->edProxyPass->setText(QStringLiteral("s3cret pass"));
    // No flag is set by hand in this test: editing the widgets alone has to mark the page as
    // changed, or confirm() would store nothing.
    EXPECT_TRUE(d->fChangedSystem);
    EXPECT_TRUE(d->confirm());
    const QString key = QStringLiteral("SOFTWARE\\KL\\fmSetup");
    EXPECT_EQ(env.reg(key, QStringLiteral("ProxyHost")).toString(), QStringLiteral(" host "));
    EXPECT_EQ(env.reg(key, QStringLiteral("ProxyPort")).toInt(), 0);
    EXPECT_EQ(env.reg(key, QStringLiteral("ProxyPass")).toString(), QStringLiteral("s3cret pass"));
    // The settings file holds the password as typed, so the group and other users must have
    // neither read nor write permission on it.
    const auto perms = QFile::permissions(env.registryFile());
    EXPECT_FALSE(perms & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther));
}

// --- program pages -----------------------------------------------------------------

// The appearance page in Russian and Ukrainian: the font example names the
// family it is drawn in, the one the font box shows, whatever font the
// settings name ("Tahoma" is not on every system).
TEST_F(Setup, AppearancePageNamesTheFontInUse)
{
    test::ShippedLanguages languages;
    ASSERT_TRUE(languages.loaded());
    w->settings.mFontMain_Name = QStringLiteral("Tahoma");
    w->settings.mFontMain_Size = 10;
    for (const test::InterfaceLanguage& language : {test::kRussian, test::kUkrainian}) {
        SCOPED_TRACE(language.name);
        // The language is switched before the dialog is built, so that the captions are created in
        // it.
        test::ShippedLanguages::use(language.locale);
        auto d = open(7);
        d->resize(900, 640);
        d->show();
        EXPECT_EQ(d->lblFontMain->text(), d->cbFontName->currentText() + QStringLiteral(", 10"));
        // QFontInfo tells which family is really used for drawing, while the font itself would
        // only repeat the requested name. When Tahoma is replaced by another family, the label has
        // to name the replacement.
        EXPECT_EQ(d->lblFontMain->text(), QFontInfo(d->lblFontMain->font()).family() + QStringLiteral(", 10"));
        EXPECT_TRUE(test::saveScreenshot(d.get(), QStringLiteral("setup-appearance%1.png")
                                                      .arg(QString::fromStdString(language.suffix()))));
    }
}

// A confirmed setting lands in up to three places: the settings file, the settings of the main
// window and the shared main state. The blocks below change one page at a time and look at these
// places and at the widgets affected, without a restart.
TEST_F(Setup, ProgramPagesStoreAndApplyAtOnce)
{
    {
        auto d = open(3);
        // The quality has a lower limit of 1. A slider set to 0 therefore ends as 1 in the file,
        // in the window's settings and in the main state.
        d->tbQuality->setValue(0);
        ASSERT_TRUE(d->confirm());
        EXPECT_EQ(env.reg(QStringLiteral("SOFTWARE\\KL\\fmSetup"), QStringLiteral("JpegQuality")).toInt(), 1);
        EXPECT_EQ(w->settings.JpegQuality, 1);
        EXPECT_EQ(mainState().JpegQuality, 1);
    }
    {
        // A size of 11 is shown as the 9 point entry. The size box is not touched after that;
        // toggling the small icons is the change that makes confirm() save the page, and the size
        // shown, 9, replaces the 11.
        w->settings.mFontMain_Size = 11;
        auto d = open(7);
        EXPECT_EQ(d->cbFontSize->currentText(), QStringLiteral("medium (9pt)"));
        // The example names the family it is drawn in, the one the font box shows.
        EXPECT_EQ(d->lblFontMain->text(), QFontInfo(d->lblFontMain->font()).family() + QStringLiteral(", 9"));
        EXPECT_EQ(d->lblFontMain->text(), d->cbFontName->currentText() + QStringLiteral(", 9"));
        d->cbSmallIcons->toggle();
        ASSERT_TRUE(d->confirm());
        EXPECT_EQ(w->settings.mFontMain_Size, 9);
        EXPECT_EQ(w->font().pointSize(), 9);
        EXPECT_EQ(mainState().mFontMain.pointSize(), 9);
    }
    {
        QTabBar bar;
        ui::addStyledTab(&bar, QStringLiteral("Vital"), QIcon(), 1);
        ui::addStyledTab(&bar, QStringLiteral("Family"), QIcon(), 1);
        w->registerTabBar(&bar);
        auto d = open(7);
        // Style 2 shows tabs without text. The caption must be kept apart from the visible text,
        // because returning to style 0 below has to bring "Family" back on a tab whose text was
        // emptied.
        d->cbTabStyle->setCurrentIndex(2);
        ASSERT_TRUE(d->confirm());
        EXPECT_EQ(w->settings.TabStyle, 2);
        EXPECT_EQ(bar.tabText(0), QString());
        EXPECT_EQ(ui::styledTabCaption(&bar, 1), QStringLiteral("Family"));
        auto again = open(7);
        again->cbTabStyle->setCurrentIndex(0);
        ASSERT_TRUE(again->confirm());
        EXPECT_EQ(bar.tabText(1), QStringLiteral("Family"));
    }
    for (auto [provider, enabled] : {std::pair{2, false}, {1, true}}) {
        // The ribbon is set up for the page before the dialog opens, so the state of the map
        // button checked below comes after the new provider is applied. Provider 2 has to disable
        // the button and provider 1 to enable it again, which tests the change in both directions.
        w->UpdateRibbonForPage(TfmMain::pgRefer, 3, 0);
        auto d = open(4);
        d->cbTypeMap->setCurrentIndex(provider);
        ASSERT_TRUE(d->confirm());
        EXPECT_EQ(w->settings.TypeMaps, provider);
        EXPECT_EQ(mainState().TypeMaps, provider);
        EXPECT_EQ(w->action(QStringLiteral("bnViewMap"))->isEnabled(), enabled) << provider;
    }
}

TEST_F(Setup, LineTypeItemsCarryTheirNumberInFront)
{
    auto d = open(3);
    // The position of an item and the number in its text must agree: index 3 reads "3 -
    // dash-dotted".
    const QStringList expected = {QStringLiteral("0 - solid"), QStringLiteral("1 - dash"), QStringLiteral("2 - dotted"),
                                  QStringLiteral("3 - dash-dotted"), QStringLiteral("4 - stroke - two dotted")};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(d->cbLineType->itemText(i), expected[i]);
    EXPECT_EQ(d->cbLineColor->currentData().toInt(), 255);
}

// --- the failed save -------------------------------------------------------------------

TEST_F(Setup, AFailedSaveChangesNothingAndASecondOkStoresOnce)
{
    // The trigger makes the save fail while it writes the event types of the tabs. In SQLite,
    // RAISE(ABORT) undoes only the statement that fired the trigger, so writes made earlier in the
    // same save disappear only if the save itself rolls back its transaction.
    project().exec(QStringLiteral("CREATE TRIGGER fail_tabs BEFORE INSERT ON TAB_EVEN_TYPE BEGIN "
                                  "SELECT RAISE(ABORT, 'armed'); END"));
    const QString before = dump(project(), kProjectTables);
    const QString masterBefore = masterFolder();
    const QStringList columnsBefore = persColumns();
    // This is a copy and not a reference, so it keeps the old values whatever confirm() does to
    // the window's settings.
    const MainSettings settingsBefore = w->settings;
    // Person 4 is made current so that the test can tell, after the failed save and again after
    // the good one, that the persons list still stands on the same record.
    w->locateRecord(TfmMain::pgPers, 9, 4);
    const QString newFolder = env.homeDir() + QStringLiteral("other");
    QDir().mkpath(newFolder);

    auto d = open(0);
    // The edits from here on touch the master database, the program settings, the date format, the
    // fact types with a new person column, and the event tabs. Each leaves something that the
    // failed save must not keep.
    d->edFolderProject->setText(newFolder);
    d->edMinF->setValue(14);
    d->fChangedCommon = true;
    d->cbDateFormat->setCurrentIndex(4);
    d->bnAddFactTypeCatClick();
    d->bnAddFactTypeClick();
    d->lists.dxFactType.back().SHOW_IN_TBL = true;
    d->lists.dxFactType.back().NODE_NAME = QStringLiteral("Iris tint");
    d->setCurrentEvenTabRow(0);
    // Stands in for the window that lets the user choose event types. It reports type 67 as
    // chosen, which gives the save a row to insert into TAB_EVEN_TYPE and so sets off the trigger.
    mainHooks().editors.ShowSearch = [](int kind, int, const QString&, int, int, QMap<int, QString>& r, bool multi) {
        EXPECT_EQ(kind, 0);
        EXPECT_FALSE(multi);
        r.insert(67, QStringLiteral("Birth"));
        return true;
    };
    d->bnAddEvenClick();
    ASSERT_TRUE(d->fChangedEvent);

    ui::ScriptedModals modals;
    int reports = 0;
    modals.push([&reports](QDialog& dlg) {
        // The comparison yields 0 or 1, so the sum counts only the dialogs that are error reports.
        // Any other dialog shown here would leave the count at 0.
        reports += qobject_cast<TfmTrace*>(&dlg) != nullptr;
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(d->confirm());
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(dump(project(), kProjectTables), before);
    EXPECT_EQ(masterFolder(), masterBefore);
    EXPECT_EQ(persColumns(), columnsBefore);
    EXPECT_EQ(w->settings.FatherAgeMin, settingsBefore.FatherAgeMin);
    EXPECT_EQ(w->fDateFormat, 0);
    EXPECT_TRUE(w->personsGridOpen());
    // Adding a column to PERS affects the open persons grid, so after the failure the grid must be
    // open again and on the record it had before.
    EXPECT_EQ(w->currentRecordId(TfmMain::pgPers), 4);
    // The new row must not keep an id from the undone insert. With one it would look like a stored
    // fact type, and the second attempt has to insert it as new.
    EXPECT_FALSE(d->lists.dxFactType.back().FACT_TYPE_ID.has_value());
    // The flags must survive the failure, because they tell the second confirm() which parts still
    // have to be written.
    EXPECT_TRUE(d->fChangedCommon && d->fChangedPerson && d->fChangedEvent);

    project().exec(QStringLiteral("DROP TRIGGER fail_tabs"));
    EXPECT_TRUE(d->confirm());
    // The hooks are shared by the whole program. This one is removed so that later tests do not
    // get its prepared answer.
    mainHooks().editors.ShowSearch = nullptr;
    // Exactly one category shows that the first attempt left no row behind and that the second
    // stored the new row once.
    EXPECT_EQ(project().scalar(QStringLiteral("SELECT COUNT(*) FROM FACT_TYPE_CAT WHERE FACT_TYPE_CAT_NAME = 'New Category'")).toInt(), 1);
    const int typeId = project().scalar(QStringLiteral("SELECT FACT_TYPE_ID FROM FACT_TYPE WHERE FACT_TYPE_NAME = 'Iris tint'")).toInt();
    EXPECT_TRUE(persColumns().contains(personColumnName(typeId)));
    EXPECT_EQ(masterFolder(), newFolder);
    EXPECT_EQ(w->settings.FatherAgeMin, 14);
    EXPECT_EQ(w->fDateFormat, 4);
    EXPECT_EQ(mainState().fDateFormat, 4);
    EXPECT_EQ(w->currentRecordId(TfmMain::pgPers), 4);
    EXPECT_GE(w->persModel->columnOfField(personColumnName(typeId)), 0);
}

// --- no project ----------------------------------------------------------------------

TEST_F(Setup, WithoutAProjectOnlyTheProgramIsWritten)
{
    // The project is closed before the dialog is built, so load() finds none and has to disable
    // the controls that edit project data.
    w->CloseProject();
    const QString newFolder = env.homeDir() + QStringLiteral("without");
    QDir().mkpath(newFolder);
    auto d = open(0);
    EXPECT_FALSE(d->hasProject());
    EXPECT_FALSE(d->tlFactType->isEnabled());
    EXPECT_FALSE(d->cbDateFormat->isEnabled());
    EXPECT_FALSE(d->grdDocTabs->isEnabled());
    EXPECT_FALSE(d->grdPlaceType->isEnabled());
    d->edFolderProject->setText(newFolder);
    d->fChangedCommon = true;
    // Index 0 is the 8 point size. Changing it together with the folder covers both places that
    // can be written without a project: the settings and the master database.
    d->cbFontSize->setCurrentIndex(0);
    EXPECT_TRUE(d->confirm());
    EXPECT_EQ(masterFolder(), newFolder);
    EXPECT_EQ(w->settings.mFontMain_Size, 8);
    EXPECT_EQ(w->font().pointSize(), 8);
    // Saving must leave the project connection closed and not open it as a side effect.
    EXPECT_FALSE(project().isOpen());
}

// --- notifications --------------------------------------------------------------------

TEST_F(Setup, RemindersLoadDefaultAndSave)
{
    project().exec(QStringLiteral("DELETE FROM CONFIG WHERE PARAM_NAME = 'NOTIFICATION'"));
    {
        auto d = open(5);
        // The default is already stored after loading, before any confirm(). Cancelling the dialog
        // below does not take it away again.
        EXPECT_EQ(config("NOTIFICATION"), QStringLiteral("67_1"));
        ASSERT_EQ(d->lists.dxNotify.size(), 1u);
        EXPECT_EQ(d->lists.dxNotify[0].EVEN_TYPE_ID, 67);
        // A reminder is stored as the event type, an underscore and the frequency. For "67_1" the
        // frequency 1 has to appear in the box of the second column as "In day of an event".
        auto* freq = qobject_cast<QComboBox*>(d->grdNotify->cellWidget(0, 1));
        ASSERT_TRUE(freq);
        EXPECT_EQ(freq->currentText(), QStringLiteral("In day of an event"));
        d->done(QDialog::Rejected);
        EXPECT_EQ(config("NOTIFICATION"), QStringLiteral("67_1"));
    }
    {
        auto d = open(5);
        // Each entry is the pair of event type and frequency. Saving joins the pairs with
        // semicolons in list order, so {67, 0} and {83, 7} become "67_0;83_7".
        d->lists.dxNotify = {{67, 0}, {83, 7}};
        d->fChangedNotify = true;
        ASSERT_TRUE(d->confirm());
        EXPECT_EQ(config("NOTIFICATION"), QStringLiteral("67_0;83_7"));
    }
    {
        auto d = open(5);
        ASSERT_EQ(d->lists.dxNotify.size(), 2u);
        d->grdNotify->selectRow(0);
        env.dialogs.answer(ui::Button::Yes);
        d->bnDelNotifyClick();
        // Row 0 is selected a second time because the remaining reminder moved up after the first
        // deletion. Each deletion asks for confirmation, so an answer is queued before each click.
        d->grdNotify->selectRow(0);
        env.dialogs.answer(ui::Button::Yes);
        d->bnDelNotifyClick();
        ASSERT_TRUE(d->confirm());
        // An empty list is a valid choice and is stored as an empty value. The row itself stays,
        // and the UPDATE that follows relies on that; without the row, the next load would take
        // the default.
        EXPECT_EQ(config("NOTIFICATION"), QString());
    }
    project().exec(QStringLiteral("UPDATE CONFIG SET PARAM_VALUE = '67_x' WHERE PARAM_NAME = 'NOTIFICATION'"));
    TfmSetup d(w);
    // The part after the underscore has to be a number. Loading fails with an exception on "67_x"
    // instead of leaving the entry out.
    EXPECT_THROW(d.load(5), std::exception);
}

// --- dates ---------------------------------------------------------------------------

TEST_F(Setup, DateSettingsRebuildDateStringsOnlyWhenChanged)
{
    // The record is 12 May 1900, but its text is "x", which no date format produces. Any
    // rebuilding of the date strings is therefore visible at once. The parts of the second date
    // are -1, since there is none.
    project().exec(QStringLiteral("INSERT INTO DATES (STYLE_ID, TYPE_ID, TYPE_D1, D1, M1, Y1, TYPE_D2, D2, M2, Y2, DATE_STR) "
                                  "VALUES (0, 1, 1, 12, 5, 1900, -1, -1, -1, -1, 'x')"));
    const qint64 id = project().lastInsertId();
    auto dateStr = [&] {
        return project().scalar(QStringLiteral("SELECT DATE_STR FROM DATES WHERE DATE_ID = ?"), {{{}, id}}).toString();
    };
    {
        auto d = open(0);
        // This changes a setting of the page that does not affect how dates are written. The save
        // runs and stores both formats as 0, but the text must stay "x", because neither format
        // differs from before.
        d->cbAutoSepar->toggle();
        ASSERT_TRUE(d->confirm());
        EXPECT_EQ(dateStr(), QStringLiteral("x"));
        EXPECT_EQ(config("DATE_FORMAT"), QStringLiteral("0"));
        EXPECT_EQ(config("DATE_STR_FORMAT"), QStringLiteral("0"));
    }
    {
        auto d = open(0);
        // Format 4 puts the year first, so day 12, month 5 and year 1900 become "1900-05-12".
        d->cbDateFormat->setCurrentIndex(4);
        ASSERT_TRUE(d->confirm());
        EXPECT_EQ(dateStr(), QStringLiteral("1900-05-12"));
        EXPECT_EQ(config("DATE_FORMAT"), QStringLiteral("4"));
        EXPECT_EQ(w->fDateFormat, 4);
        EXPECT_EQ(mainState().fDateFormat, 4);
    }
}

// --- fact types and person columns -------------------------------------------------------

TEST_F(Setup, FactTypeColumnsFollowShowInTable)
{
    // Persons 1 and 2 carry a value of fact type 1.
    project().exec(QStringLiteral("INSERT INTO PERS_FACT (PERS_ID, FACT_TYPE_ID, VALUE_TEXT) VALUES (1, 1, 'Irish'), (2, 1, 'Welsh')"));
    // Finds a row by its stored id. Rows not yet saved have an empty id, which compares unequal to
    // any number. The reference points into the dialog's vector, so it must not be kept across
    // calls that add or remove rows. A missing id throws, which stops the test.
    auto factRow = [](TfmSetup& d, int id) -> setup::FactRow& {
        for (auto& r : d.lists.dxFactType)
            if (r.FACT_TYPE_ID == id)
                return r;
        throw std::runtime_error("no row");
    };
    // Describes a column of PERS as type, not-null flag and default, for example "INTEGER 1 0" for
    // a required integer that starts at 0. An empty string means that there is no such column. The
    // word notnull is quoted in the query because SQLite also knows it as an operator.
    auto colType = [&](const QString& col) {
        db::Statement q(project(), QStringLiteral("SELECT type, \"notnull\", dflt_value FROM pragma_table_info('PERS') WHERE name = ?"));
        q.bind(1, col);
        return q.step() ? QStringLiteral("%1 %2 %3").arg(q.text(0)).arg(q.int64(1)).arg(q.text(2)) : QString();
    };
    // A new shown BOOL type: its column, default false, and a captioned grid column.
    int boolId = 0;
    {
        auto d = open(1);
        // A new fact type goes under the category of the current row, so a category has to be
        // selected before adding.
        d->setCurrentFactRow(0);
        d->bnAddFactTypeClick();
        auto& r = d->lists.dxFactType.back();
        r.NODE_NAME = QStringLiteral("Twin");
        r.COLUMN_TYPE = QStringLiteral("BOOL");
        r.SHOW_IN_TBL = true;
        ASSERT_TRUE(d->confirm());
        // The id exists only after the save, and the name of the column is derived from it. That
        // is why the id is looked up in the database before the column is checked.
        boolId = project().scalar(QStringLiteral("SELECT FACT_TYPE_ID FROM FACT_TYPE WHERE FACT_TYPE_NAME = 'Twin'")).toInt();
        EXPECT_EQ(project().scalar(QStringLiteral("SELECT COLUMN_NAME FROM FACT_TYPE WHERE FACT_TYPE_ID = ?"), {{{}, boolId}}).toString(),
                  personColumnName(boolId));
        EXPECT_EQ(colType(personColumnName(boolId)), QStringLiteral("INTEGER 1 0"));
        // The model is asked without reopening the project, so confirm() itself must have brought
        // the new column into the open persons list.
        const int col = w->persModel->columnOfField(personColumnName(boolId));
        ASSERT_GE(col, 0);
        EXPECT_EQ(w->persModel->headerData(col, Qt::Horizontal).toString(), QStringLiteral("Twin"));
    }
    // Fact type 1 shown: the column is filled from each person's value.
    const QString col1 = personColumnName(1);
    {
        auto d = open(1);
        factRow(*d, 1).SHOW_IN_TBL = true;
        d->fChangedPerson = true;
        ASSERT_TRUE(d->confirm());
        EXPECT_EQ(project().scalar(QStringLiteral("SELECT COL_1 FROM PERS WHERE PERS_ID = 2")).toString(), QStringLiteral("Welsh"));
    }
    // Resized: column and values stay; renamed: only the caption changes.
    {
        auto d = open(1);
        // A new size and a new name are saved together. Neither may cause the column to be dropped
        // and created empty, which the value read back below would reveal.
        factRow(*d, 1).COLUMN_SIZE = 40;
        factRow(*d, 1).NODE_NAME = QStringLiteral("Nation");
        d->fChangedPerson = true;
        ASSERT_TRUE(d->confirm());
        EXPECT_TRUE(persColumns().contains(col1));
        EXPECT_EQ(project().scalar(QStringLiteral("SELECT COL_1 FROM PERS WHERE PERS_ID = 1")).toString(), QStringLiteral("Irish"));
    }
    // Unticked: the column goes, the values stay; ticked again: they come back.
    {
        auto d = open(1);
        factRow(*d, 1).SHOW_IN_TBL = false;
        d->fChangedPerson = true;
        ASSERT_TRUE(d->confirm());
        EXPECT_FALSE(persColumns().contains(col1));
        EXPECT_EQ(project().scalar(QStringLiteral("SELECT COUNT(*) FROM PERS_FACT WHERE FACT_TYPE_ID = 1")).toInt(), 2);
        auto again = open(1);
        factRow(*again, 1).SHOW_IN_TBL = true;
        again->fChangedPerson = true;
        ASSERT_TRUE(again->confirm());
        EXPECT_EQ(project().scalar(QStringLiteral("SELECT COL_1 FROM PERS WHERE PERS_ID = 1")).toString(), QStringLiteral("Irish"));
    }
    // A hostile stored column name touches nothing but COL_<id>; deleting drops exactly that column.
    project().exec(QStringLiteral("UPDATE FACT_TYPE SET COLUMN_NAME = 'COL_1; DROP TABLE PERS' WHERE FACT_TYPE_ID = 1"));
    {
        auto d = open(1);
        // Looks up the position of fact type 1, because setCurrentFactRow() takes a row index and
        // not an id.
        d->setCurrentFactRow(d->lists.dxFactType.size() > 0 ? [&] {
            for (int i = 0; i < static_cast<int>(d->lists.dxFactType.size()); ++i)
                if (d->lists.dxFactType[static_cast<size_t>(i)].FACT_TYPE_ID == 1)
                    return i;
            return -1;
        }() : -1);
        ui::ScriptedTaskDialogs tasks;
        tasks.answer(ui::Button::Yes);
        d->bnDelFactTypeClick();
        ASSERT_EQ(tasks.askedTasks().size(), 1u);
        EXPECT_EQ(tasks.askedTasks()[0].title, QStringLiteral("Do you really want to delete the field \"Nation\" ?"));
        // The details of the question tell how much data would be lost: persons 1 and 2 have a
        // value of this type, so the count is 2.
        EXPECT_TRUE(tasks.askedTasks()[0].expandedText.contains(QStringLiteral("- 2")));
        ASSERT_TRUE(d->confirm());
    }
    EXPECT_TRUE(project().tableExists(QStringLiteral("PERS")));
    EXPECT_FALSE(persColumns().contains(col1));
    EXPECT_TRUE(persColumns().contains(personColumnName(boolId)));
    // Unlike unticking, which kept both values in PERS_FACT, deleting the fact type removes them
    // too.
    EXPECT_EQ(project().scalar(QStringLiteral("SELECT COUNT(*) FROM PERS_FACT WHERE FACT_TYPE_ID = 1")).toInt(), 0);
}

TEST_F(Setup, NewListTypeValuesCarryTheNewId)
{
    auto d = open(1);
    d->setCurrentFactRow(0);
    d->bnAddFactTypeClick();
    auto& r = d->lists.dxFactType.back();
    r.NODE_NAME = QStringLiteral("Blood");
    r.COLUMN_TYPE = QStringLiteral("LIST");
    r.COLUMN_SIZE = 40;
    // The list editor works on the current row, so the new fact type is made current first. Its
    // size is set before that, while the row is still the last one.
    d->setCurrentFactRow(static_cast<int>(d->lists.dxFactType.size()) - 1);
    ui::ScriptedModals modals;
    // The script runs inside bnEditListClick(), when the fact type has no database id yet. The two
    // values must be tied to the unsaved row for now and receive the new id during the save.
    modals.push([](QDialog& dlg) {
        auto& list = static_cast<TfmFactList&>(dlg);
        list.bnAddValueClick();
        list.bnAddValueClick();
        EXPECT_EQ(list.ownRows().size(), 2u);
        return int(QDialog::Accepted);
    });
    d->bnEditListClick();
    ASSERT_TRUE(d->confirm());
    const int id = project().scalar(QStringLiteral("SELECT FACT_TYPE_ID FROM FACT_TYPE WHERE FACT_TYPE_NAME = 'Blood'")).toInt();
    EXPECT_EQ(project().scalar(QStringLiteral("SELECT COUNT(*) FROM FACT_TYPE_LIST WHERE FACT_TYPE_ID = ?"), {{{}, id}}).toInt(), 2);
}

TEST_F(Setup, FactTreeCommandsNumberAndMoveWithinTheirParent)
{
    auto d = open(1);
    // Starting from an empty list makes the numbers predictable: the first category gets ID 2 and
    // sort number 2, and the fact types added inside it start again at 2.
    d->lists.dxFactType.clear();
    d->bnAddFactTypeCatClick();
    EXPECT_EQ(d->lists.dxFactType[0].ID, 2);
    EXPECT_EQ(d->lists.dxFactType[0].SORT_NO, 2);
    d->setCurrentFactRow(0);
    d->bnAddFactTypeClick();
    // The category is selected again before the second addition, so that the new type goes into it
    // whatever row the first addition left current.
    d->setCurrentFactRow(0);
    d->bnAddFactTypeClick();
    EXPECT_EQ(d->lists.dxFactType[1].SORT_NO, 2);
    EXPECT_EQ(d->lists.dxFactType[2].SORT_NO, 3);
    d->setCurrentFactRow(1);
    d->bnUpClick(); // first of its category: nothing
    EXPECT_EQ(d->lists.dxFactType[1].SORT_NO, 2);
    d->setCurrentFactRow(2);
    // Moving changes the sort numbers and not the places in the vector. Index 2 still means the
    // same fact type, whose number goes from 3 to 2.
    d->bnUpClick();
    EXPECT_EQ(d->lists.dxFactType[2].SORT_NO, 2);
    // A second category: dropping a fact type on it moves it there (at 2 when empty).
    d->bnAddFactTypeCatClick();
    // Index 3 is the second category, just added at the end. The drop gives fact type 1 the ID of
    // that category as its parent and a number counted within it.
    EXPECT_TRUE(d->dropFactType(1, 3));
    EXPECT_EQ(d->lists.dxFactType[1].PARENT_ID, d->lists.dxFactType[3].ID);
    EXPECT_EQ(d->lists.dxFactType[1].SORT_NO, 2);
    EXPECT_FALSE(d->dropFactType(0, 3)); // categories are not dragged
    // A category with fact types is not deleted.
    d->setCurrentFactRow(0);
    // The first category still holds the fact type at index 2, so the deletion is refused. The
    // four rows left are two categories and two fact types.
    env.dialogs.answer(ui::Button::Ok);
    d->bnDelFactTypeClick();
    EXPECT_EQ(lastMessage(), QStringLiteral("You cannot delete a category because it contains data fields"));
    EXPECT_EQ(d->lists.dxFactType.size(), 4u);
}

// --- display names --------------------------------------------------------------------

TEST_F(Setup, TemplateChangeRegeneratesEveryDisplayName)
{
    // Person 1 gets no sex at all and person 3 gets "N", the two cases that must both use the
    // third template. The apostrophe in the surname, doubled here for SQL, later shows that names
    // with one are written correctly.
    project().exec(QStringLiteral("UPDATE PERS SET SURN = 'O''Brien', SEX = NULL WHERE PERS_ID = 1"));
    project().exec(QStringLiteral("UPDATE PERS SET SEX = 'N' WHERE PERS_ID = 3"));
    auto d = open(2);
    // The men's template becomes "Given Surname".
    d->grdTempl->setCurrentItem(d->grdTempl->topLevelItem(0));
    ui::ScriptedModals modals;
    modals.push([](QDialog& dlg) {
        auto& t = static_cast<TfmTemplName&>(dlg);
        // The editor builds the name from the items and does not show the stored "Surname Given".
        // Moving the first item down therefore also changes the name to "FirstName LastName".
        EXPECT_EQ(t.edTemplName->text(), QStringLiteral("LastName FirstName"));
        t.bnDownClick(); // no current item: nothing
        t.setCurrentItem(0);
        t.bnDownClick();
        t.accept();
        return t.result();
    });
    d->bnEditTemplClick();
    // The edited template is in the dialog's list now, but the persons keep their old display
    // names until confirm().
    EXPECT_EQ(d->lists.dxTempl[0].TEMPL_NAME, QStringLiteral("FirstName LastName"));
    ASSERT_TRUE(d->confirm());
    auto name = [&](int id) {
        return project().scalar(QStringLiteral("SELECT DISPLAY_NAME FROM PERS WHERE PERS_ID = ?"), {{{}, id}}).toString();
    };
    EXPECT_EQ(name(1), QStringLiteral("1"));          // no sex: the third template (given name only)
    EXPECT_EQ(name(3), QStringLiteral("3"));          // "N": the third template
    EXPECT_EQ(name(5), QStringLiteral("5 Person"));   // a man
    EXPECT_EQ(name(2), QStringLiteral("2 Person"));   // a woman
    // The persons list shows the new names.
    EXPECT_EQ(w->persModel->displayName(w->persModel->rowOfKey(5)), QStringLiteral("5 Person"));
    project().exec(QStringLiteral("UPDATE PERS SET SEX = 'M' WHERE PERS_ID = 1"));
    // Called directly and without the dialog. Person 1 is a man now, so the name comes from the
    // men's template, which has been given name first since the edit above.
    RegenerateDisplayNames(project());
    EXPECT_EQ(name(1), QStringLiteral("1 O'Brien"));
}

TEST_F(Setup, TemplateEditorRefusesInOrderAndMarksStayOnePerSex)
{
    {
        TfmTemplName t;
        env.dialogs.answer(ui::Button::Ok);
        // The refusals come one after another: no items, then a surname and a birth surname
        // without a rule for when they are equal, then an item without a type. The third item
        // lacks its type from the moment it is added, yet the second message has to come before
        // that one.
        t.accept();
        EXPECT_EQ(lastMessage(), QStringLiteral("Specify the name of the elements."));
        t.bnAddClick();
        t.setItemCode(0, QStringLiteral("SURN"));
        t.bnAddClick();
        t.setItemCode(1, QStringLiteral("MAR_SURN"));
        t.bnAddClick();
        env.dialogs.answer(ui::Button::Ok);
        t.accept();
        EXPECT_EQ(lastMessage(), QStringLiteral("Укажите действие при совпадении Фамилии и Фамилии при рождении"));
        // Choosing a rule settles the second refusal, so the same accept() now gets as far as the
        // item without a type.
        t.cbShowModeLastName->setCurrentIndex(1);
        env.dialogs.answer(ui::Button::Ok);
        t.accept();
        EXPECT_EQ(lastMessage(), QStringLiteral("Specify type of the element."));
        EXPECT_NE(t.result(), QDialog::Accepted);
    }
    auto d = open(2);
    // The arguments are the template row, the sex column and the new state. Marking row 1 for men
    // must take the mark from row 0, so there is still one template for men.
    d->setTemplSex(1, 0, true);
    EXPECT_FALSE(d->lists.dxTempl[0].SEX_M);
    EXPECT_TRUE(d->lists.dxTempl[1].SEX_M);
    // Five items edited down to three leave three rows.
    d->grdTempl->setCurrentItem(d->grdTempl->topLevelItem(2));
    ui::ScriptedModals modals;
    modals.push([](QDialog& dlg) {
        auto& t = static_cast<TfmTemplName&>(dlg);
        for (const char* code : {"SURN", "MIDN", "NICK", "ALIA"}) {
            t.bnAddClick();
            t.setItemCode(static_cast<int>(t.dxTemplItem.size()) - 1, QString::fromLatin1(code));
        }
        return int(QDialog::Accepted);
    });
    d->bnEditTemplClick();
    modals.push([](QDialog& dlg) {
        auto& t = static_cast<TfmTemplName&>(dlg);
        // The template began with one item and got four more, so the second opening has to show
        // five. That proves the first edit was kept in the dialog's list although nothing has been
        // saved yet.
        EXPECT_EQ(t.dxTemplItem.size(), 5u);
        t.setCurrentItem(1);
        t.bnDelClick();
        // The item is selected again because the first deletion removed the selected one and the
        // rest moved up.
        t.setCurrentItem(1);
        t.bnDelClick();
        return int(QDialog::Accepted);
    });
    d->bnEditTemplClick();
    d->setTemplSex(0, 0, true);
    ASSERT_TRUE(d->confirm());
    const int templ = d->lists.dxTempl[2].TEMPL_ID.value();
    // Only the three remaining items may be stored for this template. The two deleted in the
    // editor must leave no rows behind.
    EXPECT_EQ(project().scalar(QStringLiteral("SELECT COUNT(*) FROM TEMPL_ITEM WHERE TEMPL_ID = ?"), {{{}, templ}}).toInt(), 3);
}

// --- the lists of documents, places and event tabs ---------------------------------------

TEST_F(Setup, DocumentPlaceAndEventListsStore)
{
    project().exec(QStringLiteral("INSERT INTO DOC (DOC_NAME) VALUES ('Passport scan')"));
    const qint64 doc = project().lastInsertId();
    // Links the document to person 1 under category 1, which is deleted further down. The test
    // then shows that the link itself stays and only loses its category.
    project().exec(QStringLiteral("INSERT INTO PERS_DOC (PERS_ID, DOC_ID, DOC_KIND_ID) VALUES (1, ?, 1)"), {{{}, doc}});
    project().exec(QStringLiteral("INSERT INTO PLACE (LONG_NAME, PLACE_TYPE_ID, IMAGE_INDEX) VALUES ('Cork', 2, 0)"));
    project().exec(QStringLiteral("INSERT INTO PLACE_TYPE (TYPE_NAME, IMAGE_ID) VALUES ('Farm', 3)"));
    project().exec(QStringLiteral("INSERT INTO TAB_EVEN_TYPE (TAB_ID, EVEN_TYPE_ID, SORT_NO) VALUES (3, 67, 1), (3, 69, 2), (3, 58, 3)"));
    if (dmMain->qryPlace)
        dmMain->qryPlace->close();
    // Stands in for the file type window and reports an accepted "jpg" of type 2.
    mainHooks().editors.TfmFileExt = [](QString& ext, int& type) {
        ext = QStringLiteral("jpg");
        type = 2;
        return true;
    };
    auto d = open(0);
    EXPECT_FALSE(d->lists.fileExtLoaded);
    // The file types are read on the first visit to page 3. Leaving and coming back must not mark
    // the page as changed.
    d->showPage(3);
    d->showPage(0);
    d->showPage(3);
    EXPECT_TRUE(d->lists.fileExtLoaded);
    EXPECT_FALSE(d->fChangedDoc);
    const size_t exts = d->lists.dxFileExt.size();
    d->bnAddDocTypeClick();
    // The choice was accepted, yet the list must keep its length and the page must stay unchanged.
    EXPECT_EQ(d->lists.dxFileExt.size(), exts);
    EXPECT_FALSE(d->fChangedDoc);
    mainHooks().editors.TfmFileExt = nullptr;
    // The first document category goes.
    d->grdDocTabs->selectRow(0);
    env.dialogs.answer(ui::Button::Yes);
    d->bnDelDocTabClick();
    // Place types: a standard one and a used one are refused; the icon of "Country" changes.
    d->grdPlaceType->selectRow(1);
    env.dialogs.answer(ui::Button::Ok);
    d->bnDelPlaceTypeClick();
    EXPECT_EQ(lastMessage(), QStringLiteral("This type cannot be deleted, because this is a standard Google Geocoding API type"));
    // The icon is changed in the list directly, so the flag is set by hand. On saving, the new
    // icon must also reach the place "Cork", which has this type and was stored with icon 0.
    d->lists.dxPlaceType[1].IMAGE_ID = 5;
    d->fChangedPlace = true;
    const int farm = static_cast<int>(d->lists.dxPlaceType.size()) - 1;
    // This place is added after the dialog has loaded its lists. The refusal below can only come
    // from asking the database at the moment of deletion.
    project().exec(QStringLiteral("INSERT INTO PLACE (LONG_NAME, PLACE_TYPE_ID) VALUES ('Hill farm', ?)"),
                   {{{}, *d->lists.dxPlaceType[static_cast<size_t>(farm)].PLACE_TYPE_ID}});
    d->grdPlaceType->selectRow(farm);
    env.dialogs.answer(ui::Button::Ok);
    d->bnDelPlaceTypeClick();
    EXPECT_EQ(lastMessage(), QStringLiteral("This type can't be removed since it is already used in the created places."));
    // Event tabs: the tab with three types goes, a new tab comes last.
    for (int i = 0; i < static_cast<int>(d->lists.dxEvenTabs.size()); ++i)
        if (d->lists.dxEvenTabs[static_cast<size_t>(i)].TAB_ID == 3)
            d->setCurrentEvenTabRow(i);
    env.dialogs.answer(ui::Button::Yes);
    d->bnDelEvenTabClick();
    d->bnAddEvenTabClick();
    ASSERT_TRUE(d->confirm());
    // The link between person and document is still there, but its category is NULL after the
    // category was deleted.
    EXPECT_TRUE(project().scalar(QStringLiteral("SELECT DOC_KIND_ID FROM PERS_DOC WHERE DOC_ID = ?"), {{{}, doc}}).isNull());
    EXPECT_EQ(project().scalar(QStringLiteral("SELECT IMAGE_INDEX FROM PLACE WHERE LONG_NAME = 'Cork'")).toInt(), 5);
    // Deleting tab 3 has to remove its three event types as well.
    EXPECT_EQ(project().scalar(QStringLiteral("SELECT COUNT(*) FROM TAB_EVEN_TYPE WHERE TAB_ID = 3")).toInt(), 0);
    EXPECT_EQ(project().scalar(QStringLiteral("SELECT MIN(SORT_NO) FROM TABS WHERE TAB_ID > 1")).toInt(), 2);
    // The remaining categories are numbered again from 1 after the first one was removed, so no
    // gap is left at the start.
    EXPECT_EQ(project().scalar(QStringLiteral("SELECT SORT_NO FROM DOC_KIND ORDER BY SORT_NO LIMIT 1")).toInt(), 1);
}

} // namespace

namespace {

TEST(SetupInTheMainWindow, F12ChangesDatesFactsAndNamesAndARestartKeepsThem)
{
    MainWindowEnv env;
    const int id = env.addProject(QStringLiteral("Jones family"), {}, 6);
    TfmMain* w = env.start();
    w->openFromRecent(id);
    db::Connection& c = dmMain->ADOConnection;
    // The date is 3 September 1921, stored in the day-first form. The save has to rewrite it in
    // the year-first form of format 4.
    c.exec(QStringLiteral("INSERT INTO DATES (STYLE_ID, TYPE_ID, TYPE_D1, D1, M1, Y1, TYPE_D2, D2, M2, Y2, DATE_STR) "
                          "VALUES (0, 1, 1, 3, 9, 1921, -1, -1, -1, -1, '03.09.1921')"));
    const qint64 dateId = c.lastInsertId();
    ui::ScriptedModals modals;
    // The scripts are used in the order in which the dialogs open. This one runs the settings
    // dialog, and its bnEditTemplClick() opens the template editor, which takes the script pushed
    // second. Both have to be in place before the key is pressed.
    modals.push([](QDialog& dlg) {
        auto& d = static_cast<TfmSetup&>(dlg);
        d.cbDateFormat->setCurrentIndex(4);
        d.setCurrentFactRow(0);
        d.bnAddFactTypeClick();
        auto& r = d.lists.dxFactType.back();
        r.NODE_NAME = QStringLiteral("Trade");
        r.SHOW_IN_TBL = true;
        // This project keeps the templates it was created with, so the one for men is found by its
        // mark and not by a fixed row.
        for (int i = 0; i < static_cast<int>(d.lists.dxTempl.size()); ++i)
            if (d.lists.dxTempl[static_cast<size_t>(i)].SEX_M)
                d.grdTempl->setCurrentItem(d.grdTempl->topLevelItem(i));
        d.bnEditTemplClick();
        // Clicks the real button instead of calling confirm(). If a check refused the values,
        // result() would not report acceptance.
        d.bnOk->click();
        return d.result();
    });
    modals.push([](QDialog& dlg) {
        auto& t = static_cast<TfmTemplName&>(dlg);
        t.bnAddClick();
        t.setItemCode(static_cast<int>(t.dxTemplItem.size()) - 1, QStringLiteral("NICK"));
        // Column 3 holds the text used when the person lacks the value. It makes the new item
        // visible in the display names checked below.
        t.setItemText(static_cast<int>(t.dxTemplItem.size()) - 1, 3, QStringLiteral("(no nickname)"));
        return int(QDialog::Accepted);
    });
    QTest::keyClick(w, Qt::Key_F12);
    EXPECT_EQ(modals.shown(), 2);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT PARAM_VALUE FROM CONFIG WHERE PARAM_NAME = 'DATE_FORMAT'")).toString(),
              QStringLiteral("4"));
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT DATE_STR FROM DATES WHERE DATE_ID = ?"), {{{}, dateId}}).toString(),
              QStringLiteral("1921-09-03"));
    const int typeId = c.scalar(QStringLiteral("SELECT FACT_TYPE_ID FROM FACT_TYPE WHERE FACT_TYPE_NAME = 'Trade'")).toInt();
    const QString column = personColumnName(typeId);
    EXPECT_TRUE(c.columnExists(QStringLiteral("PERS"), column));
    const int col = w->persModel->columnOfField(column);
    ASSERT_GE(col, 0);
    EXPECT_EQ(w->persModel->headerData(col, Qt::Horizontal).toString(), QStringLiteral("Trade"));
    EXPECT_TRUE(c.scalar(QStringLiteral("SELECT DISPLAY_NAME FROM PERS WHERE SEX = 'M' LIMIT 1"))
                    .toString()
                    .endsWith(QStringLiteral("(no nickname)")));
    // Closing and starting again in the same environment keeps the files on disk. What is found
    // afterwards has been stored and is not left over in memory. The pointer w and the connection
    // c belong to the first run and are not used past this point.
    env.close();

    TfmMain* again = env.start();
    again->openFromRecent(id);
    EXPECT_EQ(again->fDateFormat, 4);
    {
        // The dialog lives in its own block, so it is gone before the environment is closed.
        TfmSetup d(again);
        d.load(0);
        EXPECT_EQ(d.cbDateFormat->currentIndex(), 4);
        bool found = false;
        for (const auto& r : d.lists.dxFactType)
            found = found || (r.NODE_NAME == QLatin1String("Trade") && r.SHOW_IN_TBL);
        EXPECT_TRUE(found);
    }
    EXPECT_GE(again->persModel->columnOfField(column), 0);
    env.close();
}

} // namespace

namespace {

TEST_F(Setup, DroppingAFactTypeOnTheTreeMovesItAfterTheTarget)
{
    auto d = open(1);
    // The first category's first type goes after the second category's first type.
    const std::vector<int> cats = setup::factChildren(d->lists, 0);
    ASSERT_GE(cats.size(), 2u);
    const int firstCat = d->lists.dxFactType[static_cast<size_t>(cats[0])].ID;
    const int secondCat = d->lists.dxFactType[static_cast<size_t>(cats[1])].ID;
    const int dragged = setup::factChildren(d->lists, firstCat)[0];
    const std::vector<int> before = setup::factChildren(d->lists, secondCat);
    const int target = before[0];
    // The moved row is recognised by its recId afterwards and not by its index, so the check holds
    // even if the drop rearranges the list.
    const int draggedRec = d->lists.dxFactType[static_cast<size_t>(dragged)].recId;
    d->resize(1180, 760);
    // The tree has to be shown at a real size, since visualItemRect() depends on a laid-out view
    // and the drop is aimed by position.
    d->show();
    d->setCurrentFactRow(dragged);
    QTreeWidgetItem* targetItem = nullptr;
    // Each tree item carries the recId of its row in Qt::UserRole, which links the item on screen
    // to the entry in dxFactType.
    for (QTreeWidgetItemIterator it(d->tlFactType); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toInt() == d->lists.dxFactType[static_cast<size_t>(target)].recId)
            targetItem = *it;
    ASSERT_TRUE(targetItem);
    const QRect rect = d->tlFactType->visualItemRect(targetItem);
    const QPoint at(rect.left() + 60, rect.center().y());
    QMimeData mime;
    // The format is the one Qt's item views use for dragging. The data is empty, so the dialog has
    // to take the moved row from the current one, set above.
    mime.setData(QStringLiteral("application/x-qabstractitemmodeldatalist"), QByteArray());
    QDropEvent drop(QPointF(at), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // The event goes straight to the filter the dialog has on the tree's viewport. A result of
    // true means that the drop is used up and the tree does not move items by itself.
    EXPECT_TRUE(d->eventFilter(d->tlFactType->viewport(), &drop));
    EXPECT_TRUE(drop.isAccepted());
    std::vector<int> after = setup::factChildren(d->lists, secondCat);
    // The target stays first and the moved type comes right after it, so the former second type
    // goes from place 1 to place 2. The loop below checks this shift by one for the rest of the
    // category.
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(after[0], target);
    EXPECT_EQ(d->lists.dxFactType[static_cast<size_t>(after[1])].recId, draggedRec);
    for (size_t i = 1; i < before.size(); ++i)
        EXPECT_EQ(after[i + 1], before[i]);
    EXPECT_TRUE(d->fChangedPerson);
    // The moved fact type stays current, so that further commands act on the row the user has just
    // dragged.
    EXPECT_EQ(d->lists.dxFactType[static_cast<size_t>(d->currentFactRow())].recId, draggedRec);
    d->hide();
}

} // namespace
