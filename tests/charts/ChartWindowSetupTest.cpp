// The chart window's settings dialogs, template gallery and ribbon on a
// recording page: what a dialog keeps or changes, the names in each
// language, bad input, progress and the window of its own.
#include "ChartWindowFixture.h"

#include <QAction>
#include <QProgressBar>
#include <QActionGroup>
#include <QToolButton>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QListView>
#include <QRadioButton>
#include <QStackedWidget>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTimer>
#include <QScrollArea>

#include <cmath>
#include <deque>

using namespace kl;
using namespace kl::charts;

namespace kl::test {

namespace {

// What a redraw or a cancelled dialog must leave alone of a tab.
QString tabState(const TTabData& d)
{
    const TBackData& b = d.Back;
    return QStringLiteral("kind %1 templ %2 root %3 scale %4 | %5 %6 %7 %8 %9 %10 %11 %12 %13 %14 %15 %16 %17 | "
                          "canvas %18x%19 chart %20x%21 | back %22 %23 %24 %25 %26 %27 %28 %29 %30")
        .arg(d.TreeType)
        .arg(d.TemplID)
        .arg(d.PersID)
        .arg(d.Scale)
        .arg(d.ShowStatC)
        .arg(d.ShowStatL)
        .arg(d.ShowEmpty)
        .arg(d.ShowFormerSpouse)
        .arg(d.ShowFormerSpouseTypeId)
        .arg(d.ShowNoOfficialSpouse)
        .arg(d.ShowNoOfficialSpouseTypeId)
        .arg(d.ShowAdopChilds)
        .arg(d.ShowAdopParents)
        .arg(d.OrderType)
        .arg(d.ChildOrder)
        .arg(d.MWLine)
        .arg(d.ShowSpouse)
        .arg(d.CanvasWidth)
        .arg(d.CanvasHeight)
        .arg(d.ChartWidth)
        .arg(d.ChartHeight)
        .arg(b.Enabled)
        .arg(b.ImageFile)
        .arg(b.ImageStyle)
        .arg(b.ScaleG)
        .arg(b.XG)
        .arg(b.YG)
        .arg(b.ScaleB)
        .arg(b.WidthB)
        .arg(b.HeightB);
}

// The gallery as the user reads it: each group's header and its item captions.
QStringList galleryText(const ui::IconGallery& gallery)
{
    QStringList out;
    for (int g = 0; g < gallery.groupCount(); ++g) {
        QStringList items;
        for (const auto& item : gallery.group(g).items)
            items << item.caption;
        out << gallery.group(g).caption + QStringLiteral(": ") + items.join(QStringLiteral(", "));
    }
    return out;
}

// OK on the template settings of a built-in template: the copy is named "Mine".
int okAsNewTemplate(TfmTreeSetup& setup, ui::ScriptedModals& modals)
{
    modals.push([](QDialog& n) {
        auto* named = qobject_cast<TfmNewTempl*>(&n);
        EXPECT_TRUE(named);
        if (!named)
            return int(QDialog::Rejected);
        named->edTemplName->setText(QStringLiteral("Mine"));
        named->done(QDialog::Accepted);
        return named->result();
    });
    setup.bnOk->click();
    return setup.result();
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Whether a page call scrolls first to (x, y), where the user was relative to
// the root's card (the call then brings the card into view only when that
// place would leave it out).
bool scrollsFirstTo(const QString& call, int x, int y)
{
    return call.startsWith(QStringLiteral("(function (x, y, cx, cy, w, h) { window.scrollTo(x, y);"))
        && call.contains(QStringLiteral("})(%1, %2, ").arg(x).arg(y));
}

} // namespace

// Every value a card chart reads from the settings goes back when the window
// closes on it, the whole-chart zoom as 0, which opens the next window with
// the whole-chart button pressed.
TEST_F(ChartWindowTest, CardChartSettingsGoBackWholeChartZoomAsZero)
{
    struct Stored {
        const char* name;
        int value;
        bool flag;
    };
    const Stored stored[] = {
        {"TemplID", 78, false},
        {"OrderType", 2, false},
        {"ChildOrder", 3, false},
        {"Scale", 50, false},
        {"ShowStatC", 1, true},
        {"ShowStatL", 1, true},
        {"ShowEmpty", 0, true},
        {"ShowFormerSpouse", 0, true},
        {"ShowFormerSpouseTypeId", 4, false},
        {"ShowNoOfficialSpouse", 0, true},
        {"ShowNoOfficialSpouseTypeId", 5, false},
        {"ShowAdopChilds", 1, true},
        {"ShowAdopParents", 1, true},
        {"CollapseStyle", 0, true},
        {"MWLine", 2, false},
        {"ShowSpouse", 0, true},
        {"LineStyle", 1, false},
        {"VShift", 12, false},
        {"Radius", 4, false},
    };
    const QString key = QStringLiteral("SOFTWARE\\KL\\fmTree");
    {
        Registry reg;
        reg.openKey(key, true);
        for (const Stored& s : stored)
            if (s.flag)
                reg.writeBool(QString::fromLatin1(s.name), s.value != 0);
            else
                reg.writeInteger(QString::fromLatin1(s.name), s.value);
        reg.sync();
    }
    TfmTree& w = open("R", 0);
    const TTabData& d = w.current()->data;
    EXPECT_EQ(d.TemplID, 78);
    EXPECT_EQ(d.Scale, 50);
    EXPECT_EQ(d.ChildOrder, 3);
    EXPECT_FALSE(d.ShowSpouse);
    EXPECT_TRUE(d.ShowAdopParents);
    EXPECT_EQ(w.settings.VShift, 12);
    w.bnScPageWidth->trigger();
    EXPECT_NE(d.Scale, 0) << "the tab holds the zoom that fits";
    w.close();

    Registry reg;
    reg.openKey(key, false);
    EXPECT_EQ(reg.getValueNames().size(), 19);
    for (const Stored& s : stored) {
        const QString name = QString::fromLatin1(s.name);
        const int expected = name == QLatin1String("Scale") ? 0 : s.value;
        if (s.flag)
            EXPECT_EQ(reg.readBool(name, s.value == 0), expected != 0) << s.name;
        else
            EXPECT_EQ(reg.readInteger(name, -1), expected) << s.name;
    }
    window.reset();
    TfmTree& again = open("R", 0);
    EXPECT_TRUE(again.bnScPageWidth->isChecked());
    EXPECT_EQ(again.current()->data.TemplID, 78);
}

// Outside Russian and Ukrainian the gallery shows the English names of the
// categories and templates, German included; two categories of one English
// name make two groups, the later holding the templates of both.
TEST_F(ChartWindowTest, GalleryNamesFollowTheInterfaceLanguage)
{
    const QString languages = QDir(tempDir->path()).filePath(QStringLiteral("languages.ini"));
    {
        QFile f(languages);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[1031]\r\nsPersons=\"Personen\"\r\n[1049]\r\nsPersons=\"Persony\"\r\n"
                "[1058]\r\nsPersons=\"Osoby\"\r\n");
    }
    ASSERT_TRUE(Localizer::instance().loadFile(languages));
    person(QStringLiteral("Lone"), "M", 1990); // a chart of one card opens quickly
    // A Russian project: the ribbon's "Template: <name>" names the template as
    // the gallery does, in the interface language, not in the project's.
    master.exec(QStringLiteral("INSERT INTO PROJ (PROJ_ID, PROJ_NAME, LANG_ID) VALUES (?, 'Russian', "
                               "(SELECT LANG_ID FROM LANG WHERE LANG_CODE = 'RU'))"),
                {{{}, mainState().fProjectID}});
    ASSERT_EQ(GetProjectLangCode(master), QStringLiteral("RU"));
    const QStringList english{QStringLiteral("Standard: Standard (Portrait), Standard (Landscape)"),
                              QStringLiteral("Classic: Classic")};
    const QStringList russian{QStringLiteral("Стандартные: Стандарт (Портрет), Стандарт (Альбом)"),
                              QStringLiteral("Классические: Классический")};
    const QStringList englishFan{QStringLiteral("Fan charts: Fan (colour), Fan (monochrome)")};
    const QStringList russianFan{QStringLiteral("Веерные: Веер (цветной), Веер (монохромный)")};
    const QStringList sameEnglishName{QStringLiteral("Standard: "),
                                      QStringLiteral("Standard: Standard (Portrait), Standard (Landscape), Classic")};
    struct Case {
        int locale;
        bool classicNamedStandard; // the English name of "Classic" made "Standard"
        QStringList cards, fan;    // the card charts' gallery; the fan's after a switch (none: not switched)
    };
    const Case cases[] = {
        {1031, false, english, englishFan},
        {1049, false, russian, russianFan},
        {1058, false, russian, russianFan},
        {1031, true, sameEnglishName, {}},
        {1049, true, russian, {}},
    };
    const auto eachNameStartsALine = [](const ui::IconGallery& gallery) {
        QCoreApplication::processEvents();
        QListView* view = gallery.view();
        const int lineStart = view->visualRect(view->model()->index(0, 0)).left();
        for (int row = 0; row < view->model()->rowCount(); ++row) {
            const QModelIndex i = view->model()->index(row, 0);
            if (!(i.flags() & Qt::ItemIsSelectable) && !i.data().toString().isEmpty()) {
                EXPECT_EQ(view->visualRect(i).left(), lineStart) << i.data().toString().toStdString();
            }
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.locale << (c.classicNamedStandard ? " same English name" : ""));
        master.exec(QStringLiteral("UPDATE CATEGORY SET CAT_NAME_EN = ? WHERE CAT_ID = 3"),
                    {{{}, c.classicNamedStandard ? QStringLiteral("Standard") : QStringLiteral("Classic")}});
        Localizer::instance().setLanguageByLocale(c.locale);
        ASSERT_EQ(Localizer::instance().localeId(), c.locale);
        TfmTree& w = open("Lone", 3);
        EXPECT_EQ(galleryText(*w.giTempl), c.cards);
        EXPECT_EQ(w.giTempl->checkedTag(), w.current()->data.TemplID);
        const QString portrait = c.cards == russian ? QStringLiteral("Стандарт (Портрет)") : QStringLiteral("Standard (Portrait)");
        EXPECT_EQ(w.ribbon->group(QStringLiteral("grTemplate"))->caption(),
                  GetUIString(LocRes::sTemplate) + QStringLiteral(": ") + portrait);
        // Each category's name starts a line of the gallery, before its templates.
        eachNameStartsALine(*w.giTempl);
        if (!c.fan.isEmpty()) {
            // A switch across the fan and back refills the gallery, the tab's template selected.
            w.changeKind(4);
            EXPECT_EQ(galleryText(*w.giTempl), c.fan);
            EXPECT_EQ(w.giTempl->checkedTag(), w.current()->data.TemplID);
            w.changeKind(5);
            EXPECT_EQ(galleryText(*w.giTempl), c.cards);
            EXPECT_EQ(w.giTempl->checkedTag(), 76);
        }
        window.reset();
    }
    Localizer::instance().clear();
}

// The template settings: Cancel leaves the tab, its template, its page and the
// settings as they were, whatever was changed in the dialog. OK on the
// built-in template draws the tab with the copy the dialog saved, the field
// added there filled on the cards, and the page opens where the user was.
TEST_F(ChartWindowTest, SetupCancelChangesNothingOkDrawsTheSavedCopy)
{
    const int root = ids.value(QStringLiteral("R"));
    exec(QStringLiteral("UPDATE PERS SET NPFX = 'Dr.Kinloomski' WHERE PERS_ID = ?"), {{{}, root}});
    TfmTree& w = open("R", 0);
    RecordingPage* p = page();
    p->finishLoad();
    p->scroll = QPoint(321, 654);
    const QPoint rootBefore = rootOnPage();
    const QString pageFile = QDir(w.current()->data.Folder).filePath(QStringLiteral("output_1.html"));
    const QByteArray pageBefore = fileBytes(pageFile);
    ASSERT_FALSE(pageBefore.isEmpty());
    ASSERT_FALSE(pageBefore.contains("Dr.Kinloomski")) << "the field is not on the cards yet";
    const QString tabBefore = tabState(w.current()->data);
    const auto count = [this](const char* table) {
        return master.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(table))).toInt();
    };
    const int templates = count("TEMPL"), fields = count("CARD_FIELDS");
    const int lineStyle = w.settings.LineStyle, vShift = w.settings.VShift;
    const qsizetype loads = p->files.size();
    p->calls.clear();

    ui::ScriptedModals modals;
    modals.push([](QDialog& d) {
        auto* setup = qobject_cast<TfmTreeSetup*>(&d);
        EXPECT_TRUE(setup);
        if (!setup)
            return int(QDialog::Rejected);
        setup->edCardWidth->setValue(setup->edCardWidth->value() + 24);
        setup->addField(25);
        setup->cbShowSpouse->setChecked(!setup->cbShowSpouse->isChecked());
        setup->cbLineStyle2->setChecked(true);
        return int(QDialog::Rejected);
    });
    w.bnSetupClick();
    EXPECT_EQ(modals.shown(), 1);
    EXPECT_EQ(tabState(w.current()->data), tabBefore);
    EXPECT_EQ(w.giTempl->checkedTag(), 76);
    EXPECT_EQ(p->files.size(), loads) << "no redraw";
    EXPECT_TRUE(p->calls.isEmpty()) << p->calls.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(fileBytes(pageFile), pageBefore);
    EXPECT_EQ(count("TEMPL"), templates);
    EXPECT_EQ(count("CARD_FIELDS"), fields);
    EXPECT_EQ(w.settings.LineStyle, lineStyle);
    EXPECT_EQ(w.settings.VShift, vShift);
    EXPECT_FALSE(Registry().keyExists(QStringLiteral("SOFTWARE\\KL\\fmTree"))) << "no chart setting written";

    // OK: the built-in template is saved as the user's copy with the new
    // field, and the persons are read again (a name changed meanwhile shows).
    EXPECT_TRUE(w.ribbon->group(QStringLiteral("grTemplate"))->caption().startsWith(QStringLiteral("Template: ")));
    exec(QStringLiteral("UPDATE PERS SET GIVN = 'Renamedus', DISPLAY_NAME = 'Renamedus' WHERE PERS_ID = ?"),
         {{{}, ids.value(QStringLiteral("R"))}});
    modals.push([&modals](QDialog& d) {
        auto* setup = qobject_cast<TfmTreeSetup*>(&d);
        EXPECT_TRUE(setup);
        if (!setup)
            return int(QDialog::Rejected);
        setup->addField(25);
        return okAsNewTemplate(*setup, modals);
    });
    w.bnSetupClick();
    ASSERT_EQ(modals.shown(), 3);
    const int copy = master.scalar(QStringLiteral("SELECT MAX(TEMPL_ID) FROM TEMPL")).toInt();
    EXPECT_EQ(count("TEMPL"), templates + 1);
    EXPECT_EQ(w.current()->data.TemplID, copy);
    EXPECT_EQ(w.current()->ctx.templ.TEMPL_ID, copy);
    EXPECT_EQ(w.giTempl->checkedTag(), copy);
    EXPECT_TRUE(galleryText(*w.giTempl).join(QLatin1Char('\n')).contains(QStringLiteral("Mine")));
    ASSERT_EQ(p->files.size(), loads + 1) << "one redraw";
    EXPECT_TRUE(fileBytes(pageFile).contains("Dr.Kinloomski")) << "the new field's text on the root's card";
    EXPECT_TRUE(fileBytes(pageFile).contains("Renamedus")) << "the persons read again";
    EXPECT_EQ(w.ribbon->group(QStringLiteral("grTemplate"))->caption(), QStringLiteral("Template: Mine"));
    p->calls.clear();
    p->finishLoad();
    // Where the user was, relative to the root's card, which the new field moves.
    const QPoint moved = rootOnPage() - rootBefore;
    EXPECT_TRUE(scrollsFirstTo(p->calls.last(), 321 + moved.x(), 654 + moved.y())) << p->calls.last().toStdString();
    w.close();
    Registry reg;
    reg.openKey(QStringLiteral("SOFTWARE\\KL\\fmTree"), false);
    EXPECT_EQ(reg.readInteger(QStringLiteral("TemplID"), -1), copy);
}

