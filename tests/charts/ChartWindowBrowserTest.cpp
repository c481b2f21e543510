// The chart window with its real browser: drag editing in the page, the SVG
// and picture exports, the print preview, and the pictures of the window.
#include "ChartFixture.h"
#include "ChartPageEval.h"
#include "PictureStats.h"

#include "charts/engine/CardSupport.h"
#include "charts/export/ChartExport.h"
#include "charts/export/DrawingRaster.h"
#include "charts/export/PageGrabber.h"
#include "charts/export/PrintGrid.h"
#include "charts/export/TfmPrintPreview.h"
#include "charts/templates/TemplateStore.h"
#include "charts/window/ChartPage.h"
#include "charts/window/TfmTree.h"
#include "platform/ui/Ribbon.h"
#include "common/MainState.h"
#include "common/strings/UIStrings.h"
#include "common/utils/OutputFolder.h"
#include "database/TdmMain.h"
#include "platform/settings/Registry.h"
#include "platform/shell/OpenUrl.h"
#include "platform/text/ScriptCall.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/TaskDialog.h"
#include "support/CollapseTree.h"
#include "support/TestPictures.h"
#include "support/web/WebStandIn.h"
#include "support/Wait.h"

#include <cmath>

#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QTest>
#include <QElapsedTimer>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPdfWriter>
#include <QProcess>
#include <QRegion>
#include <QRegularExpression>
#include <QTabWidget>
#include <QXmlStreamReader>

using namespace kl;
using namespace kl::charts;

namespace kl::test {

namespace {

void setScaleImage(int value)
{
    Registry reg;
    reg.openKey(QStringLiteral("SOFTWARE\\KL\\fmSetup"), true);
    if (value < 0)
        reg.deleteValue(QStringLiteral("ScaleImage"));
    else
        reg.writeInteger(QStringLiteral("ScaleImage"), value);
    reg.sync();
}

} // namespace

class ChartWindowBrowserTest : public FamilyChartTest {
public:
    void SetUp() override
    {
        FamilyChartTest::SetUp();
        WebStandIn::install();
        TdmMain::connectTo(dm->ADOConnectionM, master.path());
        Registry().deleteKey(QStringLiteral("SOFTWARE\\KL\\fmTree"));
        // Realistic cards: names on the first line, photos of some.
        const QColor coats[] = {QColor(0x30, 0x50, 0x80), QColor(0x80, 0x30, 0x50), QColor(0x50, 0x70, 0x30)};
        int i = 0;
        for (const char* who : {"R", "RW", "F", "M", "S", "D"})
            exec(QStringLiteral("UPDATE PERS SET IMAGE_FOTO = ? WHERE PERS_ID = ?"),
                 {{{}, cardPortrait(coats[i++ % 3])}, {{}, ids.value(QString::fromLatin1(who))}});
        const std::pair<const char*, const char*> names[] = {
            {"R", "Ivan Petrov"},      {"RW", "Maria Petrova"},   {"F", "Pyotr Petrov"},     {"M", "Anna Petrova"},
            {"S", "Sergei Petrov"},    {"D", "Olga Petrova"},     {"GF", "Nikolai Petrov"},  {"GM", "Elena Petrova"},
            {"B", "Alexei Petrov"},    {"GS", "Dmitri Petrov"},   {"U", "Fyodor Petrov"},    {"W2", "Vera Orlova"},
            {"H2", "Boris Sokolov"},   {"HB", "Pavel Petrov"},    {"MB", "Roman Sokolov"},   {"BW", "Irina Petrova"},
            {"BC", "Mikhail Petrov"},  {"HBW", "Nina Petrova"},   {"HBC", "Daria Petrova"},  {"RWF", "Oleg Volkov"},
            {"RWM", "Tatiana Volkova"}, {"SW", "Yulia Petrova"},  {"GSW", "Ksenia Lebedeva"}, {"GSWF", "Artem Lebedev"},
            {"GSWM", "Sofia Lebedeva"}};
        for (const auto& [key, name] : names) {
            const QStringList parts = QString::fromUtf8(name).split(QLatin1Char(' '));
            exec(QStringLiteral("UPDATE PERS SET DISPLAY_NAME = ?, GIVN = ?, SURN = ? WHERE PERS_ID = ?"),
                 {{{}, QString::fromUtf8(name)}, {{}, parts.value(0)}, {{}, parts.value(1)},
                  {{}, ids.value(QString::fromLatin1(key))}});
        }
        mainState().ConfirmAfterExport = false;
    }
    void TearDown() override
    {
        PageGrabber::setTileSide(0);
        window.reset();
        removeOutputRunFolder();
        FamilyChartTest::TearDown();
    }
    TfmTree& open(const char* root, int kind, QSize size = QSize(1600, 1000))
    {
        window = std::make_unique<TfmTree>();
        window->foldCardsFrom = foldCardsFrom;
        EXPECT_TRUE(window->start(ids.value(QString::fromLatin1(root)), kind));
        window->resize(size);
        window->show();
        EXPECT_TRUE(pumpUntil([this] { return window->current() && window->current()->pageLoaded; }));
        return *window;
    }
    // The print picture of the window's current tab.
    PrintSource printSourceOf(TfmTree& w)
    {
        PrintSource source;
        bool done = false;
        w.printSource([&](PrintSource s, const QString&) {
            source = std::move(s);
            done = true;
        });
        EXPECT_TRUE(pumpUntil([&] { return done; }, 60000));
        return source;
    }
    QVariant eval(const QString& script) { return evalInChart(*window, script); }
    bool painted() { return chartPainted(*window); }
    QString screenshotPath(const char* name)
    {
        const QString folder = binDir() + QStringLiteral("../screenshots");
        QDir().mkpath(folder);
        return folder + QLatin1Char('/') + QString::fromLatin1(name);
    }

