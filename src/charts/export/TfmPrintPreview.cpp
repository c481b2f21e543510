/*
 * Shows a chart cut into paper pages, and prints it or saves it as a PDF. `open` takes the source,
 * loads the settings and draws an overview of bounded size. UpdatePreview cuts the picture by the
 * current layout, marks blank pages and paints lines and numbers on a copy of the overview, which
 * showPicture scales for the window. Printing computes the grid anew from the controls but takes
 * the pages to leave out from the last UpdatePreview, so a changed paper, orientation or scale
 * must pass through there first. FormClose stores the settings and deletes the bitmap file.
 */
#include "charts/export/TfmPrintPreview.h"

#include "charts/export/ChartCommand.h"

#include "common/strings/CountedText.h"
#include "common/MainState.h"
#include "common/report/ShowTrace.h"
#include "common/strings/FormatText.h"
#include "common/strings/UIStrings.h"
#include "platform/core/Error.h"
#include "platform/core/FreedMemory.h"
#include "platform/settings/Registry.h"
#include "platform/shell/Folders.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/Ribbon.h"
#include "platform/ui/ThemeIcon.h"
#include "platform/ui/WaitCursor.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kl::charts {

namespace {

const QString kKey = QStringLiteral("SOFTWARE\\KL\\fmPrintPreview");


QPageSize pageSizeOf(int paper)
{
    return QPageSize(paper == 1 ? QPageSize::A5 : paper == 3 ? QPageSize::A3 : QPageSize::A4);
}

} // namespace

TfmPrintPreview::TfmPrintPreview(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmPrintPreview"));
    buildUi();
    LocalizeCaptions();
}

// Covers a preview that ends without a close event. The child controls FormClose reads still exist
// here, as the base class deletes them later.
TfmPrintPreview::~TfmPrintPreview() { FormClose(); }