// A butterfly's partner chosen in the settings is the partner the redrawn
// chart shows, and a redraw of the template keeps the choice. The tab and
// the header name the couple drawn: first the partner with the highest id,
// then the chosen one.
TEST_F(ChartWindowTest, SetupPartnerChoiceOfAButterflyIsDrawn)
{
    const int w2 = ids.value(QStringLiteral("W2")), m = ids.value(QStringLiteral("M"));
    TfmTree& w = open("F", 5);
    ChartTab* t = w.current();
    ASSERT_TRUE(t && t->butterfly);
    ASSERT_TRUE(t->data.HasSeveralPartners);
    const auto partners = [t] {
        QList<int> out;
        for (const ButterflyFamily& f : t->butterfly->dxFamsT5)
            out << f.person.PERS_ID;
        return out;
    };
    const auto tabText = [&w] { return w.tcTree->tabText(w.tcTree->currentIndex()); };
    ASSERT_GT(w2, m);
    EXPECT_EQ(partners(), (QList<int>{w2, m}));
    EXPECT_TRUE(tabText().startsWith(QStringLiteral("F and W2 - "))) << tabText().toStdString();
    ui::ScriptedModals modals;
    modals.push([&modals, m](QDialog& d) {
        auto* setup = qobject_cast<TfmTreeSetup*>(&d);
        EXPECT_TRUE(setup);
        if (!setup)
            return int(QDialog::Rejected);
        setup->rbT5_1->click();
        setup->cbSelPartner->setCurrentIndex(setup->cbSelPartner->findData(m));
        return okAsNewTemplate(*setup, modals);
    });
    w.bnSetupClick();
    ASSERT_EQ(modals.shown(), 2);
    t = w.current();
    EXPECT_EQ(t->data.PartnerMode, 1);
    EXPECT_EQ(t->data.PartnerID, m);
    EXPECT_EQ(partners(), QList<int>{m});
    EXPECT_TRUE(tabText().startsWith(QStringLiteral("F and M - "))) << tabText().toStdString();
    EXPECT_EQ(w.lblHeader2->text(), QStringLiteral("F and M"));
    w.giTemplClick(77);
    EXPECT_EQ(w.current()->data.PartnerID, m);
    EXPECT_EQ(partners(), QList<int>{m});
}