    std::unique_ptr<TfmTree> window;
    int foldCardsFrom = kFoldCardsFrom;
};

TEST_F(ChartWindowBrowserTest, CardDraggedInThePageIsStoredSnapped)
{
    TfmTree& w = open("R", 3);
    const int d = ids.value(QStringLiteral("D"));
    w.bnEditMode->trigger();
    EXPECT_TRUE(pumpUntil([&] { return w.canvasBox->isVisible(); }));
    EXPECT_TRUE(painted());
    EXPECT_TRUE(w.grab().save(screenshotPath("chart-window-edit-mode.png")));
    // The canvas size box that edit mode shows fits the ribbon's band: no
    // group, its own and the template group's caption included, is squeezed.
    ASSERT_TRUE(w.canvasBox->isVisible());
    for (const ui::RibbonGroup* group : w.ribbon->findChildren<ui::RibbonGroup*>()) {
        const auto* caption = group->findChild<QLabel*>(group->objectName() + QStringLiteral("_caption"));
        if (group->isVisible() && caption) {
            EXPECT_GE(group->height(), group->minimumSizeHint().height()) << group->objectName().toStdString();
            EXPECT_LE(caption->mapTo(w.ribbon, QPoint(0, caption->height())).y(), w.ribbon->height())
                << group->objectName().toStdString();
        }
    }
    EXPECT_TRUE(eval(QStringLiteral("document.querySelectorAll('g.draggable').length")).toInt() > 0);
    // 14 right and 26 up in drawing units, through the page's own handlers.
    eval(QStringLiteral(
             "(function () { var g = document.getElementById('N%1'); var el = g.querySelector('use, rect');"
             " var svg = document.getElementById('svg2'); var m = svg.getScreenCTM(); var r = el.getBoundingClientRect();"
             " var x = r.left + 5, y = r.top + 5;"
             " el.dispatchEvent(new MouseEvent('mousedown', {bubbles: true, clientX: x, clientY: y}));"
             " svg.dispatchEvent(new MouseEvent('mousemove', {bubbles: true, clientX: x + 14 * m.a, clientY: y - 26 * m.d}));"
             " svg.dispatchEvent(new MouseEvent('mouseup', {bubbles: true, clientX: x + 14 * m.a, clientY: y - 26 * m.d}));"
             " return g.getAttribute('offsetx') + ',' + g.getAttribute('offsety'); })()")
             .arg(d));
    bool stored = false;
    w.bnEditMode->setChecked(false);
    w.bnEditModeClick(false, [&stored] { stored = true; });
    ASSERT_TRUE(pumpUntil([&] { return stored; }));
    EXPECT_EQ(scalar(QStringLiteral("SELECT OFFSET_X || ',' || OFFSET_Y FROM DRAG_INFO WHERE PERS_ID = ?"), {{{}, d}})
                  .toString(),
              QStringLiteral("10,-30"));
    EXPECT_EQ(count(QStringLiteral("DRAG_INFO")), 1);

    // An element id holding a quote, a backslash and a script end reaches the page intact.
    const QString odd = QStringLiteral("p'x\\y</script>\"z");
    eval(QStringLiteral("(function () { var p = document.createElementNS('http://www.w3.org/2000/svg', 'path');"
                        " p.id = %1; document.getElementById('svg2').appendChild(p); return 1; })()")
             .arg(text::jsonLiteral(odd)));
    eval(text::scriptCall(QStringLiteral("setPath"), {odd, QStringLiteral("M 1 2 H 30")}));
    EXPECT_EQ(eval(QStringLiteral("document.getElementById(%1).getAttribute('d')").arg(text::jsonLiteral(odd))).toString(),
              QStringLiteral("M 1 2 H 30"));
}

TEST_F(ChartWindowBrowserTest, SvgExportIsAStandAloneDrawing)
{
    const QString odd = QStringLiteral("<b>\"A & B\"</b>");
    exec(QStringLiteral("UPDATE PERS SET DISPLAY_NAME = ?, SURN = ?, GIVN = ? WHERE PERS_ID = ?"),
         {{{}, odd}, {{}, odd}, {{}, odd}, {{}, ids.value(QStringLiteral("B"))}});
    TfmTree& w = open("R", 3);
    TempDir out;
    const QString file = out.path() + QStringLiteral("/a.svg");
    const ExportEnd written = exportSvgFile(w, file);
    ASSERT_TRUE(written.ended);
    ASSERT_TRUE(written.ok) << written.error.toStdString();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_FALSE(bytes.contains("PERS_"));
    EXPECT_FALSE(bytes.contains("makeDraggable"));
    EXPECT_FALSE(bytes.contains("images\\"));
    QXmlStreamReader xml(bytes.mid(3));
    QString texts;
    QStringList links;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isCharacters())
            texts += xml.text();
        if (xml.isStartElement() && xml.name() == QLatin1String("image"))
            links << xml.attributes().value(QStringLiteral("http://www.w3.org/1999/xlink"), QStringLiteral("href")).toString();
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    // The name is wider than its card: shortened at its end, still text.
    EXPECT_TRUE(texts.contains(QStringLiteral("<b>\"A &")));
    ASSERT_FALSE(links.isEmpty());
    for (const QString& link : links) {
        EXPECT_TRUE(link.startsWith(QStringLiteral("a.svg_images/"))) << link.toStdString();
        EXPECT_TRUE(QFileInfo::exists(out.path() + QLatin1Char('/') + link)) << link.toStdString();
    }

    // A target that cannot be written (its folder is a file) fails the export and leaves nothing.
    const QString locked = out.path() + QStringLiteral("/locked");
    QFile blocker(locked);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const ExportEnd refused = exportSvgFile(w, locked + QStringLiteral("/b.svg"));
    ASSERT_TRUE(refused.ended);
    EXPECT_FALSE(refused.ok);
    EXPECT_FALSE(QFileInfo::exists(locked + QStringLiteral("/b.svg")));

    // For a drawing program: the same drawing as "export/export_<yyyymmdd-hhnnss>.svg"
    // in the data folder, handed to the desktop's program for SVG files.
    QList<QUrl> opened;
    shell::setUrlOpener([&opened](const QUrl& url) {
        opened << url;
        return true;
    });
    w.bnExportVisioClick();
    const bool wasOpened = pumpUntil([&] { return !opened.isEmpty(); });
    shell::setUrlOpener(nullptr);
    ASSERT_TRUE(wasOpened);
    const QFileInfo drawing(opened.front().toLocalFile());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^export_\\d{8}-\\d{6}\\.svg$")).match(drawing.fileName()).hasMatch())
        << drawing.fileName().toStdString();
    EXPECT_EQ(drawing.dir().dirName(), QStringLiteral("export"));
    ASSERT_TRUE(drawing.exists());
    QFile visio(drawing.filePath());
    ASSERT_TRUE(visio.open(QIODevice::ReadOnly));
    EXPECT_FALSE(visio.readAll().contains("PERS_"));
    EXPECT_TRUE(QFileInfo(drawing.filePath() + QStringLiteral("_images")).isDir());

    // No program for SVG files: the user is told, the drawing stays.
    shell::setUrlOpener([&opened](const QUrl& url) {
        opened << url;
        return false;
    });
    ui::ScriptedDialogs dialogs;
    dialogs.answer(ui::Button::Ok);
    opened.clear();
    w.bnExportVisioClick();
    const bool told = pumpUntil([&] { return !dialogs.asked().empty(); });
    shell::setUrlOpener(nullptr);
    ASSERT_TRUE(told);
    EXPECT_EQ(dialogs.asked().front().text, GetUIString(LocRes::sErrorVisio));
    EXPECT_EQ(dialogs.asked().front().icon, ui::Icon::Error);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(opened.front().toLocalFile()));
}

TEST_F(ChartWindowBrowserTest, PictureExportsHaveTheSettingsSize)
{
    TfmTree& w = open("R", 3);
    // The whole drawing, whatever the window's zoom.
    w.bnSc250Click(25);
    const QStringList box = eval(QStringLiteral("document.getElementById('svg2').getAttribute('viewBox')"))
                                .toString()
                                .split(QLatin1Char(' '));
    ASSERT_EQ(box.size(), 4);
    const QSize drawing(box[2].toInt(), box[3].toInt());
    TempDir out;
    struct Case {
        int scaleImage;
        double factor;
    };
    const Case cases[] = {{4, 3}, {3, 2}, {-1, 1}};
    for (const Case& c : cases) {
        setScaleImage(c.scaleImage);
        const QString file = out.path() + QStringLiteral("/c%1.jpg").arg(c.scaleImage);
        const ExportEnd end = exportPicture(w, 3, file);
        ASSERT_TRUE(end.ended);
        ASSERT_TRUE(end.ok) << end.error.toStdString();
        EXPECT_EQ(QImageReader(file).size(), drawing * c.factor) << c.scaleImage;
    }
    setScaleImage(-1);
}