void TfmPrintPreview::buildUi()
{
    bnPrint = chartCommand(this, "bnPrint", {QStringLiteral("document-print")}, "P");
    bnPrint->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    bnSaveToPDF = chartCommand(this, "bnSaveToPDF", {QStringLiteral("application-pdf"), QStringLiteral("x-office-document")}, "PDF");
    bnClose = chartCommand(this, "bnClose", {QStringLiteral("window-close")}, "X");
    bnA3 = new QAction(QStringLiteral("A3"), this);
    bnA4 = new QAction(QStringLiteral("A4"), this);
    bnA5 = new QAction(QStringLiteral("A5"), this);
    for (QAction* a : {bnA3, bnA4, bnA5}) {
        a->setObjectName(QStringLiteral("bn") + a->text());
        a->setCheckable(true);
    }
    // The group is exclusive by default: checking one size from code, as loadSettings does,
    // releases the others.
    auto* paper = new QActionGroup(this);
    for (QAction* a : {bnA3, bnA4, bnA5})
        paper->addAction(a);
    bnA4->setChecked(true);
    bnPortrait = chartCommand(this, "bnPortrait", {QStringLiteral("object-rotate-left")}, "|", true);
    bnLang = chartCommand(this, "bnLang", {QStringLiteral("object-rotate-right")}, "—", true);
    auto* orient = new QActionGroup(this);
    orient->addAction(bnPortrait);
    orient->addAction(bnLang);
    bnPortrait->setChecked(true);
    bnShowLine = chartCommand(this, "bnShowLine", {QStringLiteral("format-border-set-all")}, "#", true);
    bnShowLine->setChecked(true);
    bnShowPageNo = chartCommand(this, "bnShowPageNo", {QStringLiteral("format-list-ordered")}, "1", true);
    // Pages with no card and no line are not printed unless the user asks.
    bnSkipEmpty = chartCommand(this, "bnSkipEmpty", {QStringLiteral("edit-select-none")}, "-", true);
    bnSkipEmpty->setChecked(true);
    scaleGroup = new QActionGroup(this);
    // The presets may all be up: the arbitrary scale counts then.
    scaleGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (int s : {100, 75, 50, 25, 15}) {
        auto* a = new QAction(QStringLiteral("%1 %").arg(s), this);
        a->setObjectName(QStringLiteral("bnScale%1").arg(s));
        a->setCheckable(true);
        a->setData(s);
        scaleGroup->addAction(a);
        if (s == 100)
            a->setChecked(true);
        // `triggered` comes from the user's choice and not from setChecked, so code can change a
        // check without causing a redraw.
        connect(a, &QAction::triggered, this, &TfmPrintPreview::UpdatePreview);
    }
    bnNormalView = chartCommand(this, "bnNormalView", {QStringLiteral("zoom-original")}, "1:1", true);
    bnStretchView = chartCommand(this, "bnStretchView", {QStringLiteral("zoom-fit-best")}, "<>", true);
    auto* views = new QActionGroup(this);
    views->addAction(bnNormalView);
    views->addAction(bnStretchView);
    bnNormalView->setChecked(true);

    ribbon_ = new ui::Ribbon(this);
    ribbon_->setObjectName(QStringLiteral("dxRibbon1"));
    ribbon_->applicationButton()->hide();
    ribbon_->addTab(QStringLiteral("tabMain"), QString());
    auto* actions = ribbon_->addGroup(QStringLiteral("tabMain"), QStringLiteral("grActions"), QString());
    actions->addAction(bnPrint);
    actions->addAction(bnSaveToPDF);
    actions->addAction(bnClose);
    // Paper, orientation, frame and scale drop down from one button each.
    auto* layoutGroup = ribbon_->addGroup(QStringLiteral("tabMain"), QStringLiteral("grLayout"), QString());
    const auto dropDown = [this, layoutGroup](const char* name, const QStringList& icons, const char* mark,
                                              const QList<QAction*>& items) {
        QAction* button = chartCommand(this, name, icons, mark);
        auto* menu = new QMenu(this);
        menu->addActions(items);
        button->setMenu(menu);
        layoutGroup->addAction(button)->setPopupMode(QToolButton::InstantPopup);
        return button;
    };
    bnPaperSize = dropDown("bnPaperSize", {QStringLiteral("document-page-setup")}, "A4", {bnA3, bnA4, bnA5});
    bnPaperOrient = dropDown("bnPaperOrient", {QStringLiteral("object-rotate-right")}, "P", {bnPortrait, bnLang});
    bnPaperField = dropDown("bnPaperField", {QStringLiteral("format-border-set-all")}, "#", {bnShowLine, bnShowPageNo, bnSkipEmpty});
    bnScalePrint = dropDown("bnScalePrint", {QStringLiteral("zoom-fit-best")}, "%", scaleGroup->actions());
    bnScaleValue = new QSpinBox(this);
    bnScaleValue->setObjectName(QStringLiteral("bnScaleValue"));
    bnScaleValue->setRange(5, 100);
    bnScaleValue->setSingleStep(5);
    // Set before the valueChanged connection below is made; otherwise this start value would
    // release the 100 % preset.
    bnScaleValue->setValue(100);
    bnScaleValue->setSuffix(QStringLiteral(" %"));
    layoutGroup->addWidget(bnScaleValue);
    auto* info = ribbon_->addGroup(QStringLiteral("tabMain"), QStringLiteral("grInfo"), QString());
    auto* infoBox = new QWidget(this);
    auto* il = new QVBoxLayout(infoBox);
    bnInfo = new QLabel(infoBox);
    bnInfo->setObjectName(QStringLiteral("bnInfo"));
    bnInfoPaper = new QLabel(infoBox);
    bnInfoPaper->setObjectName(QStringLiteral("bnInfoPaper"));
    il->addWidget(bnInfo);
    il->addWidget(bnInfoPaper);
    info->addWidget(infoBox);
    auto* viewGroup = ribbon_->addGroup(QStringLiteral("tabMain"), QStringLiteral("grView"), QString());
    viewGroup->addAction(bnNormalView);
    viewGroup->addAction(bnStretchView);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("pnImage"));
    scroll_->setBackgroundRole(QPalette::Dark);
    scroll_->setAlignment(Qt::AlignCenter);
    cxImage = new QLabel;
    cxImage->setObjectName(QStringLiteral("cxImage"));
    scroll_->setWidget(cxImage);
    scroll_->viewport()->installEventFilter(this);
    auto* status = new QStatusBar(this);
    dxZoomTrackBar = new QSlider(Qt::Horizontal, status);
    dxZoomTrackBar->setObjectName(QStringLiteral("dxZoomTrackBar"));
    dxZoomTrackBar->setRange(1, 200);
    dxZoomTrackBar->setValue(50);
    dxZoomTrackBar->setFixedWidth(200);
    status->addPermanentWidget(dxZoomTrackBar);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ribbon_);
    ribbon_->setMinimumHeight(ribbon_->sizeHint().height() + 24);
    layout->addWidget(scroll_, 1);
    layout->addWidget(status);

    // These change the pages or which of them are left out. The choices for lines and page numbers
    // are missing here because the preview draws its grid and numbers whatever they say; printing
    // reads them.
    for (QAction* a : {bnA3, bnA4, bnA5, bnPortrait, bnLang, bnSkipEmpty})
        connect(a, &QAction::triggered, this, &TfmPrintPreview::UpdatePreview);
    // layout() prefers a checked preset to this box, so a new value would count for nothing while
    // one stayed checked. The group is ExclusiveOptional, which is what lets the checked one be
    // released.
    connect(bnScaleValue, qOverload<int>(&QSpinBox::valueChanged), this, [this](int) {
        // An arbitrary scale releases the presets.
        if (QAction* a = scaleGroup->checkedAction())
            a->setChecked(false);
        UpdatePreview();
    });
    // The view and the zoom just rescale the finished picture; the pages stay as they are, so
    // UpdatePreview is not needed.
    connect(bnNormalView, &QAction::triggered, this, &TfmPrintPreview::showPicture);
    connect(bnStretchView, &QAction::triggered, this, &TfmPrintPreview::showPicture);
    connect(dxZoomTrackBar, &QSlider::valueChanged, this, &TfmPrintPreview::showPicture);
    connect(bnClose, &QAction::triggered, this, &QDialog::close);
    connect(bnPrint, &QAction::triggered, this, &TfmPrintPreview::bnPrintClick);
    connect(bnSaveToPDF, &QAction::triggered, this, &TfmPrintPreview::bnSaveToPDFClick);
    applyMainFont(this);
    resize(1400, 900);
}