// Input the window cannot use as it stands: stored settings out of range and
// a template that is gone open with the defaults; a tab folder that cannot be
// made shows the error and makes no tab; an export target that cannot be
// written shows the error, asks nothing and leaves no file.
TEST_F(ChartWindowTest, BadInputOpensWithDefaultsOrShowsTheError)
{
    struct Stored {
        const char* name;
        int value;
        int TTabData::*field;
        int opensWith;
    };
    const Stored stored[] = {
        {"Scale", -5, &TTabData::Scale, 100},
        {"OrderType", 7, &TTabData::OrderType, 1},
        {"ChildOrder", 9, &TTabData::ChildOrder, 2},
        {"TemplID", 999, &TTabData::TemplID, 76},
    };
    {
        Registry reg;
        reg.openKey(QStringLiteral("SOFTWARE\\KL\\fmTree"), true);
        for (const Stored& s : stored)
            reg.writeInteger(QString::fromLatin1(s.name), s.value);
        reg.sync();
    }
    TfmTree& w = open("R", 3);
    for (const Stored& s : stored)
        EXPECT_EQ(w.current()->data.*s.field, s.opensWith) << s.name;
    EXPECT_EQ(w.giTempl->checkedTag(), 76);
    EXPECT_TRUE(w.current()->built());
    w.close();
    window.reset();

    // The tab's folder is taken by a plain file.
    ui::ScriptedDialogs dialogs;
    const QString blocker = QDir(outputRunFolder()).filePath(QStringLiteral("tab1"));
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a folder");
    }
    dialogs.answer(ui::Button::Ok);
    window = std::make_unique<TfmTree>();
    EXPECT_FALSE(window->start(ids.value(QStringLiteral("R")), 3));
    EXPECT_EQ(window->tabCount(), 0);
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked().back().caption, GetUIString(LocRes::sError));
    EXPECT_TRUE(dialogs.asked().back().text.contains(QStringLiteral("tab1"))) << dialogs.asked().back().text.toStdString();
    window.reset();
    ASSERT_TRUE(QFile::remove(blocker));

    // An SVG export into a folder that is a plain file.
    TfmTree& v = open("R", 3);
    RecordingPage* p = page();
    p->finishLoad();
    const QString plain = QDir(tempDir->path()).filePath(QStringLiteral("plain.txt"));
    {
        QFile f(plain);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString target = plain + QStringLiteral("/a.svg");
    ui::ScriptedTaskDialogs tasks;
    dialogs.clearAsked();
    dialogs.answer(target, 1);
    dialogs.answer(ui::Button::Ok);
    v.bnExportImageClick();
    ASSERT_EQ(p->waiting.size(), 1u) << "the drawing is read from the page";
    p->answer(QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" id=\"svg2\"><g><text>A</text></g></svg>"));
    // The drawing is written from the event loop, after the page's answer.
    QCoreApplication::processEvents();
    EXPECT_FALSE(v.busy());
    ASSERT_EQ(dialogs.asked().size(), 2u);
    EXPECT_EQ(dialogs.asked().back().caption, GetUIString(LocRes::sError));
    EXPECT_TRUE(tasks.askedTasks().empty()) << "no offer to open what was not written";
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_TRUE(mainState().ConfirmAfterExport);
}