TEST_F(ChartWindowBrowserTest, PrintPreviewPagesPdfAndScreenshots)
{
    mainState().ShowHeaderTree = true;
    TfmTree& w = open("R", 3);
    mainState().ShowHeaderTree = false;
    w.dpNodes->show();
    const QImage shot = windowShowingChart(w);
    EXPECT_TRUE(hasContent(shot));
    EXPECT_TRUE(shot.save(screenshotPath("chart-window.png")));

    const PrintSource source = printSourceOf(w);
    ASSERT_TRUE(source.draw);
    EXPECT_EQ(source.factor, 2);
    {
        TfmPrintPreview preview;
        ASSERT_TRUE(preview.open(source));
        preview.resize(1400, 900);
        preview.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&preview));
        EXPECT_TRUE(preview.grab().save(screenshotPath("chart-print-preview.png")));
        preview.close();
    }

    // The page grid of a known bitmap.
    TempDir dir;
    const QString known = dir.path() + QStringLiteral("/print.bmp");
    QImage big(2000, 3000, QImage::Format_RGB32);
    big.fill(Qt::white);
    ASSERT_TRUE(big.save(known));
    TfmPrintPreview preview;
    ASSERT_TRUE(preview.open(known, 2));
    EXPECT_EQ(preview.bnInfo->text(), QStringLiteral("Number of Pages: 4 (2 x 2)"));
    EXPECT_EQ(preview.bnInfoPaper->text(), QStringLiteral("Format A4, Portrait, Scale 100 %"));
    preview.setPrintScale(50);
    EXPECT_EQ(preview.PageCount, 1);
    preview.setPrintScale(0);
    EXPECT_EQ(preview.layout().scale, 5);
    preview.findChild<QAction*>(QStringLiteral("bnScale100"))->trigger();
    EXPECT_EQ(preview.PageCount, 4);
    const auto pagesOf = [](const QString& pdf) {
        QFile f(pdf);
        f.open(QIODevice::ReadOnly);
        const QByteArray b = f.readAll();
        return b.count("/Type /Page\n") + b.count("/Type /Page ") + b.count("/Type /Page\r") + b.count("/Type /Page>");
    };
    {
        QPdfWriter two(dir.path() + QStringLiteral("/two.pdf"));
        preview.PrintPages(2, 3, two);
    }
    EXPECT_EQ(pagesOf(dir.path() + QStringLiteral("/two.pdf")), 2);
    preview.bnLang->trigger();
    ASSERT_TRUE(preview.SaveToPdf(dir.path() + QStringLiteral("/all.pdf")));
    EXPECT_EQ(pagesOf(dir.path() + QStringLiteral("/all.pdf")), preview.PageCount);
    QFile all(dir.path() + QStringLiteral("/all.pdf"));
    ASSERT_TRUE(all.open(QIODevice::ReadOnly));
    const QByteArray pdf = all.readAll();
    // Landscape A4: the media box is wider than high.
    const qsizetype box = pdf.indexOf("/MediaBox");
    ASSERT_GE(box, 0);
    const QList<QByteArray> dims = pdf.mid(box, 60).split('[').value(1).split(']').value(0).trimmed().split(' ');
    ASSERT_EQ(dims.size(), 4);
    EXPECT_GT(dims[2].toDouble(), dims[3].toDouble());
    preview.bnA5->trigger();
    preview.close();
    Registry reg;
    reg.openKey(QStringLiteral("SOFTWARE\\KL\\fmPrintPreview"), false);
    EXPECT_EQ(reg.readInteger(QStringLiteral("PaperSize")), 1);
}

// A chart printed to PDF over several pages: each page, read back from the
// file, is its part of the whole chart drawn at once, on white.
TEST_F(ChartWindowBrowserTest, PrintToPdfGivesTheWholeChartPageByPage)
{
    TfmTree& w = open("R", 3);
    // The window's zoom is not the print's.
    w.bnSc250Click(25);
    const PrintSource source = printSourceOf(w);
    ASSERT_TRUE(source.draw);
    const QSize size = source.size;
    TfmPrintPreview preview;
    ASSERT_TRUE(preview.open(source));
    preview.bnA5->trigger();
    preview.bnLang->trigger();
    preview.bnShowLine->setChecked(false);
    preview.UpdatePreview();
    const PrintGrid grid = computePrintGrid(size, preview.layout());
    // The whole chart in one picture, to cut the pages' parts from; the last
    // pages reach past the chart, where the paper stays white.
    const QSize extent(grid.xs.back(), grid.ys.back());
    const QImage whole = source.draw(QRect(QPoint(0, 0), extent), extent / 2);
    ASSERT_FALSE(whole.isNull());
    ASSERT_GE(preview.PageCount, 4) << "a chart of several pages";
    TempDir dir;
    const QString pdf = dir.path() + QStringLiteral("/chart.pdf");
    ASSERT_TRUE(preview.SaveToPdf(pdf));
    QProcess render;
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-png"), pdf,
                                             dir.path() + QStringLiteral("/page")});
    ASSERT_TRUE(render.waitForFinished(60000));
    ASSERT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
    const QFileInfoList pages = QDir(dir.path()).entryInfoList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name);
    ASSERT_EQ(pages.size(), preview.PageCount);
    int inked = 0;
    QRegion covered;
    for (int n = 1; n <= pages.size(); ++n) {
        const QImage page = QImage(pages[n - 1].filePath()).convertToFormat(QImage::Format_RGB32);
        const QRect area = grid.page(n);
        covered += area;
        const QRect half(area.topLeft() / 2, area.size() / 2);
        const QImage part = whole.copy(half).scaled(page.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        qint64 dark = 0, ink = 0, difference = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const int g = qGray(page.pixel(x, y));
                dark += g < 40;
                ink += g < 200;
                difference += std::abs(g - qGray(part.pixel(x, y)));
            }
        const qint64 pixels = qint64(page.width()) * page.height();
        EXPECT_LT(dark * 4, pixels) << "page " << n << " is not mostly black";
        EXPECT_LT(double(difference) / pixels, 12.0) << "page " << n << " is its part of the chart";
        inked += ink > 0;
    }
    EXPECT_TRUE((QRegion(QRect(QPoint(0, 0), size)) - covered).isEmpty()) << "the pages together are the whole chart";
    EXPECT_GE(inked, 2);

    // The pages are drawing with real texts: every person's name can be read
    // from the file, and no page is a picture.
    const auto run = [](const QString& tool, const QStringList& args) {
        QProcess p;
        p.start(tool, args);
        EXPECT_TRUE(p.waitForFinished(60000)) << tool.toStdString();
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    const QString text = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).simplified();
    const QStringList names = eval(QStringLiteral("Array.prototype.map.call(document.querySelectorAll('g.g_node text tspan[font-weight]'),"
                                                  " function (t) { return t.textContent.trim(); }).filter(String).join('|')"))
                                  .toString()
                                  .split(QLatin1Char('|'), Qt::SkipEmptyParts);
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names)
        EXPECT_TRUE(text.contains(name.simplified())) << name.toStdString();
    // The persons' photos stay pictures; nothing the size of a page is one.
    const QStringList images = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : images.mid(2)) {
        const QStringList cols = line.simplified().split(QLatin1Char(' '));
        EXPECT_LT(cols.value(3).toInt(), 600) << line.toStdString();
    }
    preview.close();
}