void TfmPrintPreview::LocalizeCaptions()
{
    setWindowTitle(GetUIString(LocRes::sPreview));
    bnPrint->setText(GetUIString(LocRes::sPrint));
    bnSaveToPDF->setText(GetUIString(LocRes::sSavePDF));
    bnClose->setText(GetUIString(LocRes::sClose2));
    bnA3->setText(QStringLiteral("A3"));
    bnA4->setText(QStringLiteral("A4"));
    bnA5->setText(QStringLiteral("A5"));
    bnPortrait->setText(GetUIString(LocRes::sPortrait));
    bnLang->setText(GetUIString(LocRes::sLandscape));
    bnShowLine->setText(GetUIString(LocRes::sPrintLines));
    bnShowPageNo->setText(GetUIString(LocRes::sPrintPageNumber));
    bnSkipEmpty->setText(GetUIString(LocRes::sLeaveOutEmptyPages));
    bnNormalView->setText(GetUIString(LocRes::sActualSize));
    bnStretchView->setText(GetUIString(LocRes::sProportionalStretch));
    bnScaleValue->setToolTip(GetUIString(LocRes::sArbitrary));
    ribbon_->setTabCaption(QStringLiteral("tabMain"), GetUIString(LocRes::sPreview));
    ribbon_->group(QStringLiteral("grActions"))->setCaption(GetUIString(LocRes::sActions));
    ribbon_->group(QStringLiteral("grLayout"))->setCaption(GetUIString(LocRes::sLayout));
    bnPaperSize->setText(GetUIString(LocRes::sSize));
    bnPaperOrient->setText(GetUIString(LocRes::sOrientation));
    bnPaperField->setText(GetUIString(LocRes::sFields));
    bnScalePrint->setText(GetUIString(LocRes::sPrintScale));
    ribbon_->group(QStringLiteral("grInfo"))->setCaption(GetUIString(LocRes::sPreview));
    ribbon_->group(QStringLiteral("grView"))->setCaption(GetUIString(LocRes::sReview));
}