// A name typed with a picture extension chooses the format, whatever the
// type list shows: "chart.png" with the list at its first entry (SVG) is a PNG.
TEST_F(ChartWindowTest, TypedExtensionChoosesThePictureFormat)
{
    TfmTree& v = open("R", 3);
    RecordingPage* p = page();
    p->finishLoad();
    ui::ScriptedDialogs dialogs;
    ui::ScriptedTaskDialogs tasks;
    mainState().ConfirmAfterExport = false;
    const QString target = QDir(tempDir->path()).filePath(QStringLiteral("chart.png"));
    dialogs.answer(target, 1);
    v.bnExportImageClick();
    ASSERT_EQ(p->waiting.size(), 1u) << "the drawing is read from the page";
    p->answer(QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" id=\"svg2\" width=\"200\" height=\"100\" "
                             "viewBox=\"0 0 200 100\"><g><rect x=\"10\" y=\"10\" width=\"50\" height=\"50\" "
                             "fill=\"#000000\"/></g></svg>"));
    ASSERT_TRUE(pumpUntil([&] { return !v.busy(); }, 60000));
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(8).startsWith("\x89PNG")) << "a PNG, not an SVG under a PNG name";
}

// A switch across the fan takes template and options from the settings but
// keeps the zoom the tab stands at.
TEST_F(ChartWindowTest, KindSwitchAcrossTheFanKeepsTheZoom)
{
    {
        Registry reg;
        reg.openKey(QStringLiteral("SOFTWARE\\KL\\fmTree"), true);
        reg.writeInteger(QStringLiteral("Scale"), 50);
        reg.sync();
    }
    TfmTree& w = open("R", 3);
    w.bnSc250Click(150);
    for (int kind : {4, 0}) {
        w.changeKind(kind);
        EXPECT_EQ(w.current()->data.TreeType, kind);
        EXPECT_EQ(w.current()->data.Scale, 150) << kind;
        EXPECT_EQ(w.bnScaleStatus->text(), QStringLiteral("150 %")) << kind;
    }
}