// A chart larger than the window opens at its root person, and a template
// switch keeps the place the user was at.
TEST_F(ChartWindowBrowserTest, LargeChartOpensAtTheRootPerson)
{
    const int root = pedigree(7);
    window = std::make_unique<TfmTree>();
    ASSERT_TRUE(window->start(root, 0));
    window->resize(1200, 800);
    window->show();
    ASSERT_TRUE(pumpUntil([this] { return window->current() && window->current()->pageLoaded; }));
    TfmTree& w = *window;
    const PersNode* r = w.current()->pedigree->tables().pers(root);
    ASSERT_TRUE(r);
    // The page moves to the root person once it is laid out.
    EXPECT_TRUE(pumpUntil([&] {
        return eval(QStringLiteral("(function () { var r = document.getElementById('N%1').getBoundingClientRect();"
                                   " var x = r.left + r.width / 2, y = r.top + r.height / 2;"
                                   " return x >= 0 && y >= 0 && x < window.innerWidth && y < window.innerHeight; })()")
                        .arg(root))
            .toBool();
    }));
    const int bandHeight = w.ribbon->height();
    const QRect view(eval(QStringLiteral("window.scrollX")).toInt(), eval(QStringLiteral("window.scrollY")).toInt(),
                     eval(QStringLiteral("window.innerWidth")).toInt(), eval(QStringLiteral("window.innerHeight")).toInt());
    const QVariantList box = eval(QStringLiteral("(function () { var r = document.getElementById('N%1').getBoundingClientRect();"
                                                 " return [r.left + window.scrollX, r.top + window.scrollY, r.width, r.height]; })()")
                                      .arg(root))
                                 .toList();
    ASSERT_EQ(box.size(), 4);
    const QPoint centre(box[0].toInt() + box[2].toInt() / 2, box[1].toInt() + box[3].toInt() / 2);
    EXPECT_TRUE(view.contains(centre)) << "view " << view.x() << "," << view.y() << " " << view.width() << "x" << view.height()
                                       << " root at " << centre.x() << "," << centre.y();
    EXPECT_GT(view.x() + view.y(), 0);

    // The Menu key opens the chart menu at the view's centre.
    QWidget* browser = w.current()->page->widget();
    QWidget* keys = browser->focusProxy() ? browser->focusProxy() : browser;
    QKeyEvent menuKey(QEvent::KeyPress, Qt::Key_Menu, Qt::NoModifier);
    QCoreApplication::sendEvent(keys, &menuKey);
    ASSERT_TRUE(pumpUntil([&] { return w.pmTree->isVisible(); }, kl::test::kWaitMs));
    EXPECT_LT((w.pmTree->pos() - browser->mapToGlobal(browser->rect().center())).manhattanLength(), 4);
    w.pmTree->hide();

    // Another template moves the cards: the view keeps its place relative to
    // the root's card, which stands where it stood on the screen unless the
    // page's edge stops the view. (The template's name in the ribbon never
    // changes the band's height, so the view keeps its size.)
    const QPoint rootOnScreen = centre - view.topLeft();
    const QString rootBox = QStringLiteral("(function () { var r = document.getElementById('N%1').getBoundingClientRect();"
                                           " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
                                .arg(root);
    // The window learns where the page stands from the browser, a moment after the page scrolled.
    ASSERT_TRUE(pumpUntil([&] { return w.current()->page->scrollPosition() == view.topLeft(); }, kl::test::kWaitMs));
    w.giTemplClick(77);
    ASSERT_TRUE(pumpUntil([&] { return w.current()->pageLoaded && w.current()->data.TemplID == 77; }));
    const auto place = [&] {
        return QPoint(eval(QStringLiteral("window.scrollX")).toInt(), eval(QStringLiteral("window.scrollY")).toInt());
    };
    const auto onScreen = [&] {
        const QVariantList b = eval(rootBox).toList();
        return b.size() == 2 ? QPoint(b[0].toInt(), b[1].toInt()) : QPoint(-1, -1);
    };
    const auto settled = [&] {
        const QPoint p = place(), at = onScreen();
        const bool xHeld = p.x() == 0 || std::abs(at.x() - rootOnScreen.x()) <= 2;
        const bool yHeld = p.y() == 0 || std::abs(at.y() - rootOnScreen.y()) <= 2;
        return xHeld && yHeld && QRect(0, 0, view.width(), view.height()).contains(at);
    };
    EXPECT_TRUE(pumpUntil(settled)) << "root at " << onScreen().x() << "," << onScreen().y() << " on the screen, was at "
                                    << rootOnScreen.x() << "," << rootOnScreen.y() << "; view at " << place().x() << ","
                                    << place().y();
    EXPECT_EQ(w.ribbon->height(), bandHeight);
}

// The butterfly and the fan in the window: their pages load, zoom, print and
// look right (build/screenshots/chart-window-butterfly.png, chart-window-fan.png).
TEST_F(ChartWindowBrowserTest, FanAndButterflyInTheWindow)
{
    TfmTree& w = open("R", 5);
    ASSERT_TRUE(w.current()->butterfly);
    w.dpNodes->show(); // its butterfly page
    EXPECT_TRUE(painted());
    EXPECT_TRUE(w.grab().save(screenshotPath("chart-window-butterfly.png")));
    EXPECT_EQ(eval(QStringLiteral("Array.from(document.querySelectorAll('image')).filter(i => "
                                  "(i.getAttribute('xlink:href') || '').indexOf('pers_') >= 0).length"))
                  .toInt(),
              6);
    w.bnSc250Click(50);
    EXPECT_TRUE(pumpUntil([&] {
        return eval(QStringLiteral("document.getElementById('svg2').getAttribute('width')")).toInt()
               == static_cast<int>(std::nearbyint(w.current()->data.CanvasWidth / 2.0));
    }));
    // The butterfly's print picture is drawn from its drawing, whatever the zoom.
    const PrintSource source = printSourceOf(w);
    ASSERT_TRUE(source.draw);
    const QImage whole = source.draw(QRect(QPoint(0, 0), source.size), source.size / 4);
    ASSERT_FALSE(whole.isNull());
    const auto [dark, ink] = darkAndInk(whole);
    EXPECT_LT(dark, 0.05) << "drawn on white";
    EXPECT_GT(ink, 0);
    w.close();

    TfmTree& fan = open("R", 4);
    ASSERT_TRUE(fan.current()->fan);
    fan.bnSc250Click(100);
    EXPECT_TRUE(pumpUntil([&] { return eval(QStringLiteral("document.querySelectorAll('textPath').length")).toInt() > 5; }));
    EXPECT_TRUE(painted());
    EXPECT_TRUE(fan.grab().save(screenshotPath("chart-window-fan.png")));
}

// A man with three wives, the third (the last married, first in the
// chart's order) childless: in the window each wife has a whole card of her
// own, her name inside it as the browser draws it, no card on another, and
// the tab names the wife drawn beside him
// (build/screenshots/butterfly-three-wives.png).
TEST_F(ChartWindowBrowserTest, ButterflyOfAManWithThreeWives)
{
    auto someone = [this](const char* name, const char* sex, int year) {
        const QString full = QString::fromUtf8(name);
        const int id = person(full, sex, year, false);
        exec(QStringLiteral("UPDATE PERS SET GIVN = ?, SURN = ? WHERE PERS_ID = ?"),
             {{{}, full.section(QLatin1Char(' '), 0, 0)}, {{}, full.section(QLatin1Char(' '), 1)}, {{}, id}});
        return id;
    };
    const int jacob = someone("Jacob Miller", "M", 1820);
    parents(jacob, someone("Samuel Miller", "M", 1790), someone("Anna Stauffer", "F", 1793));
    const int sarah = someone("Sarah Brubaker", "F", 1822), elizabeth = someone("Elizabeth Hershey", "F", 1825);
    const int hannah = someone("Hannah Newcomer", "F", 1830);
    parents(hannah, someone("Christian Newcomer", "M", 1800), someone("Barbara Funk", "F", 1803));
    const int first = family(jacob, sarah), second = family(jacob, elizabeth);
    family(jacob, hannah);
    addChild(first, someone("John Miller", "M", 1845));
    addChild(first, someone("Mary Miller", "F", 1847));
    addChild(second, someone("David Miller", "M", 1852));

    TfmTree& w = open("Jacob Miller", 5, QSize(1400, 900));
    ASSERT_TRUE(w.current()->butterfly);
    // The picture once the browser has drawn all of the page: two frames
    // apart, the window looks the same.
    QImage shot;
    EXPECT_TRUE(pumpUntil([&] {
        const QImage before = shot;
        EXPECT_TRUE(painted());
        shot = w.grab().toImage();
        return shot == before;
    }));
    EXPECT_TRUE(shot.save(screenshotPath("butterfly-three-wives.png")));
    EXPECT_EQ(w.tcTree->tabText(w.tcTree->currentIndex()).section(QStringLiteral(" - "), 0, 0),
              QStringLiteral("Jacob Miller and Hannah Newcomer"));

    // As the browser lays the page out: each wife's card, found by its click
    // area, holds both her name's lines whole, and lies on no other card.
    const QString script = QStringLiteral(
        "(function () {"
        " function box(id) { var r = document.querySelector('rect[onclick=\"nodeclick(' + id + ')\"]');"
        "  if (!r) return null; r.style.display = 'inline'; var b = r.getBoundingClientRect();"
        "  r.style.display = ''; return b; }"
        " var out = [], cards = [], ids = [%1, %2, %3, %4];"
        " ids.forEach(function (id) { cards.push(box(id)); });"
        " [['Sarah', 'Brubaker'], ['Elizabeth', 'Hershey'], ['Hannah', 'Newcomer']].forEach(function (name, k) {"
        "  var c = cards[k + 1]; if (!c) { out.push(name[1] + ': no card'); return; }"
        "  name.forEach(function (part) {"
        "   var lines = Array.from(document.querySelectorAll('tspan[x]')).filter(function (t) {"
        "    var b = t.getBoundingClientRect(), x = (b.left + b.right) / 2, y = (b.top + b.bottom) / 2;"
        "    return t.textContent.trim() === part && x > c.left && x < c.right && y > c.top && y < c.bottom; });"
        "   if (lines.length !== 1) { out.push(part + ' drawn ' + lines.length + ' times on her card'); return; }"
        "   var b = lines[0].getBoundingClientRect();"
        "   if (b.left < c.left - 0.5 || b.right > c.right + 0.5 || b.top < c.top - 0.5 || b.bottom > c.bottom + 0.5)"
        "    out.push(part + ' runs past its card: ' + [b.left, b.right, b.top, b.bottom] + ' on ' +"
        "             [c.left, c.right, c.top, c.bottom]);"
        "  });"
        " });"
        " for (var i = 0; i < cards.length; ++i) for (var j = i + 1; j < cards.length; ++j) {"
        "  var a = cards[i], b = cards[j]; if (!a || !b) continue;"
        "  if (a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5)"
        "   out.push('cards of ' + ids[i] + ' and ' + ids[j] + ' overlap'); }"
        " if (cards[0] && cards[3] && Math.abs(cards[0].top - cards[3].top) > 0.5) out.push('Hannah is not beside him');"
        " return out.join('; '); })()")
                               .arg(jacob).arg(sarah).arg(elizabeth).arg(hannah);
    EXPECT_EQ(eval(script).toString(), QString());
}

namespace {

// The cards of a serialised drawing, each as its elements, sorted attributes
// and texts in order: copies that escape or close elements their own way
// compare equal when they hold the same cards.
QStringList cardsOfDrawing(const QString& xml)
{
    QStringList cards;
    QXmlStreamReader in(xml);
    int depth = 0; // inside a card: its element depth
    QString card, text;
    const auto flushText = [&] {
        if (!text.trimmed().isEmpty())
            card += QStringLiteral("T[%1]").arg(text);
        text.clear();
    };
    while (!in.atEnd()) {
        const QXmlStreamReader::TokenType token = in.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const bool starts = depth == 0 && in.name() == QLatin1String("g")
                && in.attributes().value(QStringLiteral("class")).split(QLatin1Char(' ')).contains(QLatin1String("g_node"));
            if (depth == 0 && !starts)
                continue;
            flushText();
            ++depth;
            QStringList attributes;
            for (const QXmlStreamAttribute& a : in.attributes())
                attributes << a.qualifiedName().toString() + QLatin1Char('=') + a.value().toString();
            attributes.sort();
            card += QStringLiteral("<%1 %2>").arg(in.qualifiedName().toString(), attributes.join(QLatin1Char(' ')));
        } else if (token == QXmlStreamReader::EndElement && depth > 0) {
            flushText();
            card += QStringLiteral("</>");
            if (--depth == 0) {
                cards << card;
                card.clear();
            }
        } else if (token == QXmlStreamReader::Characters && depth > 0) {
            text += in.text();
        }
    }
    EXPECT_FALSE(in.hasError()) << in.errorString().toStdString();
    return cards;
}

} // namespace