// Puts the stored choices on the controls. setChecked raises no `triggered`, so nothing is redrawn
// until `open` calls UpdatePreview. The print scale and the choice to skip empty pages are not
// stored and keep their state.
bool TfmPrintPreview::loadSettings()
{
    Registry reg;
    reg.openKey(kKey, false);
    // 1 is A5, 2 A4 and 3 A3, as in PrintLayout; with any other stored number the current choice
    // stays.
    switch (reg.readInteger(QStringLiteral("PaperSize"), 2)) {
    case 1: bnA5->setChecked(true); break;
    case 3: bnA3->setChecked(true); break;
    case 2: bnA4->setChecked(true); break;
    default: break;
    }
    switch (reg.readInteger(QStringLiteral("PaperOrient"), 1)) {
    case 2: bnLang->setChecked(true); break;
    case 1: bnPortrait->setChecked(true); break;
    default: break;
    }
    bnShowLine->setChecked(reg.readBool(QStringLiteral("ShowLine"), true));
    bnShowPageNo->setChecked(reg.readBool(QStringLiteral("ShowPageNo"), false));
    return true;
}

// Wraps a bitmap file as a PrintSource. It sets neither `blank` nor `vector`, so no page is left
// out and a PDF is made of pictures.
bool TfmPrintPreview::open(const QString& bitmapFile, double factor)
{
    // From here on the preview owns the file: FormClose deletes it, whether it could be read or
    // not.
    BitmapFile = bitmapFile;
    const QImage bitmap(bitmapFile);
    PrintSource source;
    source.size = bitmap.size();
    source.factor = factor;
    // The function keeps its own QImage, which shares the pixels, so it still works after this
    // method has returned.
    source.draw = [bitmap](const QRect& area, QSize target) {
        // A page reaching past the picture is white there, as paper is.
        QImage part(area.size(), QImage::Format_RGB32);
        part.fill(Qt::white);
        QPainter p(&part);
        p.drawImage(QPoint(0, 0), bitmap, area);
        p.end();
        return part.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    };
    return open(std::move(source)) && !bitmap.isNull();
}

bool TfmPrintPreview::open(PrintSource source)
{
    source_ = std::move(source);
    ScaleFactor = source_.factor;
    loadSettings();
    // Cleared first, so that a source that cannot be drawn shows nothing instead of the picture
    // before it.
    overview_ = QImage();
    if (!source_.size.isEmpty() && source_.draw) {
        const QSize side = source_.size.scaled(kOverviewSide, kOverviewSide, Qt::KeepAspectRatio);
        // A picture smaller than the overview is drawn at its own size and not enlarged; a larger
        // one is drawn at `side`, with its proportions kept.
        overview_ = source_.draw(QRect(QPoint(0, 0), source_.size), source_.size.width() <= side.width() ? source_.size : side);
        // The drawing of the overview was freed in many pieces.
        releaseFreedMemory();
    }
    {
        // Without the block, the new zoom would call showPicture while drawn_ still holds the
        // state before UpdatePreview.
        QSignalBlocker block(dxZoomTrackBar);
        // Starts at the chart's size without its drawing factor: factor 2 gives 100 / 2 = 50 %.
        // The inner max keeps a factor of zero from dividing and holds the start at 100 % or less.
        dxZoomTrackBar->setValue(std::clamp(static_cast<int>(100 / std::max(1.0, ScaleFactor)), 1, 200));
    }
    UpdatePreview();
    return !overview_.isNull();
}