// A template chosen in the gallery redraws the page, which opens where the
// user had scrolled to, not on the root again.
TEST_F(ChartWindowTest, GalleryRedrawKeepsTheScrollPosition)
{
    TfmTree& w = open("R", 3);
    RecordingPage* p = page();
    p->finishLoad();
    ASSERT_TRUE(p->calls.last().contains(QStringLiteral("'N' + id")));
    const QString onRoot = p->calls.last();
    p->scroll = QPoint(40, 1230);
    // The view keeps its place relative to the root's card, which the new template moves.
    const QPoint before = rootOnPage();
    w.giTemplClick(77);
    p->calls.clear();
    p->finishLoad();
    const QPoint moved = rootOnPage() - before;
    EXPECT_NE(moved, QPoint()) << "the templates place the root apart";
    EXPECT_TRUE(scrollsFirstTo(p->calls.last(), 40 + moved.x(), 1230 + moved.y())) << p->calls.last().toStdString();
    EXPECT_EQ(w.current()->data.TemplID, 77);
    // A new tab starts on its root again.
    w.SelectedPersID = ids.value(QStringLiteral("R"));
    w.bnTree1Click(3);
    page()->finishLoad();
    EXPECT_EQ(page()->calls.last(), onRoot);
}

// Without the browser engine's helper program every window that shows pages
// tells the user why and does not open (the engine would end the program).
TEST_F(ChartWindowTest, WindowsWithPagesRefuseWithoutTheBrowserEngine)
{
    MissingEngineHelper missing;
    EXPECT_FALSE(ShowTree(ids.value(QStringLiteral("R")), 3));
    missing.expectTold("chart window");
    TreeSetupHost host;
    TBackData back;
    QStringList tags;
    bool changed = false;
    int templId = 76;
    EXPECT_FALSE(ShowTreeSetup(host, 1, -1, 3, back, tags, changed, templId));
    missing.expectTold("template settings and preview");
    EXPECT_FALSE(ShowBackSetup(back));
    missing.expectTold("background placement");
    EXPECT_TRUE(pages.empty()) << "no chart page was made";
}