// Every card of a folded chart, unfolded by the page or put back in a copy of
// it, is the card written unfolded: the same elements, attributes, texts and
// order, whatever the names hold.
TEST_F(ChartWindowBrowserTest, FoldedCardsComeBackAsWrittenUnfolded)
{
    const QString hostile[] = {
        QStringLiteral("O'Neil & <Sons> \"Jr\""),
        QStringLiteral("</text></svg><script>alert(1)</script>"),
        QString::fromUtf8("\u05d3\u05d5\u05d3 \u05dc\u05d5\u05d9 \u202e1950"),
        QStringLiteral("Carl 2nd 3.5 <-7> &amp; &#60; 12<34"),
        QString(300, QLatin1Char('W')),
        QStringLiteral("\\u0041 [1,\"x\"] {\"a\":0} '' \\"),
        QString::fromUtf8("\u0418\u0432\u0430\u043d \U0001F600 0"),
    };
    const int wife = person(QStringLiteral("SW2"), "F", 1978);
    const int fam = family(ids.value(QStringLiteral("S")), wife);
    for (int i = 0; i < 40; ++i) {
        const int child = person(QStringLiteral("C%1").arg(i), i % 2 ? "F" : "M", 2000 + i % 20);
        addChild(fam, child);
        const QString name = hostile[i % std::size(hostile)] + (i < int(std::size(hostile)) ? QString() : QString::number(i));
        exec(QStringLiteral("UPDATE PERS SET DISPLAY_NAME = ?, GIVN = ?, SURN = ? WHERE PERS_ID = ?"),
             {{{}, name}, {{}, name}, {{}, hostile[(i + 3) % std::size(hostile)]}, {{}, child}});
    }
    const QString pageCards = QStringLiteral(
        "(function () { var s = new XMLSerializer(); return Array.from(document.querySelectorAll('g.g_node'))"
        ".map(function (g) { return s.serializeToString(g).replace(/>\\s+</g, '><'); }); })()");
    const auto drawing = [this] {
        const QString svg = eval(svgExportScript()).toString();
        return unfoldCards(refillFoldedCards(svg, window->current()->pedigree->FoldedCards));
    };

    open("C0", 3, QSize(520, 420));
    ASSERT_TRUE(window->current()->pedigree->FoldedCards.isEmpty());
    const QStringList plain = eval(pageCards).toStringList();
    const QStringList plainCopy = cardsOfDrawing(drawing());
    ASSERT_EQ(plain.size(), static_cast<qsizetype>(window->current()->pedigree->tables().dxPers.size()));
    ASSERT_EQ(plainCopy.size(), plain.size());
    ASSERT_TRUE(plain.join(QString()).contains(QStringLiteral("&lt;/t")));
    window.reset();

    foldCardsFrom = 1;
    open("C0", 3, QSize(520, 420));
    ASSERT_EQ(window->current()->pedigree->FoldedCards.size(), plain.size());
    EXPECT_GT(eval(QStringLiteral("document.querySelectorAll('g[data-card]').length")).toInt(), 0);
    // The copy puts back the cards the page has not unfolded.
    EXPECT_EQ(cardsOfDrawing(drawing()), plainCopy);
    // The page unfolds the rest.
    eval(QStringLiteral("document.querySelectorAll('g[data-card]').forEach(unfoldCard); 1"));
    EXPECT_EQ(eval(QStringLiteral("document.querySelectorAll('g[data-card]').length")).toInt(), 0);
    EXPECT_EQ(eval(pageCards).toStringList(), plain);
    EXPECT_EQ(eval(QStringLiteral("document.querySelectorAll('#svg2 script').length")).toInt(), 0)
        << "a name became a script";
    // The window opens at its root, a child with a hostile name.
    ASSERT_TRUE(painted());
    EXPECT_TRUE(window->grab().save(screenshotPath("chart-window-folded-hostile-names.png")));
}