PrintLayout TfmPrintPreview::layout() const
{
    PrintLayout l;
    l.paperSize = bnA5->isChecked() ? 1 : bnA3->isChecked() ? 3 : 2;
    l.landscape = bnLang->isChecked();
    // With no preset checked the box counts. A checked 75 % wins over a box left at 100.
    const QAction* preset = scaleGroup->checkedAction();
    l.scale = clampPrintScale(preset ? preset->data().toInt() : bnScaleValue->value());
    l.factor = ScaleFactor;
    return l;
}

// Goes through the box, so a changed value releases the preset and updates the preview as if it
// had been typed.
void TfmPrintPreview::setPrintScale(int scale) { bnScaleValue->setValue(scale); }

// Pages count from 1, the flags from 0. A number outside the pages last computed gives false, that
// is, not left out.
bool TfmPrintPreview::leftOut(int page) const
{
    return page >= 1 && page <= static_cast<int>(leftOut_.size()) && leftOut_[static_cast<std::size_t>(page - 1)];
}

void TfmPrintPreview::UpdatePreview()
{
    const PrintLayout l = layout();
    const PrintGrid g = computePrintGrid(source_.size, l);
    RowCount = g.rows;
    ColCount = g.cols;
    PageCount = g.pageCount();
    leftOut_.assign(static_cast<std::size_t>(std::max(0, PageCount)), false);
    LeftOutCount = 0;
    if (source_.blank && bnSkipEmpty->isChecked())
        for (int n = 1; n <= PageCount; ++n)
            if (source_.blank(g.page(n))) {
                leftOut_[static_cast<std::size_t>(n - 1)] = true;
                ++LeftOutCount;
            }
    // Each update starts from the untouched overview; painting into overview_ itself would pile
    // new grids on old ones.
    drawn_ = overview_.convertToFormat(QImage::Format_RGB32);
    if (!drawn_.isNull()) {
        // The grid and the numbers as on the whole picture, at the overview's size.
        const double k = double(drawn_.width()) / std::max(1, source_.size.width());
        QPainter p(&drawn_);
        p.scale(k, double(drawn_.height()) / std::max(1, source_.size.height()));
        QPen pen(QColor(0x80, 0x80, 0x80), 2 / k, Qt::DashLine);
        p.setPen(pen);
        const int w = source_.size.width(), h = source_.size.height();
        // The start of each row is drawn, but not the last edge in ys: that can lie past the
        // picture, so the picture's own border is drawn instead. The columns below work alike.
        for (int i = 0; i < g.rows; ++i)
            p.drawLine(0, g.ys[i], w, g.ys[i]);
        p.drawLine(0, h - 1, w, h - 1);
        for (int j = 0; j < g.cols; ++j)
            p.drawLine(g.xs[j], 0, g.xs[j], h);
        p.drawLine(w - 1, 0, w - 1, h);
        QFont f = p.font();
        // 28 points at 96 dots an inch, times the drawing factor: factor 2 gives 2 * 28 * 96 / 72
        // = 74.67, cut to 74 pixels. The painter's scale then shrinks it with the picture.
        f.setPixelSize(std::max(1, static_cast<int>(l.factor * 28 * 96 / 72)));
        p.setFont(f);
        p.setPen(QColor(0x40, 0x40, 0x40));
        // Counts row by row as PrintGrid::page does, left out pages included, so a number shown
        // here is the one to enter in the print dialog.
        int n = 0;
        for (int i = 0; i < g.rows; ++i)
            for (int j = 0; j < g.cols; ++j)
                p.drawText(QPoint(g.xs[j] + 10, g.ys[i] + 10 + f.pixelSize()), QString::number(++n));
        // A page left out is shown crossed out and greyed.
        for (n = 1; n <= PageCount; ++n)
            if (leftOut(n)) {
                const QRect page = g.page(n);
                p.fillRect(page, QColor(0x80, 0x80, 0x80, 0x50));
                p.setPen(QPen(QColor(0x80, 0x80, 0x80), 2 / k));
                p.drawLine(page.topLeft(), page.bottomRight());
                p.drawLine(page.topRight(), page.bottomLeft());
            }
    }
    const QString paper = l.paperSize == 1 ? QStringLiteral("A5") : l.paperSize == 3 ? QStringLiteral("A3") : QStringLiteral("A4");
    const QString orient = GetUIString(l.landscape ? LocRes::sLandscape : LocRes::sPortrait);
    QString pages = formatText(GetUIString(LocRes::sPageNumbers), {QString::number(PageCount), QString::number(RowCount), QString::number(ColCount)});
    if (LeftOutCount > 0)
        pages += QStringLiteral("; ") + formatText(countedText(LocRes::sEmptyPagesLeftOut, LeftOutCount), {QString::number(LeftOutCount)});
    bnInfo->setText(pages);
    // The scale the user chose: a chart made a hair smaller so that no page
    // carries only a thin strip of it is still printed at that scale.
    bnInfoPaper->setText(formatText(GetUIString(LocRes::sFormatScale), {paper, orient, QString::number(clampPrintScale(l.scale))}));
    showPicture();
}