// A butterfly of a thousand ancestors shows its progress while its persons
// are read, up to the three tables' rows, and hides it at the end.
TEST_F(ChartWindowTest, ButterflyBuildShowsProgress)
{
    const int root = pedigree(10);
    window = std::make_unique<TfmTree>();
    QList<int> values;
    int maximum = 0;
    QObject::connect(window->pbMain, &QProgressBar::valueChanged, window.get(), [&](int v) {
        values << v;
        maximum = window->pbMain->maximum();
    });
    ASSERT_TRUE(window->start(root, 5));
    const ButterflyChart& chart = *window->current()->butterfly;
    const int rows = static_cast<int>(chart.dxNodesT5.size() + chart.dxChildsT5.size() + chart.dxFamsT5.size());
    ASSERT_GE(rows, 1000);
    EXPECT_GE(values.size(), 3) << "the bar moves during the build";
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    EXPECT_EQ(maximum, rows);
    EXPECT_GE(values.last(), rows * 3 / 4);
    EXPECT_FALSE(window->pbMain->isVisible()) << "hidden once built";
}

// A window narrower than its ribbon gives up the template gallery's second
// column before any group loses its captions: the Export buttons keep theirs
// in Russian and Ukrainian on a 1,600 px screen. Narrower still, the
// rightmost groups show icons only; wide again, captions and column come
// back, the chosen template still chosen.
TEST_F(ChartWindowTest, NarrowWindowGivesUpAGalleryColumnBeforeAnyCaption)
{
    ShippedLanguages shipped;
    ASSERT_TRUE(shipped.loaded());
    const auto settle = [] {
        for (int i = 0; i < 8; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        }
    };
    struct Step {
        int width;
        int columns;
        bool exportCaptions;
    };
    const struct {
        int locale;
        const char* suffix;
        std::vector<Step> steps;
    } languages[] = {
        {1033, "", {{1900, 2, true}, {1600, 2, true}, {1250, 1, true}, {1000, 1, false}, {1900, 2, true}}},
        {1049, "-ru", {{1900, 2, true}, {1600, 1, true}, {1000, 1, false}, {1900, 2, true}}},
        {1058, "-uk", {{1900, 2, true}, {1600, 1, true}, {1000, 1, false}, {1900, 2, true}}},
    };
    for (const auto& language : languages) {
        SCOPED_TRACE(language.locale);
        shipped.use(language.locale);
        TfmTree& w = open("R", 3);
        ui::RibbonGroup* exports = w.ribbon->group(QStringLiteral("grExport"));
        ASSERT_NE(exports, nullptr);
        const int checked = w.giTempl->checkedTag();
        for (const Step& step : language.steps) {
            SCOPED_TRACE(step.width);
            w.resize(step.width, 800);
            settle();
            EXPECT_EQ(w.giTempl->ribbonColumnsShown(), step.columns);
            for (const QToolButton* b : exports->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly)) {
                if (b->isVisible()) {
                    EXPECT_EQ(b->toolButtonStyle() == Qt::ToolButtonTextUnderIcon, step.exportCaptions) << b->text().toStdString();
                }
            }
            EXPECT_LE(exports->mapTo(&w, QPoint(exports->width(), 0)).x(), w.width());
            EXPECT_EQ(w.giTempl->checkedTag(), checked);
            if (step.width == 1600 && step.columns == 1) {
                const QString folder = binDir() + QStringLiteral("../screenshots");
                QDir().mkpath(folder);
                EXPECT_TRUE(w.grab().save(folder + QStringLiteral("/chart-window-1600%1.png").arg(QLatin1String(language.suffix))));
            }
        }
        window.reset();
    }
    Localizer::instance().clear();
}