// A chart written folded shows in the page as a plain one does: cards near
// the view unfold as it moves there, edits keep every card, exports draw them all.
TEST_F(ChartWindowBrowserTest, FoldedCardsUnfoldNearTheViewAndEditsKeepThem)
{
    foldCardsFrom = 1;
    TfmTree& w = open("R", 3, QSize(520, 420));
    const int cards = static_cast<int>(w.current()->pedigree->tables().dxPers.size());
    const auto folded = [this] { return eval(QStringLiteral("document.querySelectorAll('g[data-card]').length")).toInt(); };
    const int atLoad = folded();
    EXPECT_GT(atLoad, 0) << "cards far from a small view wait folded";
    EXPECT_LT(atLoad, cards) << "the cards in view are drawn whole";
    EXPECT_EQ(eval(QStringLiteral("document.querySelectorAll('g.g_node').length")).toInt(), cards);
    // Each card's shape comes first, under its content, however early it unfolded.
    const QString shapeFirst = QStringLiteral(
        "Array.from(document.querySelectorAll('g.g_node')).filter(function (g) {"
        " return !/^card[MFR]$/.test(g.firstElementChild.getAttribute('class') || ''); }).length");
    EXPECT_EQ(eval(shapeFirst).toInt(), 0);

    // A card still folded is dragged where it lies, out of view, and stored:
    // the page written back keeps the folded cards as the writer made them
    // (the file's lines end in CR LF, the attribute's own included), and
    // every card's content.
    const QString dragged = eval(QStringLiteral(
        "(function () { var best = null, far = -1; document.querySelectorAll('g[data-card]').forEach(function (g) {"
        " var r = g.getBoundingClientRect(); if (r.left + r.top > far) { far = r.left + r.top; best = g; } });"
        " return best ? best.id : ''; })()"))
                                .toString();
    ASSERT_TRUE(dragged.startsWith(QLatin1Char('N')));
    const int d = dragged.mid(1).toInt();
    w.bnEditMode->trigger();
    eval(QStringLiteral("(function () { var g = document.getElementById('%1');"
                        " var el = g.querySelector('use, rect'); var svg = document.getElementById('svg2');"
                        " var m = svg.getScreenCTM(); var r = el.getBoundingClientRect(); var x = r.left + 5, y = r.top + 5;"
                        " el.dispatchEvent(new MouseEvent('mousedown', {bubbles: true, clientX: x, clientY: y}));"
                        " svg.dispatchEvent(new MouseEvent('mousemove', {bubbles: true, clientX: x + 20 * m.a, clientY: y}));"
                        " svg.dispatchEvent(new MouseEvent('mouseup', {bubbles: true, clientX: x + 20 * m.a, clientY: y}));"
                        " return 1; })()")
             .arg(dragged));
    bool stored = false;
    w.bnEditMode->setChecked(false);
    w.bnEditModeClick(false, [&stored] { stored = true; });
    ASSERT_TRUE(pumpUntil([&] { return stored; }));
    EXPECT_EQ(scalar(QStringLiteral("SELECT OFFSET_X FROM DRAG_INFO WHERE PERS_ID = ?"), {{{}, d}}).toInt(), 20);
    QFile file(QDir(w.current()->data.Folder).filePath(QStringLiteral("output_1.html")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(file.readAll()).remove(QLatin1Char('\r'));
    EXPECT_FALSE(page.contains(QStringLiteral("data-card=\"\"")));
    // The page script goes on unfolding cards near the view after the store
    // (a ribbon or view change moves it), so the browser may hold fewer folds
    // than the file written at the store, never more.
    const int inFile = static_cast<int>(page.count(QStringLiteral("data-card=")));
    EXPECT_GE(inFile, folded());
    EXPECT_LE(inFile, atLoad);
    EXPECT_TRUE(eval(QStringLiteral("document.getElementById('%1').hasAttribute('data-card')").arg(dragged)).toBool());
    int kept = 0;
    for (auto fold = w.current()->pedigree->FoldedCards.cbegin(); fold != w.current()->pedigree->FoldedCards.cend(); ++fold) {
        if (eval(QStringLiteral("document.getElementById('%1').hasAttribute('data-card')").arg(fold.key())).toBool()) {
            EXPECT_TRUE(page.contains(fold.value())) << fold.key().toStdString();
            ++kept;
        }
    }
    EXPECT_GT(kept, 0);
    const QString whole = unfoldCards(page);
    EXPECT_EQ(static_cast<int>(whole.count(QStringLiteral("<text class=\"textCard\">"))), cards);
    EXPECT_TRUE(whole.contains(QStringLiteral("Olga Petrova")) || whole.contains(QStringLiteral("Olga")));

    // The rewritten page loads as the tab's page again, the dragged card folded and moved.
    w.current()->pageLoaded = false;
    w.tcTreeChange(0);
    ASSERT_TRUE(pumpUntil([&] { return w.current()->pageLoaded; }));
    EXPECT_EQ(eval(QStringLiteral("document.querySelectorAll('g.g_node').length")).toInt(), cards);
    EXPECT_EQ(eval(QStringLiteral("document.getElementById('%1').getAttribute('offsetx')").arg(dragged)).toString(),
              QStringLiteral("20"));
    const int reloaded = folded();
    EXPECT_GT(reloaded, 0);

    // The card farthest to the right unfolds once the view scrolls to it.
    const QString farthest = eval(QStringLiteral(
        "(function () { var best = null, x = -1; document.querySelectorAll('g[data-card]').forEach(function (g) {"
        " var r = g.getBoundingClientRect(); if (r.left > x) { x = r.left; best = g; } }); return best ? best.id : ''; })()"))
                                 .toString();
    ASSERT_FALSE(farthest.isEmpty());
    eval(QStringLiteral("(function () { var r = document.getElementById('%1').getBoundingClientRect();"
                        " window.scrollBy(r.left - 100, r.top - 100); return 1; })()")
             .arg(farthest));
    EXPECT_TRUE(pumpUntil([&] {
        return eval(QStringLiteral("(function () { var g = document.getElementById('%1');"
                                   " return !g.hasAttribute('data-card') && g.getElementsByTagName('tspan').length > 0; })()")
                        .arg(farthest))
            .toBool();
    }));
    EXPECT_LT(folded(), reloaded);
    EXPECT_EQ(eval(shapeFirst).toInt(), 0);
}

TEST_F(ChartWindowBrowserTest, FoldedChartExportsDrawEveryCard)
{
    // The same chart drawn plain and folded, at factor 2 over more than one tile.
    setScaleImage(3);
    PageGrabber::setTileSide(1024);
    TempDir out;
    QImage pictures[2];
    QByteArray drawings[2];
    for (int folded = 0; folded < 2; ++folded) {
        foldCardsFrom = folded ? 1 : kFoldCardsFrom;
        TfmTree& w = open("R", 3, QSize(520, 420));
        ASSERT_EQ(eval(QStringLiteral("document.querySelectorAll('g[data-card]').length")).toInt() > 0, folded == 1);
        const QString png = out.path() + QStringLiteral("/c%1.png").arg(folded);
        const ExportEnd pngEnd = exportPicture(w, 4, png);
        ASSERT_TRUE(pngEnd.ended);
        ASSERT_TRUE(pngEnd.ok) << pngEnd.error.toStdString();
        pictures[folded] = QImage(png).convertToFormat(QImage::Format_RGB32);
        const QString svg = out.path() + QStringLiteral("/c%1.svg").arg(folded);
        const ExportEnd svgEnd = exportSvgFile(w, svg);
        ASSERT_TRUE(svgEnd.ended);
        ASSERT_TRUE(svgEnd.ok) << svgEnd.error.toStdString();
        QFile f(svg);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        drawings[folded] = f.readAll();
        window.reset();
    }
    setScaleImage(-1);
    ASSERT_EQ(pictures[0].size(), pictures[1].size());
    PageGrabber::setTileSide(0);
    ASSERT_GT(pictures[0].width(), 2 * 1024);
    EXPECT_TRUE(pictures[1].scaledToWidth(1600, Qt::SmoothTransformation).save(screenshotPath("chart-png-export.png")));
    // Each picture is its SVG export drawn at the same size: the whole
    // drawing, on white, nothing cut off or dark.
    for (int folded = 0; folded < 2; ++folded) {
        DrawingRaster svg;
        QString error;
        ASSERT_TRUE(svg.load(QString::fromUtf8(drawings[folded].mid(3)), out.path(), &error)) << error.toStdString();
        const QImage drawn = svg.drawPixels(QRect(QPoint(0, 0), svg.pictureSize(2)), 2, &error);
        ASSERT_EQ(drawn.size(), pictures[folded].size()) << error.toStdString();
        qint64 differing = 0, dark = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const QRgb a = drawn.pixel(x, y), b = pictures[folded].pixel(x, y);
                differing += std::abs(qGray(a) - qGray(b)) > 48;
                dark += qGray(b) < 40;
            }
        const qint64 pixels = qint64(drawn.width()) * drawn.height();
        EXPECT_LT(differing * 200, pixels) << "folded " << folded;
        EXPECT_LT(dark * 10, pixels) << "folded " << folded;
        // The right end holds cards too (it came out black before).
        int ink = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = drawn.width() * 3 / 4; x < drawn.width(); ++x)
                ink += qGray(pictures[folded].pixel(x, y)) < 200;
        EXPECT_GT(ink, 0);
    }
    // Folded or not, the same picture, within the tremor of the browser's
    // raster tiles (one may come from a raster a frame older): a card drawn
    // otherwise differs by far more.
    qint64 differing = 0, far = 0;
    for (int y = 0; y < pictures[0].height(); ++y)
        for (int x = 0; x < pictures[0].width(); ++x) {
            const int off = std::abs(qGray(pictures[0].pixel(x, y)) - qGray(pictures[1].pixel(x, y)));
            differing += off > 0;
            far += off > 48;
        }
    const qint64 pixels = qint64(pictures[0].width()) * pictures[0].height();
    EXPECT_LT(differing * 1000, pixels);
    EXPECT_LT(far * 10000, pixels);

    // The drawing file: every card whole, well-formed, without the folds.
    EXPECT_FALSE(drawings[1].contains("data-card"));
    QXmlStreamReader xml(drawings[1].mid(3));
    int texts[2] = {0, 0};
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("text"))
            ++texts[1];
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    texts[0] = static_cast<int>(drawings[0].count("<text "));
    EXPECT_EQ(texts[1], texts[0]);
}


