// Picture, SVG and drawing-program exports and the print command of the chart window.
#include "charts/export/ChartExport.h"
#include "charts/export/HtmlExport.h"
#include "charts/export/PageGrabber.h"
#include "charts/export/TfmPrintPreview.h"
#include "charts/window/ChartPage.h"
#include "charts/window/ChartSettings.h"
#include "charts/window/TfmTree.h"

#include "common/MainState.h"
#include "common/report/ShowTrace.h"
#include "common/strings/FormatText.h"
#include "common/strings/UIStrings.h"
#include "common/utils/FolderUtils.h"
#include "common/utils/LangCodes.h"
#include "database/TdmMain.h"
#include "platform/core/Paths.h"
#include "platform/settings/Registry.h"
#include "platform/shell/WebLinks.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/TaskDialog.h"
#include "platform/ui/WaitCursor.h"

#include <QAction>
#include <QActionGroup>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProgressDialog>

namespace kl::charts {

namespace {

int scaleImageSetting()
{
    Registry reg;
    reg.openKey(QStringLiteral("SOFTWARE\\KL\\fmSetup"), true);
    return reg.readInteger(QStringLiteral("ScaleImage"), 2);
}

} // namespace

void TfmTree::showExportError(const QString& error)
{
    ui::messageBox(GetUIString(LocRes::sError) + QLatin1Char(' ') + error, GetUIString(LocRes::sError),
                   static_cast<int>(ui::Button::Ok), ui::Icon::Error, ui::Button::None, this);
}

bool TfmTree::endExport(bool ok, const QString& error)
{
    setChainRunning(false);
    if (!ok)
        showExportError(error);
    return ok;
}

void TfmTree::confirmExport(const QString& format, const QString& fileName)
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
    const ui::Button answer = ui::taskDialog(task, this, &checked);
    ms.ConfirmAfterExport = !checked;
    if (answer == ui::Button::Yes)
        shell::openLocalFile(fileName);
}

void TfmTree::exportSvg(const QString& fileName, std::function<void(bool, const QString&)> done)
{
    ChartTab* t = current();
    if (!t) {
        done(false, QString());
        return;
    }
    QPointer<TfmTree> self(this);
    const QString images = QDir(t->data.Folder).filePath(QStringLiteral("images"));
    t->page->run(svgExportScript(), [self, fileName, images, done](const QVariant& svg) {
        if (!self)
            return;
        if (!svg.isValid() || svg.isNull()) {
            done(false, fileName);
            return;
        }
        QString error;
        const QString text = standaloneSvg(svg.toString(), fileName, &error);
        const bool ok = !text.isEmpty() && writeSvgExport(fileName, text, images, &error);
        done(ok, error);
    });
}

void TfmTree::drawPage(ChartTab& t, QSize size, double factor,
                       std::function<void(const QImage&, const QString&)> done)
{
    QPointer<TfmTree> self(this);
    const QString copy = QDir(t.data.Folder).filePath(QStringLiteral("render_page.html"));
    // The page as it stands (zoom, centring, moved cards), not as written.
    t.page->run(QStringLiteral("'<!DOCTYPE html>\\n' + document.documentElement.outerHTML"),
                [self, copy, size, factor, done](const QVariant& html) {
                    if (!self)
                        return;
                    QFile f(copy);
                    const QByteArray bytes = html.toString().toUtf8();
                    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
                        done(QImage(), QDir::toNativeSeparators(copy));
                        return;
                    }
                    f.close();
                    auto* grabber = new PageGrabber(self);
                    grabber->start(copy, size, factor, [grabber, copy, done](const QImage& image, const QString& error) {
                        QFile::remove(copy);
                        grabber->deleteLater();
                        done(image, error);
                    });
                });
}

void TfmTree::exportBitmap(int kind, const QString& fileName, std::function<void(bool, const QString&)> done)
{
    ChartTab* t = current();
    if (!t || !t->built()) {
        done(false, QString());
        return;
    }
    const TTabData& d = t->data;
    const int title = t->titleHeight();
    QSize size;
    if (d.CenteredWidth > 0 || d.CenteredHeight > 0) {
        const int m = d.Back.Enabled && d.Back.ImageStyle == 1 ? 20 : 0;
        size = QSize(d.CanvasWidth + m, d.CanvasHeight + m);
    } else {
        size = QSize(d.CanvasWidth + 20, d.CanvasHeight + title + 20);
    }
    const double f = exportFactor(ScaleImageFactor(scaleImageSetting()), size, kind);
    QPointer<TfmTree> self(this);
    ChartTab* tp = t;
    drawPage(*t, size, f, [self, tp, kind, f, title, fileName, done](const QImage& image, const QString& error) {
        if (!self)
            return;
        if (image.isNull()) {
            done(false, error);
            return;
        }
        const QRect crop = exportCrop(tp->data, f, kind, title).intersected(image.rect());
        QString why;
        const bool ok = savePicture(image.copy(crop), fileName, kind, &why);
        done(ok, why);
    });
}