// A template's name of any length leaves the ribbon as it stands: the band
// keeps its height (no sideways scroll bar comes or goes, so the chart's view
// keeps its size) and the template group its width; a name longer than the
// group shows cut, whole in the caption's hint.
TEST_F(ChartWindowTest, TheTemplateNameNeverResizesTheRibbon)
{
    const QString longName = QStringLiteral("Cards of the whole family with every date, place and note ").repeated(4).trimmed();
    master.exec(QStringLiteral("UPDATE TEMPL SET TEMPL_NAME = 'A', TEMPL_NAME_EN = 'A' WHERE TEMPL_ID = 76"));
    master.exec(QStringLiteral("UPDATE TEMPL SET TEMPL_NAME = ?, TEMPL_NAME_EN = ? WHERE TEMPL_ID = 77"),
                {{{}, longName}, {{}, longName}});
    TfmTree& w = open("R", 3);
    w.resize(1200, 800);
    ui::RibbonGroup* group = w.ribbon->group(QStringLiteral("grTemplate"));
    ASSERT_NE(group, nullptr);
    auto* caption = group->findChild<QLabel*>(QStringLiteral("grTemplate_caption"));
    ASSERT_NE(caption, nullptr);
    const auto settle = [] {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    };
    w.giTemplClick(76);
    settle();
    ASSERT_TRUE(group->caption().endsWith(QStringLiteral(": A"))) << group->caption().toStdString();
    EXPECT_EQ(caption->text(), group->caption());
    EXPECT_TRUE(caption->toolTip().isEmpty());
    const int band = w.ribbon->height();
    const int width = group->width();

    w.giTemplClick(77);
    settle();
    EXPECT_TRUE(group->caption().endsWith(longName)) << group->caption().toStdString();
    EXPECT_EQ(w.ribbon->height(), band);
    EXPECT_EQ(group->width(), width);
    EXPECT_NE(caption->text(), group->caption());
    EXPECT_TRUE(caption->text().endsWith(QChar(0x2026))) << caption->text().toStdString();
    EXPECT_LE(caption->fontMetrics().horizontalAdvance(caption->text()), caption->width());
    EXPECT_TRUE(caption->toolTip().contains(longName));

    w.giTemplClick(76);
    settle();
    EXPECT_EQ(w.ribbon->height(), band);
    EXPECT_EQ(caption->text(), group->caption());
}

} // namespace kl::test