namespace {

// A person's card as the page shows it: the card group of a card chart, else
// the person's link (the butterfly's card, the fan's sector).
const char* const kRootBoxScript =
    "(function (id) {"
    " var e = document.getElementById('N' + id);"
    " if (!e) { var links = document.getElementsByTagName('a');"
    "  for (var i = 0; i < links.length && !e; ++i)"
    "   if ((links[i].getAttribute('xlink:href') || links[i].getAttribute('href')) === 'PERS_' + id) e = links[i]; }"
    " if (!e) return [];"
    " var r = e.getBoundingClientRect(), d = document.documentElement;"
    " return [r.left, r.top, r.width, r.height, d.clientWidth, d.clientHeight]; })(%1)";

// A mark over a box of the view, above the page.
const char* const kMarkScript =
    "(function () { var d = document.createElement('div'); d.id = 'klMark';"
    " d.style.cssText = 'position: fixed; left: %1px; top: %2px; width: %3px; height: %4px; background: #ff00ff;"
    " z-index: 1000; pointer-events: none'; document.body.appendChild(d); return 1; })()";

// The picture's most frequent colour: the ground the chart is drawn on.
QRgb groundOf(const QImage& image)
{
    QHash<QRgb, qint64> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb ground = 0;
    qint64 most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            ground = it.key();
        }
    return ground;
}

// The share of the pixels inside `area` that differ from `ground`.
double shareOff(const QImage& image, QRect area, QRgb ground)
{
    area &= image.rect();
    qint64 off = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            off += image.pixel(x, y) != ground;
    return area.isEmpty() ? 0 : double(off) / (double(area.width()) * area.height());
}

} // namespace

