// Picture, SVG and drawing-program exports and the print command of the chart window.
#include "charts/export/ChartExport.h"
#include "charts/export/ChartPicture.h"
#include "charts/export/ChartPdf.h"
#include "charts/export/DrawingRaster.h"
#include "charts/export/HtmlExport.h"
#include "charts/export/PageGrabber.h"
#include "charts/export/PictureFile.h"
#include "charts/export/TfmPrintPreview.h"
#include "charts/window/ChartPage.h"
#include "charts/window/ChartSettings.h"
#include "charts/window/TfmTree.h"
#include "charts/window/TreeEditing.h"
#include "charts/window/TreeExports.h"

#include "common/MainState.h"
#include "common/report/ShowTrace.h"
#include "common/strings/FormatText.h"
#include "common/strings/UIStrings.h"
#include "common/utils/FolderUtils.h"
#include "common/utils/LangCodes.h"
#include "database/TdmMain.h"
#include "platform/core/Error.h"
#include "platform/core/FreedMemory.h"
#include "platform/core/Paths.h"
#include "platform/settings/Registry.h"
#include "platform/shell/WebLinks.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/TaskDialog.h"
#include "platform/ui/WaitCursor.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QTimer>

#include <cmath>
#include <memory>

namespace kl::charts {

namespace {

int scaleImageSetting()
{
    Registry reg;
    reg.openKey(QStringLiteral("SOFTWARE\\KL\\fmSetup"), true);
    return reg.readInteger(QStringLiteral("ScaleImage"), 2);
}

// The export formats of the save dialog's file types, in their order; a
// picture's kind is its index plus 2 (3 JPEG, 4 PNG, 5 BMP).
const char* const kFormat[] = {"SVG", "JPEG", "PNG", "BMP"};

QString percentText(double factor)
{
    const double p = factor * 100;
    return QLocale().toString(p, 'f', p < 10 ? 1 : 0);
}

QString pixels(qint64 n) { return QLocale().toString(n); }

qint64 scaled(int side, double factor) { return std::max<qint64>(1, std::llround(side * factor)); }

// Asked before a picture is written smaller than its setting because its
// format cannot hold it: 0 writes it smaller; 1 PNG, 2 SVG and 3 PDF hold the
// chart whole; -1 writes nothing.
int askPictureScale(QWidget* parent, int kind, QSize drawn, double wanted, double fitting)
{
    const QString format = QString::fromLatin1(kFormat[kind - 2]);
    ui::RadioTask task;
    task.caption = GetUIString(LocRes::sConfirmation);
    task.title = formatText(GetUIString(LocRes::sPictureTooLarge), {format});
    task.text = formatText(GetUIString(LocRes::sPictureTooLargeText),
                           {percentText(wanted), pixels(scaled(drawn.width(), wanted)),
                            pixels(scaled(drawn.height(), wanted)), format, pixels(PictureFile::maxSide(kind)),
                            percentText(fitting), pixels(scaled(drawn.width(), fitting)),
                            pixels(scaled(drawn.height(), fitting))});
    task.radios = QStringList{formatText(GetUIString(LocRes::sPictureSmaller), {format, percentText(fitting)}),
                              GetUIString(LocRes::sPictureAsPng), GetUIString(LocRes::sPictureAsSvg),
                              GetUIString(LocRes::sPictureAsPdf)};
    if (kind == 4)
        task.radios.removeAt(1);
    // The whole chart is what the user asked for: that is the choice offered first.
    task.defaultIndex = 1;
    task.icon = ui::Icon::Question;
    const int answer = ui::radioTaskDialog(task, parent);
    if (answer > 0 && kind == 4)
        return answer + 1;
    return answer;
}

} // namespace

void TreeExports::showExportError(const QString& error)
{
    ui::messageBox(GetUIString(LocRes::sError) + QLatin1Char(' ') + error, GetUIString(LocRes::sError),
                   static_cast<int>(ui::Button::Ok), ui::Icon::Error, ui::Button::None, &w_);
}

bool TreeExports::endExport(bool ok, const QString& error)
{
    w_.setChainRunning(false);
    // A failure without a reason is one the user chose (a cancel).
    if (!ok && !error.isEmpty())
        showExportError(error);
    return ok;
}

std::function<void(bool ok, const QString& error)> TreeExports::exportFinish(const QString& format, const QString& fileName)
{
    QPointer<TfmTree> self(&w_);
    return [this, self, format, fileName](bool ok, const QString& error) {
        if (self && endExport(ok, error))
            confirmExport(format, fileName);
    };
}

void TreeExports::exportInstead(int choice, const QString& fileName)
{
    if (choice == 3) {
        bnPrintClick();
        return;
    }
    // The same name in the chosen format, confirmed in the save dialog (which
    // asks before a file is replaced).
    const int filter = choice == 1 ? 3 : 1;
    const char* ext = choice == 1 ? "png" : "svg";
    const QStringList filters = GetUIString(LocRes::sSaveDialogFilters).split(QLatin1Char('|'));
    const QString only = filters.value(2 * (filter - 1)) + QLatin1Char('|') + filters.value(2 * (filter - 1) + 1);
    const QFileInfo was(fileName);
    QString file = ui::dialogs().saveFileName(&w_, GetUIString(LocRes::sSaveAs),
                                              was.dir().filePath(was.completeBaseName() + QLatin1Char('.') + QLatin1String(ext)),
                                              only, QString::fromLatin1(ext));
    if (file.isEmpty() || !w_.current() || w_.busy())
        return;
    if (QFileInfo(file).suffix().isEmpty())
        file += QLatin1Char('.') + QLatin1String(ext);
    w_.setChainRunning(true);
    if (choice == 1)
        exportBitmap(4, file, exportFinish(QStringLiteral("PNG"), file));
    else
        exportSvg(file, exportFinish(QStringLiteral("SVG"), file));
}

void TreeExports::confirmExport(const QString& format, const QString& fileName)
{
    MainState& ms = mainState();
    if (!ms.ConfirmAfterExport || !QFileInfo::exists(fileName))
        return;
    ui::Task task;
    task.caption = GetUIString(LocRes::sConfirmation);
    task.title = formatText(GetUIString(LocRes::sGraphExportDone), {format});
    task.text = GetUIString(LocRes::sGraphExportDone2);
    task.buttons = ui::Button::Yes | ui::Button::No;
    task.icon = ui::Icon::Information;
    task.verificationText = GetUIString(LocRes::sNoAsk);
    task.footerText = GetUIString(LocRes::sGraphExportDone3);
    bool checked = false;
    const ui::Button answer = ui::taskDialog(task, &w_, &checked);
    ms.ConfirmAfterExport = !checked;
    if (answer == ui::Button::Yes)
        shell::openLocalFile(fileName);
}

void TreeExports::takeDrawing(std::function<void(ChartTab* tab, QString svg, const QString& error)> done)
{
    ChartTab* t = w_.current();
    if (!t || !t->built()) {
        done(nullptr, QString(), QString());
        return;
    }
    QPointer<TfmTree> self(&w_);
    const int serial = t->loadSerial;
    t->page->run(svgExportScript(), [self, t, serial, done](const QVariant& svg) {
        if (!self)
            return;
        if (!svg.isValid() || svg.isNull()) {
            done(t, QString(), QStringLiteral("The chart page has no drawing."));
            return;
        }
        QString drawing, error;
        try {
            if (self->current() != t || t->loadSerial != serial)
                throw Error(QStringLiteral("The chart page changed."));
            drawing = TreeEditing::withFoldedCards(*t, svg.toString());
        } catch (const Error& e) {
            error = e.message();
        }
        // The caller may wait for the browser again: it runs from the event
        // loop, not inside the browser's answer (which holds the browser's tasks back).
        // The drawing is handed on, not copied: what the caller does with it
        // (a print, its preview) runs inside this step.
        QTimer::singleShot(0, self, [self, t, drawing = std::move(drawing), error, done]() mutable {
            if (!self)
                return;
            if (self->holdsTab(t))
                done(t, std::move(drawing), error);
            else
                done(t, QString(), QStringLiteral("The chart page changed."));
        });
    });
}

void TreeExports::exportSvg(const QString& fileName, std::function<void(bool, const QString&)> done)
{
    takeDrawing([fileName, done](ChartTab* t, QString drawing, const QString& error) {
        if (drawing.isEmpty()) {
            done(false, error.isEmpty() ? fileName : error);
            return;
        }
        QString why;
        const QString text = standaloneSvg(std::move(drawing), fileName, &why);
        const bool ok = !text.isEmpty()
            && writeSvgExport(fileName, text, QDir(t->data.Folder).filePath(QStringLiteral("images")), &why);
        done(ok, why);
    });
}

void TreeExports::exportBitmap(int kind, const QString& fileName, std::function<void(bool, const QString&)> done)
{
    QPointer<TfmTree> self(&w_);
    takeDrawing([this, self, kind, fileName, done](ChartTab* t, QString drawing, const QString& error) {
        if (!self)
            return;
        if (drawing.isEmpty()) {
            done(false, error);
            return;
        }
        // The whole drawing on white, as the SVG export has it, at the
        // setting's factor; a format that cannot hold that is said before
        // anything is drawn.
        const QSize size = PageGrabber::viewBoxOf(drawing);
        const double wanted = wantedFactor(ScaleImageFactor(scaleImageSetting()), size, kind);
        const double factor = fittingFactor(wanted, size.width(), size.height(), kind);
        if (factor < wanted) {
            const int choice = askPictureScale(self, kind, size, wanted, factor);
            if (choice != 0) {
                done(false, QString());
                if (self && choice > 0)
                    QTimer::singleShot(0, self, [this, self, choice, fileName] {
                        if (self)
                            exportInstead(choice, fileName);
                    });
                return;
            }
        }
        if (!self)
            return;
        ui::WaitScope wait;
        QString why;
        // Drawn in this process: a browser page of its own would hold more
        // memory than the program and the chart window together.
        DrawingRaster raster;
        // No trim of the freed memory here: the picture's tiles take it
        // again at once, and the trim cost the JPEG export a fifth of its time.
        const QString svg = drawingSvg(std::move(drawing), QStringLiteral("images/"), &why);
        if (svg.isEmpty() || !raster.load(svg, t->data.Folder, &why)) {
            done(false, why);
            return;
        }
        // The progress in the window's own bar: a window shown meanwhile
        // stops the drawing browser's frames on some platforms.
        QPointer<QProgressBar> bar = self->pbMain;
        const QString format = bar->format();
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setFormat(formatText(GetUIString(LocRes::sPictureProgress), {QStringLiteral("%p")}));
        bar->show();
        const bool ok = writeChartPicture(raster, factor, kind, fileName,
                                          [bar](int rows, int total) {
                                              if (bar)
                                                  bar->setValue(static_cast<int>(qint64(rows) * 100 / std::max(1, total)));
                                              // The bar is drawn, and nothing the user does starts more work meanwhile.
                                              QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                                              return true;
                                          },
                                          &why);
        if (bar) {
            bar->hide();
            bar->setFormat(format);
        }
        done(ok, why);
    });
}

void TreeExports::bnExportImageClick()
{
    ChartTab* t = w_.current();
    if (!t || w_.busy() || !chartKindAvailable(t->data.TreeType))
        return;
    int filter = 1;
    QString file = ui::dialogs().saveFileName(&w_, GetUIString(LocRes::sSaveAs), QString(),
                                              GetUIString(LocRes::sSaveDialogFilters), QStringLiteral("svg"), &filter);
    if (file.isEmpty())
        return;
    static const char* kExt[] = {"svg", "jpg", "png", "bmp"};
    int index = filter >= 1 && filter <= 4 ? filter - 1 : 0;
    // A typed extension of a known picture type chooses the format, whatever
    // the type list shows; a name without one takes the list's.
    const QString typed = QFileInfo(file).suffix().toLower();
    for (int k = 0; k < 4; ++k)
        if (typed == QLatin1String(kExt[k]) || (k == 1 && typed == QLatin1String("jpeg")))
            index = k;
    if (typed.isEmpty())
        file += QLatin1Char('.') + QString::fromLatin1(kExt[index]);
    w_.setChainRunning(true);
    // The pictures are drawn from the chart's drawing, not from the view:
    // the view keeps its zoom and place.
    if (index == 0)
        exportSvg(file, exportFinish(QString::fromLatin1(kFormat[index]), file));
    else
        exportBitmap(index + 2, file, exportFinish(QString::fromLatin1(kFormat[index]), file));
}

void TreeExports::bnExportVisioClick()
{
    ChartTab* t = w_.current();
    if (!t || w_.busy() || !chartKindAvailable(t->data.TreeType))
        return;
    const QString folder = QDir(dataDir()).filePath(QStringLiteral("export"));
    if (!QDir().mkpath(folder)) {
        showExportError(QDir::toNativeSeparators(folder));
        return;
    }
    const QString file = QDir(folder).filePath(QStringLiteral("export_%1.svg")
                                                   .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
    QPointer<TfmTree> self(&w_);
    w_.setChainRunning(true);
    exportSvg(file, [this, self, file](bool ok, const QString& error) {
        if (!self || !endExport(ok, error))
            return;
        // The drawing opens in the desktop's program for SVG files; without
        // one the user is told so (the drawing stays in the export folder).
        if (!shell::openLocalFile(file))
            ui::messageBox(GetUIString(LocRes::sErrorVisio), GetUIString(LocRes::sError), static_cast<int>(ui::Button::Ok),
                           ui::Icon::Error, ui::Button::None, self);
    });
}

const QStringList* TreeExports::tabPageLines() const
{
    const ChartTab* t = const_cast<TfmTree*>(&w_)->current();
    if (!t)
        return nullptr;
    if (t->pedigree)
        return &t->pedigree->PageLines;
    if (t->fan)
        return &t->fan->PageLines;
    if (t->butterfly)
        return &t->butterfly->PageLines;
    return nullptr;
}

void TreeExports::bnExportHTMLClick(bool interactive)
{
    ChartTab* t = w_.current();
    if (!t || w_.busy() || !t->built() || !tabPageLines())
        return;
    // The interactive page needs its template package: without it nothing is asked or written.
    const QString package = chartPackageFile(programDir(), GetLangCode());
    if (interactive && !QFileInfo(package).isFile()) {
        ui::messageBox(formatText(GetUIString(LocRes::sTempFileWarn), {QDir::toNativeSeparators(package)}),
                       GetUIString(LocRes::sError), static_cast<int>(ui::Button::Ok), ui::Icon::Error,
                       ui::Button::None, &w_);
        return;
    }
    const QStringList kinds = GetUIString(LocRes::sFileHTMLFilter).split(QLatin1Char('|'));
    const int at = interactive ? 0 : 2;
    const QString filter = kinds.value(at, QStringLiteral("HTML")) + QLatin1Char('|') + kinds.value(at + 1, QStringLiteral("*.html"));
    QString file = ui::dialogs().saveFileName(&w_, GetUIString(LocRes::sSaveAs), QString(), filter, QStringLiteral("html"));
    if (file.isEmpty())
        return;
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".html");
    QPointer<TfmTree> self(&w_);
    ChartTab* tp = t;
    const int serial = t->loadSerial;
    w_.setChainRunning(true);
    t->page->run(TreeEditing::markupScript(QStringLiteral("document.body")),
                 [this, self, tp, serial, interactive, file](const QVariant& body) {
                     if (!self)
                         return;
                     self->setChainRunning(false);
                     // A page that changed meanwhile, or none at all, exports nothing.
                     if (self->current() != tp || tp->loadSerial != serial || !body.isValid() || body.isNull())
                         return;
                     QString html;
                     try {
                         html = TreeEditing::withFoldedCards(*tp, body.toString());
                     } catch (const std::exception& e) {
                         ShowTrace(e);
                         return;
                     }
                     exportHtml(interactive, file, html);
                 });
}

void TreeExports::exportHtml(bool interactive, const QString& fileName, const QString& bodyHtml)
{
    ChartTab* t = w_.current();
    const QStringList* lines = tabPageLines();
    if (!t || !lines)
        return;
    const QString imagesDir = QDir(t->data.Folder).filePath(QStringLiteral("images"));
    bool done = false;
    try {
        if (!interactive) {
            ui::WaitScope wait;
            exportPlainHtml(fileName, *lines, bodyHtml, imagesDir);
            done = true;
        } else {
            if (!dmMain || !dmMain->ADOConnection.isOpen())
                return;
            QProgressDialog progress(QString(), GetUIString(LocRes::sCancel), 0, 1, &w_);
            progress.setObjectName(QStringLiteral("pdHtmlExport"));
            progress.setWindowTitle(GetUIString(LocRes::sExport));
            progress.setWindowModality(Qt::WindowModal);
            progress.setMinimumDuration(1000);
            progress.setAutoClose(false);
            progress.setAutoReset(false);
            InteractiveHtmlJob job;
            job.fileName = fileName;
            job.pageLines = *lines;
            job.bodyHtml = bodyHtml;
            job.imagesDir = imagesDir;
            job.packageFile = chartPackageFile(programDir(), GetLangCode());
            job.screenClass = mainState().fScreenClass;
            job.project = &dmMain->ADOConnection;
            job.progress = [&progress](int pages, int total) {
                if (progress.maximum() != total)
                    progress.setMaximum(std::max(1, total));
                progress.setLabelText(formatText(GetUIString(LocRes::sExportProgress), {QString::number(pages), QString::number(total)}));
                progress.setValue(pages);
                return !progress.wasCanceled();
            };
            ui::WaitScope wait;
            done = exportInteractiveHtml(job) == HtmlExportOutcome::Done;
        }
    } catch (const std::exception& e) {
        ShowTrace(e);
        return;
    }
    if (done)
        confirmExport(QStringLiteral("HTML"), fileName);
}

void TreeExports::printSource(std::function<void(PrintSource source, const QString& error)> done)
{
    QPointer<TfmTree> self(&w_);
    takeDrawing([self, done](ChartTab* t, QString drawing, const QString& error) {
        if (!self)
            return;
        self->PageEdited = false;
        if (drawing.isEmpty()) {
            done(PrintSource(), error);
            return;
        }
        // Drawn in this process, as the picture files are: the preview's
        // pages and the PDF need no browser page of their own.
        // The drawing read back is let go as it is converted: the preview and
        // the PDF run inside this step, and keep only the converted text.
        QString why;
        const QString svg = drawingSvg(std::move(drawing), QStringLiteral("images/"), &why);
        releaseFreedMemory();
        auto raster = std::make_shared<DrawingRaster>();
        if (svg.isEmpty() || !raster->load(svg, t->data.Folder, &why)) {
            done(PrintSource(), why);
            return;
        }
        // The print picture: the drawing at double size, or at its own for a
        // chart wider than 10,000 pixels; its pages are drawn as they are printed.
        const QSize size = raster->drawingSize();
        const double f = size.width() > 10000 ? 1 : 2;
        PrintSource source;
        source.factor = f;
        source.size = QSize(static_cast<int>(std::lround(size.width() * f)), static_cast<int>(std::lround(size.height() * f)));
        const auto drawn = [f](const QRect& a) { return QRectF(a.x() / f, a.y() / f, a.width() / f, a.height() / f); };
        source.draw = [raster, f](const QRect& area, QSize target) {
            const double k = f * target.width() / std::max(1, area.width());
            const QRect pixels(static_cast<int>(std::lround(area.x() * k / f)), static_cast<int>(std::lround(area.y() * k / f)),
                               target.width(), target.height());
            QString ignored;
            QImage image = raster->drawPixels(pixels, k, &ignored);
            if (!image.isNull() && image.size() != target)
                image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            return image;
        };
        source.vector = [raster, drawn](const std::vector<QRect>& areas, const std::vector<int>& numbers, bool frame,
                                        const QPageLayout& layout, const QString& pdfFile,
                                        const std::function<bool(int, int)>& progress, QString* why) {
            PdfPages pages;
            for (const QRect& a : areas)
                pages.areas.push_back(drawn(a));
            pages.numbers = numbers;
            pages.frame = frame;
            pages.layout = layout;
            return writeChartPdf(*raster, pages, pdfFile, progress, why);
        };
        source.blank = [raster, drawn](const QRect& area) { return !raster->holdsParts(drawn(area)); };
        done(std::move(source), QString());
    });
}

void TreeExports::bnPrintClick()
{
    ChartTab* t = w_.current();
    if (!t || w_.busy() || !chartKindAvailable(t->data.TreeType))
        return;
    QPointer<TfmTree> self(&w_);
    w_.setChainRunning(true);
    ui::WaitCursor::start();
    printSource([this, self](PrintSource source, const QString& error) {
        ui::WaitCursor::stop();
        if (!self)
            return;
        self->setChainRunning(false);
        if (!source.draw) {
            showExportError(error);
            return;
        }
        try {
            ShowPrintPreview(std::move(source));
        } catch (const std::exception& e) {
            ShowTrace(e);
        }
    });
}

} // namespace kl::charts