void TfmTree::bnExportImageClick()
{
    ChartTab* t = current();
    if (!t || chainRunning_ || !chartKindAvailable(t->data.TreeType))
        return;
    int filter = 1;
    QString file = ui::dialogs().saveFileName(this, GetUIString(LocRes::sSaveAs), QString(),
                                              GetUIString(LocRes::sSaveDialogFilters), QStringLiteral("svg"), &filter);
    if (file.isEmpty())
        return;
    static const char* kExt[] = {"svg", "jpg", "png", "bmp"};
    static const char* kFormat[] = {"SVG", "JPEG", "PNG", "BMP"};
    const int index = filter >= 1 && filter <= 4 ? filter - 1 : 0;
    if (QFileInfo(file).suffix().isEmpty())
        file += QLatin1Char('.') + QString::fromLatin1(kExt[index]);
    QPointer<TfmTree> self(this);
    setChainRunning(true);
    const auto finish = [self, file, index](bool ok, const QString& error) {
        if (self && self->endExport(ok, error))
            self->confirmExport(QString::fromLatin1(kFormat[index]), file);
    };
    if (index == 0) {
        exportSvg(file, finish);
        return;
    }
    QAction* at100 = nullptr;
    for (QAction* a : zoomGroup->actions())
        if (a != bnScManual && a->data().toInt() == 100)
            at100 = a;
    if (at100 && !at100->isChecked()) {
        at100->setChecked(true);
        ApplyScale(100);
    }
    exportBitmap(index + 2, file, finish);
}

void TfmTree::bnExportVisioClick()
{
    ChartTab* t = current();
    if (!t || chainRunning_ || !chartKindAvailable(t->data.TreeType))
        return;
    const QString folder = QDir(dataDir()).filePath(QStringLiteral("export"));
    if (!QDir().mkpath(folder)) {
        showExportError(QDir::toNativeSeparators(folder));
        return;
    }
    const QString file = QDir(folder).filePath(QStringLiteral("export_%1.svg")
                                                   .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
    QPointer<TfmTree> self(this);
    setChainRunning(true);
    exportSvg(file, [self, file](bool ok, const QString& error) {
        if (!self || !self->endExport(ok, error))
            return;
        // The drawing opens in the desktop's program for SVG files.
        if (!shell::openLocalFile(file))
            self->showExportError(QDir::toNativeSeparators(file));
    });
}

const QStringList* TfmTree::tabPageLines() const
{
    const ChartTab* t = const_cast<TfmTree*>(this)->current();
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

void TfmTree::bnExportHTMLClick(bool interactive)
{
    ChartTab* t = current();
    if (!t || chainRunning_ || !t->built() || !tabPageLines())
        return;
    // The interactive page needs its template package: without it nothing is asked or written.
    const QString package = chartPackageFile(programDir(), GetLangCode());
    if (interactive && !QFileInfo(package).isFile()) {
        ui::messageBox(formatText(GetUIString(LocRes::sTempFileWarn), {QDir::toNativeSeparators(package)}),
                       GetUIString(LocRes::sError), static_cast<int>(ui::Button::Ok), ui::Icon::Error,
                       ui::Button::None, this);
        return;
    }
    const QStringList kinds = GetUIString(LocRes::sFileHTMLFilter).split(QLatin1Char('|'));
    const int at = interactive ? 0 : 2;
    const QString filter = kinds.value(at, QStringLiteral("HTML")) + QLatin1Char('|') + kinds.value(at + 1, QStringLiteral("*.html"));
    QString file = ui::dialogs().saveFileName(this, GetUIString(LocRes::sSaveAs), QString(), filter, QStringLiteral("html"));
    if (file.isEmpty())
        return;
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".html");
    QPointer<TfmTree> self(this);
    ChartTab* tp = t;
    const int serial = t->loadSerial;
    setChainRunning(true);
    t->page->run(QStringLiteral("document.body ? document.body.outerHTML : null"),
                 [self, tp, serial, interactive, file](const QVariant& body) {
                     if (!self)
                         return;
                     self->setChainRunning(false);
                     // A page that changed meanwhile, or none at all, exports nothing.
                     if (self->current() != tp || tp->loadSerial != serial || !body.isValid() || body.isNull())
                         return;
                     self->exportHtml(interactive, file, body.toString());
                 });
}

void TfmTree::exportHtml(bool interactive, const QString& fileName, const QString& bodyHtml)
{
    ChartTab* t = current();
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
            QProgressDialog progress(QString(), GetUIString(LocRes::sCancel), 0, 1, this);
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

void TfmTree::renderPrintBitmap(std::function<void(const QString&, double, const QString&)> done)
{
    ChartTab* t = current();
    if (!t || !t->built()) {
        done(QString(), 0, QString());
        return;
    }
    const QSize size(std::max(1, t->data.CanvasWidth), std::max(1, t->data.CanvasHeight));
    const double f = size.width() > 10000 ? 1 : 2;
    const QString file = GetTempDir() + QStringLiteral("TREE_PRINT_%1.bmp")
                                            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyMMdd-HHmmss")));
    QPointer<TfmTree> self(this);
    ChartTab* tp = t;
    drawPage(*t, size, f, [self, tp, f, file, done](const QImage& image, const QString& error) {
        if (!self)
            return;
        self->PageEdited = false;
        if (image.isNull()) {
            done(QString(), f, error);
            return;
        }
        const QRect crop = printCrop(tp->data, f).intersected(image.rect());
        QString why;
        if (!savePicture(image.copy(crop).convertToFormat(QImage::Format_RGB16), file, 5, &why)) {
            done(QString(), f, why);
            return;
        }
        done(file, f, QString());
    });
}

void TfmTree::bnPrintClick()
{
    ChartTab* t = current();
    if (!t || chainRunning_ || !chartKindAvailable(t->data.TreeType))
        return;
    QPointer<TfmTree> self(this);
    setChainRunning(true);
    renderPrintBitmap([self](const QString& file, double factor, const QString& error) {
        if (!self)
            return;
        self->setChainRunning(false);
        if (file.isEmpty()) {
            self->showExportError(error);
            return;
        }
        try {
            ShowPrintPreview(file, factor);
        } catch (const std::exception& e) {
            ShowTrace(e);
        }
        // Whatever happened in the preview, the bitmap goes.
        QFile::remove(file);
    });
}

} // namespace kl::charts