class ChartWindowRootTest : public ChartWindowBrowserTest {
public:
    // The root's card in the view: its box, and the view's visible size.
    struct Seen {
        QRectF card;
        QSizeF view;
        bool inside() const
        {
            return !card.isEmpty() && card.left() >= -1 && card.top() >= -1 && card.right() <= view.width() + 1
                && card.bottom() <= view.height() + 1;
        }
        std::string text() const
        {
            return QStringLiteral("card %1,%2 %3x%4 in a view of %5x%6")
                .arg(card.x()).arg(card.y()).arg(card.width()).arg(card.height()).arg(view.width()).arg(view.height())
                .toStdString();
        }
    };
    Seen seen(int persId)
    {
        const QVariantList v = eval(QString::fromLatin1(kRootBoxScript).arg(persId)).toList();
        if (v.size() != 6)
            return {};
        return {QRectF(v[0].toDouble(), v[1].toDouble(), v[2].toDouble(), v[3].toDouble()),
                QSizeF(v[4].toDouble(), v[5].toDouble())};
    }
    // The root's whole card is in the view and the view shows the chart, not
    // an empty stretch of its background.
    void expectRootShown(int root, const std::string& where)
    {
        TfmTree& w = *window;
        // The last page asked for has loaded and been placed.
        ASSERT_TRUE(pumpUntil([&] {
            const ChartTab* t = w.current();
            return t->pageLoaded && t->placedSerial == t->loadSerial;
        })) << where;
        Seen s;
        const bool inside = pumpUntil([&] { return (s = seen(root)).inside(); });
        EXPECT_TRUE(inside) << where << ": " << s.text();
        // The window knows where the page stands, as it does by the time a user clicks.
        EXPECT_TRUE(pumpUntil([&] {
            const QPoint page(eval(QStringLiteral("window.scrollX")).toInt(), eval(QStringLiteral("window.scrollY")).toInt());
            return (w.current()->page->scrollPosition() - page).manhattanLength() <= 2;
        })) << where;
        // The view as drawn: a mark laid over the root's card shows where the
        // page has it; once the mark is gone again, the drawn view is the
        // page's own and shows the chart, not an empty stretch of its ground.
        QWidget* browser = w.current()->page->widget();
        const QRect card = s.card.toAlignedRect();
        const auto grabbed = [browser] { return browser->grab().toImage().convertToFormat(QImage::Format_RGB32); };
        const QRgb mark = qRgb(255, 0, 255);
        eval(QString::fromLatin1(kMarkScript).arg(card.x()).arg(card.y()).arg(card.width()).arg(card.height()));
        double marked = 0;
        EXPECT_TRUE(pumpUntil([&] { return (marked = 1 - shareOff(grabbed(), card, mark)) > 0.9; }))
            << where << ": " << marked << " of the root's card marked in the drawn view";
        eval(QStringLiteral("document.getElementById('klMark').remove()"));
        double inView = 0;
        EXPECT_TRUE(pumpUntil([&] {
            const QImage shot = grabbed();
            inView = shareOff(shot, shot.rect(), groundOf(shot));
            return 1 - shareOff(shot, card, mark) < 0.01 && inView > 0.02;
        })) << where << ": " << inView << " of the view drawn off the ground";
    }
    void setStored(const char* name, int value)
    {
        Registry reg;
        reg.openKey(QStringLiteral("SOFTWARE\\KL\\fmTree"), true);
        reg.writeInteger(QString::fromLatin1(name), value);
        reg.sync();
    }
    // The window as the main window opens it: the chart built, then the
    // window shown at its size.
    TfmTree& openAt(int root, int kind)
    {
        window = std::make_unique<TfmTree>();
        EXPECT_TRUE(window->start(root, kind));
        window->resize(1100, 760);
        window->show();
        return *window;
    }
    // A root in the middle of its chart: five generations above it, two below.
    int familyAroundRoot()
    {
        const int root = pedigree(5);
        const int wife = named(QStringLiteral("Wife"), "F", QStringLiteral("Orlova"), QStringLiteral("Anna"), {},
                               QStringLiteral("1952"));
        const int f = family(root, wife);
        for (int i = 0; i < 3; ++i) {
            const int child = named(QStringLiteral("C%1").arg(i), i % 2 ? "F" : "M", QStringLiteral("Orlov"),
                                    QStringLiteral("Child%1").arg(i), {}, QString::number(1975 + i));
            addChild(f, child);
            const int partner = named(QStringLiteral("CP%1").arg(i), i % 2 ? "M" : "F", QStringLiteral("Belov"),
                                      QStringLiteral("Partner%1").arg(i), {}, QString::number(1974 + i));
            const int cf = i % 2 ? family(partner, child) : family(child, partner);
            for (int j = 0; j < 2; ++j)
                addChild(cf, named(QStringLiteral("G%1_%2").arg(i).arg(j), "M", QStringLiteral("Orlov"),
                                   QStringLiteral("Grand%1").arg(j), {}, QString::number(2000 + j)));
        }
        return root;
    }
    int userTemplate(bool fan, int from)
    {
        TemplateSave s;
        s.insert = true;
        s.fan = fan;
        s.name = fan ? QStringLiteral("My fan") : QStringLiteral("My cards");
        s.values = fan ? TemplateRow::loadFan(master, from) : TemplateRow::load(master, from);
        if (!fan) {
            // Larger cards on a coloured ground, as a user's own template may have.
            s.values.CARD_WIDTH = 190;
            s.values.CARD_HEIGHT = 120;
            s.values.BGR_TYPE = 1;
            s.values.BGR_TYPE1_COLOR = 0xE0F0FF;
        }
        s.cardFields = loadCardFields(master);
        return saveTemplate(master, &conn(), QDir(tempDir->path()).filePath(QStringLiteral("BGR")), s).templId;
    }
};

// Every template opens a card chart at its root person, in every kind, on
// opening (also with the template stored from an earlier run), after a kind
// switch and after a template switch (build/screenshots/chart-window-root-*.png).
TEST_F(ChartWindowRootTest, EveryTemplateOpensAtTheRootInEveryKind)
{
    const int root = familyAroundRoot();
    const int mine = userTemplate(false, 77);
    struct Card {
        int templId;
        const char* shot;
    };
    const Card templates[] = {{76, "chart-window-root-portrait.png"}, {77, "chart-window-root-landscape.png"},
                              {78, "chart-window-root-classic.png"}, {mine, "chart-window-root-user.png"}};
    for (const Card& c : templates) {
        setStored("TemplID", c.templId);
        TfmTree& w = openAt(root, 0);
        const std::string name = "template " + std::to_string(c.templId);
        expectRootShown(root, name + ", opened in kind 0");
        for (const int kind : {1, 2, 3, 5}) {
            w.changeKind(kind);
            ASSERT_EQ(w.current()->data.TreeType, kind);
            expectRootShown(root, name + ", switched to kind " + std::to_string(kind));
        }
        w.changeKind(0);
        expectRootShown(root, name + ", back to kind 0");
        EXPECT_TRUE(w.grab().save(screenshotPath(c.shot)));
        for (const Card& other : templates) {
            if (other.templId == c.templId)
                continue;
            w.giTemplClick(other.templId);
            ASSERT_EQ(w.current()->data.TemplID, other.templId);
            expectRootShown(root, name + ", then template " + std::to_string(other.templId) + " in kind 0");
        }
        w.close();
        window.reset();
    }
}

// The fan opens at its centre, the root, with each of its templates.
TEST_F(ChartWindowRootTest, EveryFanTemplateOpensAtTheRoot)
{
    const int root = familyAroundRoot();
    const int mine = userTemplate(true, 1);
    for (const int templId : {1, 76, mine}) {
        setStored("TemplID_T4", templId);
        TfmTree& w = openAt(root, 4);
        const std::string name = "fan template " + std::to_string(templId);
        expectRootShown(root, name + ", opened");
        if (templId == mine) {
            EXPECT_TRUE(w.grab().save(screenshotPath("chart-window-root-fan.png")));
        }
        w.giTemplClick(templId == 1 ? 76 : 1);
        ASSERT_NE(w.current()->data.TemplID, templId);
        expectRootShown(root, name + ", then another template");
        w.close();
        window.reset();
    }
}

// Charts of a large tree open at the root too: the full tree written with
// folded cards (the root's card still folded when the page loads), the same
// after a switch to Standard (Landscape), and the butterfly of a person with
// over a thousand relatives (build/screenshots/chart-window-root-large-*.png).
TEST_F(ChartWindowRootTest, LargeChartsOpenAtTheRoot)
{
    const CollapseTree tree = appendCollapseTree(conn(), CollapseTreeShape{10, 24, 5});
    ASSERT_GT(tree.persons, 500);
    setStored("TemplID", 76);
    TfmTree& w = openAt(tree.root, 3);
    ASSERT_GE(w.current()->pedigree->tables().dxPers.size(), 500u) << "written with folded cards";
    expectRootShown(tree.root, "full tree, opened");
    EXPECT_TRUE(w.grab().save(screenshotPath("chart-window-root-large-full.png")));
    w.giTemplClick(77);
    ASSERT_EQ(w.current()->data.TemplID, 77);
    expectRootShown(tree.root, "full tree, then Standard (Landscape)");
    EXPECT_TRUE(w.grab().save(screenshotPath("chart-window-root-large-landscape.png")));
    w.giTemplClick(76);
    expectRootShown(tree.root, "full tree, back to Standard (Portrait)");
    w.changeKind(5);
    ASSERT_EQ(w.current()->data.TreeType, 5);
    expectRootShown(tree.root, "butterfly");
    EXPECT_TRUE(w.grab().save(screenshotPath("chart-window-root-large-butterfly.png")));
    w.close();
    window.reset();
}

} // namespace kl::test