void TfmPrintPreview::showPicture()
{
    if (drawn_.isNull()) {
        cxImage->clear();
        return;
    }
    QImage shown;
    if (bnStretchView->isChecked()) {
        shown = drawn_.scaled(scroll_->viewport()->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    } else {
        // The zoom is of the whole picture; the shown one stays of a bounded size.
        const double z = dxZoomTrackBar->value() / 100.0;
        // At 25 % a picture 4,000 pixels wide is shown 1,000 wide; max keeps a very thin one at
        // least one pixel across.
        QSize size(std::max(1, int(source_.size.width() * z)), std::max(1, int(source_.size.height() * z)));
        if (std::max(size.width(), size.height()) > 2 * kOverviewSide)
            size.scale(2 * kOverviewSide, 2 * kOverviewSide, Qt::KeepAspectRatio);
        shown = drawn_.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    cxImage->setPixmap(QPixmap::fromImage(shown));
    // The scroll area does not resize its widget unless told to, so the label is given the
    // picture's size by hand.
    cxImage->resize(shown.size());
}

// Paints the wanted pages as pictures, each filling one page of the device. It stops with false at
// the first page that cannot be drawn; those before it are already on the device.
bool TfmPrintPreview::PrintPages(int fromPage, int toPage, QPagedPaintDevice& device, QString* error)
{
    const PrintLayout l = layout();
    const PrintGrid g = computePrintGrid(source_.size, l);
    // Beginning to paint opens the device's first page, so newPage is called from the second
    // printed page on. `first` decides that rather than n, as the range may start later or page 1
    // be left out.
    QPainter p(&device);
    bool first = true;
    for (int n = std::max(1, fromPage); n <= std::min(toPage, g.pageCount()); ++n) {
        if (leftOut(n))
            continue;
        if (!first)
            device.newPage();
        first = false;
        const QRect target(QPoint(0, 0), QSize(p.device()->width(), p.device()->height()));
        // Each page is drawn when it is printed, at most at the picture's own
        // resolution: one page at a time in memory.
        const QRect area = g.page(n);
        // At factor 2 and scale 100 an A4 page covers 1,588 x 2,246 picture pixels; for a PDF at
        // 150 dots an inch it is drawn at about 1,240 x 1,754. An area smaller than the device's
        // page keeps its size, and drawImage stretches it.
        QSize size = area.size();
        if (size.width() > target.width() || size.height() > target.height())
            size.scale(target.size(), Qt::KeepAspectRatio);
        const QImage page = source_.draw ? source_.draw(area, size.expandedTo(QSize(1, 1))) : QImage();
        if (page.isNull()) {
            if (error)
                *error = QStringLiteral("Page %1 could not be drawn.").arg(n);
            return false;
        }
        p.drawImage(target, page);
        if (bnShowLine->isChecked()) {
            p.setPen(QPen(Qt::black, 1, Qt::DashLine));
            p.setBrush(Qt::NoBrush);
            // One pixel smaller, since the outline runs just past the rectangle's right and bottom
            // edges and would fall off the page.
            p.drawRect(target.adjusted(0, 0, -1, -1));
        }
        if (bnShowPageNo->isChecked()) {
            QFont f = p.font();
            // 14 points for each unit of the drawing factor: factor 2 gives 28.
            f.setPointSizeF(l.factor * 28 / 2);
            p.setFont(f);
            p.setPen(Qt::black);
            p.drawText(QPoint(10, 10 + QFontMetrics(f, &device).ascent()), QString::number(n));
        }
    }
    return true;
}

// Lets the source write the PDF itself from the page areas. Without a `vector` function it returns
// false and leaves `error` untouched, so SaveToPdf checks for one first.
bool TfmPrintPreview::PrintVector(int fromPage, int toPage, const QString& pdfFile, QString* error)
{
    if (!source_.vector)
        return false;
    const PrintLayout l = layout();
    const PrintGrid g = computePrintGrid(source_.size, l);
    std::vector<QRect> areas;
    // Stays empty when no numbers are wanted. Otherwise it runs beside `areas` and keeps the
    // grid's numbers: with page 2 of 3 left out it holds 1 and 3.
    std::vector<int> numbers;
    for (int n = std::max(1, fromPage); n <= std::min(toPage, g.pageCount()); ++n) {
        if (leftOut(n))
            continue;
        areas.push_back(g.page(n));
        if (bnShowPageNo->isChecked())
            numbers.push_back(n);
    }
    const QPageLayout paper(pageSizeOf(l.paperSize), l.landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
    // Progress with Cancel once the work takes longer than a second.
    QProgressDialog progress(GetUIString(LocRes::sSavePDF), GetUIString(LocRes::sCancel), 0,
                             std::max(1, static_cast<int>(areas.size())), this);
    progress.setObjectName(QStringLiteral("pdPrintPdf"));
    progress.setWindowTitle(GetUIString(LocRes::sSavePDF));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(1000);
    // By default the dialog closes and resets itself at the maximum; `step` may change the maximum
    // while the work goes on, so both are off.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    const auto step = [&progress](int done, int total) {
        progress.setMaximum(std::max(1, total));
        progress.setValue(done);
        // Lets the click on Cancel arrive while the work runs; `step` then returns false.
        QCoreApplication::processEvents();
        return !progress.wasCanceled();
    };
    return source_.vector(areas, numbers, bnShowLine->isChecked(), paper, pdfFile, step, error);
}

void TfmPrintPreview::bnPrintClick()
{
    try {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageSize(pageSizeOf(layout().paperSize));
        QPrintDialog dialog(&printer, this);
        // An empty picture has no pages, and a range from 1 to 0 would make no sense to the
        // dialog.
        dialog.setMinMax(1, std::max(1, PageCount));
        dialog.setFromTo(1, std::max(1, PageCount));
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
        if (ui::execModal(dialog) != QDialog::Accepted)
            return;
        // Set after the dialog, so that the preview's orientation holds over one chosen there: the
        // page areas are cut for it.
        printer.setPageOrientation(bnPortrait->isChecked() ? QPageLayout::Portrait : QPageLayout::Landscape);
        const bool range = printer.printRange() == QPrinter::PageRange;
        ui::WaitScope wait;
        QString error;
        const int from = range ? printer.fromPage() : 1, to = range ? printer.toPage() : PageCount;
        // Paper takes the pages as pictures at the printer's resolution (at
        // most the picture's own), drawn one at a time.
        if (!PrintPages(from, to, printer, &error))
            throw Error(error);
    } catch (const std::exception& e) {
        ShowTrace(e);
    }
}

// A source with a `vector` function writes the file itself; for others the pages become pictures
// at 150 dots an inch.
bool TfmPrintPreview::SaveToPdf(const QString& fileName, QString* error)
{
    if (source_.vector)
        return PrintVector(1, PageCount, fileName, error);
    QPdfWriter pdf(fileName);
    const PrintLayout l = layout();
    pdf.setPageLayout(QPageLayout(pageSizeOf(l.paperSize), l.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                  QMarginsF()));
    pdf.setResolution(150);
    ui::WaitScope wait;
    if (PrintPages(1, PageCount, pdf, error))
        return true;
    QFile::remove(fileName);
    return false;
}

void TfmPrintPreview::bnSaveToPDFClick()
{
    // A file the user keeps goes, unless he chooses otherwise, to his documents.
    const QString file = ui::dialogs().saveFileName(this, GetUIString(LocRes::sSaveAs), shell::documentsDir(),
                                                     GetUIString(LocRes::sSaveDialogFilterPDF), QStringLiteral("pdf"));
    if (file.isEmpty())
        return;
    QString error;
    // A stop by the user is no failure to tell.
    if (!SaveToPdf(file, &error) && !error.isEmpty())
        ui::messageBox(GetUIString(LocRes::sError) + QLatin1Char(' ') + error, GetUIString(LocRes::sError),
                       static_cast<int>(ui::Button::Ok), ui::Icon::Error, ui::Button::None, this);
}

// The fitted view depends on the viewport's size, the zoomed one does not. The event is passed on,
// so the scroll area handles it as well.
bool TfmPrintPreview::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize && bnStretchView->isChecked())
        showPicture();
    return QDialog::eventFilter(watched, event);
}