namespace kl::test {

// The template manager opens on the tab of every kind and lists that kind's
// templates: the fan's from their own table, which has no order column.
TEST_F(ChartWindowTest, TemplateManagerOpensOnEveryKind)
{
    TemplateSave s;
    s.insert = true;
    s.fan = true;
    s.name = QStringLiteral("My fan");
    s.values = TemplateRow::loadFan(master, 1);
    s.cardFields = loadCardFields(master);
    saveTemplate(master, &conn(), QDir(tempDir->path()).filePath(QStringLiteral("BGR")), s);
    ui::ScriptedModals modals;
    for (int kind = 0; kind <= 5; ++kind) {
        TfmTree& w = open("R", kind);
        const QString table = kind == 4 ? QStringLiteral("TEMPL_C") : QStringLiteral("TEMPL");
        std::vector<int> expected;
        db::Statement ids(master, QStringLiteral("SELECT TEMPL_ID FROM %1").arg(table));
        while (ids.step())
            expected.push_back(static_cast<int>(ids.int64(0)));
        int listed = -1;
        modals.push([&](QDialog& d) {
            auto* manager = qobject_cast<TfmTempl*>(&d);
            EXPECT_TRUE(manager) << "kind " << kind << ": " << d.objectName().toStdString();
            if (!manager)
                return int(QDialog::Rejected);
            listed = 0;
            for (int g = 0; g < manager->grdTempl->topLevelItemCount(); ++g)
                listed += manager->grdTempl->topLevelItem(g)->childCount();
            for (const int id : expected)
                EXPECT_TRUE(manager->selectTemplate(id)) << "kind " << kind << ", template " << id;
            return int(QDialog::Rejected);
        });
        w.bnTemplManageClick();
        EXPECT_EQ(modals.shown(), kind + 1) << "kind " << kind;
        EXPECT_EQ(listed, static_cast<int>(expected.size())) << "kind " << kind;
        w.close();
        window.reset();
    }
}

// The chart window is a window of its own, named after its chart and with the
// chart's icon, and modal for the whole program: minimised, it is found in the
// task bar.
TEST_F(ChartWindowTest, WindowOfItsOwnNamedAfterItsChart)
{
    ui::ScriptedModals modals;
    modals.push([&](QDialog& d) {
        auto& w = static_cast<TfmTree&>(d);
        EXPECT_TRUE(w.isWindow());
        EXPECT_EQ(w.windowType(), Qt::Window);
        EXPECT_FALSE(w.parentWidget());
        EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        EXPECT_EQ(w.windowModality(), Qt::ApplicationModal);
        EXPECT_FALSE(w.windowIcon().isNull());
        const QString chart = w.tcTree->tabText(0);
        EXPECT_TRUE(chart.contains(GetUIString(LocRes::sGraph3))) << chart.toStdString();
        EXPECT_EQ(w.windowTitle(), chart + QStringLiteral(" - ") + GetUIString(LocRes::sViewTree));
        // Another kind renames it.
        w.changeKind(5);
        EXPECT_TRUE(w.windowTitle().startsWith(w.tcTree->tabText(0))) << w.windowTitle().toStdString();
        EXPECT_TRUE(w.windowTitle().contains(GetUIString(LocRes::sBaterfly2))) << w.windowTitle().toStdString();
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(ShowTree(ids.value(QStringLiteral("R")), 3));
    EXPECT_EQ(modals.shown(), 1);
}

} // namespace kl::test