void TfmPrintPreview::closeEvent(QCloseEvent* event)
{
    FormClose();
    QDialog::closeEvent(event);
}

void TfmPrintPreview::FormClose()
{
    // Both closeEvent and the destructor come here; the first call does the work and the second
    // finds nothing left to do.
    if (closed_)
        return;
    closed_ = true;
    Registry reg;
    reg.openKey(kKey, true);
    reg.writeInteger(QStringLiteral("PaperSize"), layout().paperSize);
    reg.writeInteger(QStringLiteral("PaperOrient"), bnLang->isChecked() ? 2 : 1);
    reg.writeBool(QStringLiteral("ShowLine"), bnShowLine->isChecked());
    reg.writeBool(QStringLiteral("ShowPageNo"), bnShowPageNo->isChecked());
    reg.sync();
    // The bitmap lives exactly as long as the preview.
    if (!BitmapFile.isEmpty())
        QFile::remove(BitmapFile);
}

namespace {

// Runs one modal preview. The wait scope ends before the dialog starts, so it covers the loading
// and the first drawing but not the user's work in the window.
bool showPreview(const std::function<void(TfmPrintPreview&)>& open)
{
    TfmPrintPreview preview;
    {
        ui::WaitScope wait;
        open(preview);
    }
    preview.setWindowState(preview.windowState() | Qt::WindowMaximized);
    return ui::execModal(preview) == QDialog::Accepted;
}

} // namespace

bool ShowPrintPreview(const QString& fileName, double factor)
{
    return showPreview([&](TfmPrintPreview& p) { p.open(fileName, factor); });
}

bool ShowPrintPreview(PrintSource source)
{
    return showPreview([&](TfmPrintPreview& p) { p.open(std::move(source)); });
}

} // namespace kl::charts
