/*
 * Edits a background placement record in a modal dialog whose spin boxes and web preview are two
 * views of the same TBackData, `back`. LoadControls copies the record into the controls and has
 * BuildPage write and load the preview page; once loaded, onPageLoaded sends the chart geometry
 * and hooks mouse releases. From then on an edit goes from control to record to page, while a drag
 * comes back from page to record to control through ReadChartArea. pageLoaded_ keeps edits off the
 * record until a page is there, and loadSerial_ lets late script answers from an earlier page be
 * dropped.
 */
#include "charts/templates/TfmBackSetup.h"

#include "charts/engine/ChartFiles.h"
#include "charts/templates/BackPlacement.h"
#include "common/ui/BrowserStart.h"
#include "common/MainState.h"
#include "common/report/ShowTrace.h"
#include "common/strings/UIStrings.h"
#include "common/utils/OutputFolder.h"
#include "common/utils/ResUnit.h"
#include "platform/core/Error.h"
#include "platform/text/ScriptCall.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/ThemeIcon.h"
#include "platform/web/BrowserView.h"
#include "platform/web/EventSinks.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace kl::charts {

namespace {

// Upper bound of the spin boxes and, negated, the lower bound of the offsets. QSpinBox clamps what
// it is given, so a record value outside the range is shown clamped while the record keeps its own
// number.
constexpr int kLimit = 1000000;

// The default minimum of 1 keeps a typed scale or size from reaching zero. The read-only original
// sizes pass 0, so that a size of 0 is not displayed as 1, and the offsets pass -kLimit.
QSpinBox* spin(QWidget* parent, const QString& name, int step, bool editable, int minimum = 1)
{
    auto* s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setRange(minimum, kLimit);
    s->setSingleStep(step);
    s->setAccelerated(true);
    if (!editable) {
        s->setReadOnly(true);
        s->setButtonSymbols(QAbstractSpinBox::NoButtons);
    }
    return s;
}

// A 3 x 3 grid with the cell of `position` filled: where the button puts the chart.
QIcon positionIcon(int position)
{
    return ui::drawnIcon(
        [position](QPainter& p, const QRectF& r) {
            p.setRenderHint(QPainter::Antialiasing);
            const qreal cell = r.width() / 3.0;
            for (int i = 0; i < 9; ++i) {
                // Cells count row by row from the top left: i = 5 gives column 5 % 3 = 2 and row 5
                // / 3 = 1. In a rectangle 24 wide a cell is 8, and the inset of 1 leaves squares
                // of 6 with gaps of 2.
                const QRectF c(r.left() + (i % 3) * cell + 1, r.top() + (i / 3) * cell + 1, cell - 2, cell - 2);
                p.setPen(QPen(QColor(0x5a, 0x6a, 0x7a), 1));
                p.setBrush(i == position ? QColor(0x2b, 0x57, 0x9a) : QColor(0xf2, 0xf4, 0xf7));
                p.drawRect(c);
            }
        },
        {QSize(24, 24), QSize(48, 48)});
}

} // namespace

// Loads no data and no page: the owner sets `back` and then calls LoadControls. The captions come
// second because they go into widgets that buildUi creates.
TfmBackSetup::TfmBackSetup(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmBackSetup"));
    buildUi();
    LocalizeCaptions();
}

// The pointers are unset until buildUi has run sizeGroup for both groups, so this must not be
// called earlier. The read-only boxes are included; editChanged matches them to nothing and leaves
// the record alone.
QList<QSpinBox*> TfmBackSetup::edits() const
{
    return {edScaleG, edWidthG_S, edHeightG_S, edWidthG_C, edHeightG_C, edOffsetG_X, edOffsetG_Y,
            edScaleB, edWidthB_S, edHeightB_S, edWidthB_C, edHeightB_C, edOffsetB_X, edOffsetB_Y};
}

void TfmBackSetup::buildUi()
{
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    auto* main = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    main->addLayout(left);

    // Keeps the text key on the label and the label in captions_, where LocalizeCaptions finds
    // both; the label stays blank until then.
    const auto caption = [this](QWidget* parent, LocRes key, bool header = false) {
        auto* l = new QLabel(parent);
        l->setProperty("locKey", static_cast<int>(key));
        if (header) {
            QFont f = l->font();
            f.setBold(true);
            l->setFont(f);
        }
        captions_ << l;
        return l;
    };

    gbGeneral = new QGroupBox(this);
    auto* gl = new QHBoxLayout(gbGeneral);
    gl->addWidget(caption(gbGeneral, LocRes::sBackMode));
    cbModeB = new QComboBox(gbGeneral);
    cbModeB->setObjectName(QStringLiteral("cbModeB"));
    // Blank entries reserve indexes 0 (repeated) and 1 (drawn once) for LocalizeCaptions. Adding
    // them moves the current index from -1 to 0, which starts no cbModeBChanged because the signal
    // is connected further down.
    cbModeB->addItems({QString(), QString()});
    gl->addWidget(cbModeB, 1);
    left->addWidget(gbGeneral);

    gbPosition = new QGroupBox(this);
    auto* pl = new QGridLayout(gbPosition);
    static const char* names[] = {"bnTopLeft",    "bnTopCenter",    "bnTopRight",    "bnCenterLeft", "bnCenterCenter",
                                  "bnCenterRight", "bnBottomLeft", "bnBottomCenter", "bnBottomRight"};
    // The index is also the position handed to PlaceChartAt, so names, icons and grid cells must
    // keep one order: i = 7 is bnBottomCenter, at row 2, column 1.
    for (int i = 0; i < 9; ++i) {
        auto* b = new QToolButton(gbPosition);
        b->setObjectName(QString::fromLatin1(names[i]));
        b->setIcon(positionIcon(i));
        b->setIconSize(QSize(24, 24));
        b->setAutoRaise(true);
        pl->addWidget(b, i / 3, i % 3, Qt::AlignCenter);
        positionButtons[static_cast<size_t>(i)] = b;
        connect(b, &QToolButton::clicked, this, [this, i] { PlaceChartAt(i); });
    }
    left->addWidget(gbPosition);

    // The picture's and the chart's groups: scale, original and current size, offset.
    const auto sizeGroup = [&](QGroupBox*& box, QSpinBox*& scale, QSpinBox*& ws, QSpinBox*& hs, QSpinBox*& wc,
                               QSpinBox*& hc, QSpinBox*& ox, QSpinBox*& oy, const char* prefix, bool offsetEditable) {
        box = new QGroupBox(this);
        auto* g = new QGridLayout(box);
        const QString p = QString::fromLatin1(prefix);
        g->addWidget(caption(box, LocRes::sScale), 0, 0);
        scale = spin(box, QStringLiteral("edScale") + p, 10, true);
        scale->setSuffix(QStringLiteral(" %"));
        g->addWidget(scale, 0, 1);
        g->addWidget(caption(box, LocRes::sSize, true), 1, 0);
        g->addWidget(caption(box, LocRes::sOriginalSize), 1, 1);
        g->addWidget(caption(box, LocRes::sCurrentSize), 1, 2);
        g->addWidget(caption(box, LocRes::sWidth), 2, 0);
        ws = spin(box, QStringLiteral("edWidth") + p + QStringLiteral("_S"), 1, false, 0);
        wc = spin(box, QStringLiteral("edWidth") + p + QStringLiteral("_C"), 10, true);
        g->addWidget(ws, 2, 1);
        g->addWidget(wc, 2, 2);
        g->addWidget(caption(box, LocRes::sHeight), 3, 0);
        hs = spin(box, QStringLiteral("edHeight") + p + QStringLiteral("_S"), 1, false, 0);
        hc = spin(box, QStringLiteral("edHeight") + p + QStringLiteral("_C"), 10, true);
        g->addWidget(hs, 3, 1);
        g->addWidget(hc, 3, 2);
        g->addWidget(caption(box, LocRes::sOffset, true), 4, 0);
        g->addWidget(caption(box, LocRes::sXaxis), 5, 0);
        ox = spin(box, QStringLiteral("edOffset") + p + QStringLiteral("_X"), 10, offsetEditable, -kLimit);
        g->addWidget(ox, 5, 1);
        g->addWidget(caption(box, LocRes::sYaxis), 6, 0);
        oy = spin(box, QStringLiteral("edOffset") + p + QStringLiteral("_Y"), 10, offsetEditable, -kLimit);
        g->addWidget(oy, 6, 1);
        g->setColumnStretch(1, 1);
        g->setColumnStretch(2, 1);
        left->addWidget(box);
    };
    sizeGroup(gbImage, edScaleB, edWidthB_S, edHeightB_S, edWidthB_C, edHeightB_C, edOffsetB_X, edOffsetB_Y, "B", false);
    sizeGroup(gbChart, edScaleG, edWidthG_S, edHeightG_S, edWidthG_C, edHeightG_C, edOffsetG_X, edOffsetG_Y, "G", true);
    left->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    bnSet = new QPushButton(this);
    bnSet->setObjectName(QStringLiteral("bnSet"));
    bnSet->setDefault(true);
    bnCancel = new QPushButton(this);
    bnCancel->setObjectName(QStringLiteral("bnCancel"));
    buttons->addWidget(bnSet);
    buttons->addWidget(bnCancel);
    left->addLayout(buttons);

    gbPreview = new QGroupBox(this);
    auto* vl = new QVBoxLayout(gbPreview);
    WebBrowser = new web::BrowserView(gbPreview);
    WebBrowser->setObjectName(QStringLiteral("WebBrowser"));
    WebBrowser->setContextMenuPolicy(Qt::NoContextMenu);
    // The preview is the program's own page: it follows no link.
    WebBrowser->browserPage()->setKeepPage(true);
    vl->addWidget(WebBrowser);
    main->addWidget(gbPreview, 1);

    connect(bnSet, &QPushButton::clicked, this, &QDialog::accept);
    connect(bnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cbModeB, &QComboBox::currentIndexChanged, this, &TfmBackSetup::cbModeBChanged);
    for (QSpinBox* e : edits())
        connect(e, &QSpinBox::valueChanged, this, [this, e] { editChanged(e); });
    connect(WebBrowser, &web::BrowserView::pageLoaded, this, &TfmBackSetup::onPageLoaded);
    applyMainFont(this);
    resize(1200, 760);
}

void TfmBackSetup::LocalizeCaptions()
{
    setWindowTitle(GetUIString(LocRes::sSetBackground));
    bnSet->setText(GetUIString(LocRes::sSet));
    bnCancel->setText(GetUIString(LocRes::sCancel));
    gbGeneral->setTitle(GetUIString(LocRes::sGeneral));
    gbPosition->setTitle(GetUIString(LocRes::sGraphPosition));
    gbImage->setTitle(GetUIString(LocRes::sBackgroundImage));
    gbChart->setTitle(GetUIString(LocRes::sChart));
    gbPreview->setTitle(GetUIString(LocRes::sPreview2));
    for (QLabel* l : captions_)
        l->setText(GetUIString(static_cast<LocRes>(l->property("locKey").toInt())));
    QSignalBlocker block(cbModeB);
    cbModeB->setItemText(0, GetUIString(LocRes::sRepeat));
    cbModeB->setItemText(1, GetUIString(LocRes::sNoRepeat));
}

// Shows the whole record, then rebuilds the page from it. Signals are blocked while the controls
// are filled: an unblocked mode change would call cbModeBChanged, which calls back into this
// method, and an unblocked edit on a loaded page would write to the record being shown.
void TfmBackSetup::LoadControls()
{
    {
        const QSignalBlocker block(cbModeB);
        cbModeB->setCurrentIndex(back.ImageStyle != 0 ? 1 : 0);
    }
    const std::pair<QSpinBox*, int> values[] = {
        {edScaleG, back.ScaleG},   {edWidthG_S, back.ChartW},  {edHeightG_S, back.ChartH},  {edWidthG_C, back.WidthG},
        {edHeightG_C, back.HeightG}, {edOffsetG_X, back.XG},   {edOffsetG_Y, back.YG},      {edScaleB, back.ScaleB},
        {edWidthB_S, back.ImageW}, {edHeightB_S, back.ImageH}, {edWidthB_C, back.WidthB},   {edHeightB_C, back.HeightB},
        {edOffsetB_X, back.XB},    {edOffsetB_Y, back.YB}};
    for (const auto& [edit, value] : values) {
        const QSignalBlocker block(edit);
        edit->setValue(value);
    }
    // Style 0 repeats the picture and disables these controls; any other style enables them. The
    // original sizes and the picture's offsets are not listed, being read-only in both modes.
    const bool once = back.ImageStyle != 0;
    for (QSpinBox* e : {edScaleG, edWidthG_C, edHeightG_C, edOffsetG_X, edOffsetG_Y, edScaleB, edWidthB_C, edHeightB_C})
        e->setEnabled(once);
    for (QToolButton* b : positionButtons)
        b->setEnabled(once);
    BuildPage();
}

// Puts the page, its script and a copy of the picture into one output folder and starts loading.
// The flag is cleared first, so edits leave the record as it is until onPageLoaded sets it again.
void TfmBackSetup::BuildPage()
{
    pageLoaded_ = false;
    try {
        const QString folder = outputSubFolder(QStringLiteral("setup"), false);
        QString name;
        const QFileInfo picture(back.ImageFile);
        if (picture.isFile()) {
            name = picture.fileName();
            const QString copy = QDir(folder).filePath(name);
            // When the record already points at the copy, removing it would delete the picture
            // itself, so both steps are skipped. Otherwise the old copy has to go first, because
            // QFile::copy does not overwrite an existing file.
            if (QFileInfo(copy).absoluteFilePath() != picture.absoluteFilePath()) {
                QFile::remove(copy);
                QFile::copy(picture.absoluteFilePath(), copy);
            }
        }
        const QString script = QDir(folder).filePath(QStringLiteral("draggingNodesSetup.min.js"));
        if (!writeFileAtomically(script, ResourceBytes(QStringLiteral("DRAG_NODE_SETUP"))))
            throw Error(QStringLiteral("Cannot write the file %1.").arg(QDir::toNativeSeparators(script)));
        pagePath_ = QDir(folder).filePath(QStringLiteral("previewST.html"));
        writePageFile(pagePath_, backSetupPageLines(back, name, GetUIString(LocRes::sGraphArea)));
    } catch (const Error& e) {
        ui::messageBox(e.message(), GetUIString(LocRes::sError), static_cast<int>(ui::Button::Ok), ui::Icon::Error,
                       ui::Button::None, this);
        return;
    }
    // Raised before the load, so an answer still pending from the previous page carries a smaller
    // number and is ignored. The path is no help here, as the file name does not change.
    ++loadSerial_;
    WebBrowser->reloadUrl(QUrl::fromLocalFile(pagePath_));
}

void TfmBackSetup::runPage(const QString& function, int a, int b)
{
    // Without a loaded page the call is dropped, not queued. The chart geometry is not lost, as
    // onPageLoaded sends it again from the record.
    if (WebBrowser->isLoaded())
        WebBrowser->runScript(text::scriptCall(function, {a, b}));
}

void TfmBackSetup::FitPreview()
{
    // Passes the view's size less 20 pixels each way: a view of 800 x 600 gives setScale(780,
    // 580).
    runPage(QStringLiteral("setScale"), WebBrowser->width() - 20, WebBrowser->height() - 20);
}

// Brings the new page in line with the record. The loaded flag is set last, after these calls and
// the request for the mouse sinks; from then on edits and window resizes act on the page.
void TfmBackSetup::onPageLoaded()
{
    FitPreview();
    runPage(QStringLiteral("setRatioG"), back.ChartW, back.ChartH);
    runPage(QStringLiteral("setSizeG"), back.WidthG, back.HeightG);
    runPage(QStringLiteral("setPositionG"), back.XG, back.YG);
    // The callbacks may run after the dialog is gone, hence the guarded pointer. The serial is
    // captured by value, so previewReady is not emitted for a page that has since been replaced.
    QPointer<TfmBackSetup> self(this);
    const int serial = loadSerial_;
    web::attachSinks(
        WebBrowser->page(), {QStringLiteral("rect"), QStringLiteral("circle"), QStringLiteral("image")},
        QStringLiteral("onmouseup"),
        [self] {
            if (self)
                self->ReadChartArea();
        },
        [self, serial](int) {
            if (self && serial == self->loadSerial_)
                Q_EMIT self->previewReady();
        });
    pageLoaded_ = true;
}

void TfmBackSetup::ReadChartArea()
{
    if (!pageLoaded_)
        return;
    QPointer<TfmBackSetup> self(this);
    const int serial = loadSerial_;
    WebBrowser->runScript(
        QStringLiteral("(function () { var g = document.getElementById('g_elm'); if (!g) return null;"
                       " return [g.getAttribute('x'), g.getAttribute('y'), g.getAttribute('width'),"
                       " g.getAttribute('height')]; })()"),
        [self, serial](const QVariant& result) {
            if (!self || serial != self->loadSerial_)
                return;
            try {
                const QVariantList v = result.toList();
                // The four numbers must parse before the record is touched. A page without g_elm
                // answers null, which becomes an empty list, then an empty string, and fails
                // naming x. A width of "12.5" fails too, as toInt accepts whole numbers only.
                int n[4] = {};
                for (int i = 0; i < 4; ++i) {
                    bool ok = false;
                    n[i] = v.value(i).toString().toInt(&ok);
                    if (!ok)
                        throw Error(QStringLiteral("The chart area of the preview has no whole-number %1.")
                                        .arg(QStringLiteral("x,y,width,height").split(QLatin1Char(','))[i]));
                }
                // The namespace is spelled out because the plain name would find this class's own
                // method, which takes no arguments.
                charts::ReadChartArea(self->back, n[0], n[1], n[2], n[3]);
                self->showChartArea();
                Q_EMIT self->chartAreaRead();
            } catch (const std::exception& e) {
                ShowTrace(e);
            }
        });
}

void TfmBackSetup::showChartArea()
{
    const std::pair<QSpinBox*, int> values[] = {{edOffsetG_X, back.XG},
                                                {edOffsetG_Y, back.YG},
                                                {edWidthG_C, back.WidthG},
                                                {edHeightG_C, back.HeightG},
                                                {edScaleG, back.ScaleG}};
    for (const auto& [edit, value] : values) {
        const QSignalBlocker block(edit);
        edit->setValue(value);
    }
}

void TfmBackSetup::cbModeBChanged(int index)
{
    // The enabled controls and the page are both derived from the record's mode, so everything is
    // loaded again instead of single values being patched.
    backModeChanged(back, index);
    LoadControls();
}

void TfmBackSetup::PlaceChartAt(int position)
{
    PlaceChart(back, position);
    showChartArea();
    runPage(QStringLiteral("setSizeG"), back.WidthG, back.HeightG);
    runPage(QStringLiteral("setPositionG"), back.XG, back.YG);
}

void TfmBackSetup::editChanged(QSpinBox* edit)
{
    // Without a page the edit only shows its own value.
    if (!pageLoaded_)
        return;
    // Ties each box to the BackEdit value that tells backEditChanged which number was typed.
    // Typing in edWidthB_C passes WidthB; then the picture's scale, width and height are refilled
    // from the record and setSizeB updates the page. A chart box goes through showChartArea and
    // setSizeG instead.
    const std::pair<QSpinBox*, BackEdit> sized[] = {{edScaleB, BackEdit::ScaleB},   {edWidthB_C, BackEdit::WidthB},
                                                    {edHeightB_C, BackEdit::HeightB}, {edScaleG, BackEdit::ScaleG},
                                                    {edWidthG_C, BackEdit::WidthG},   {edHeightG_C, BackEdit::HeightG}};
    for (const auto& [e, which] : sized) {
        if (e != edit)
            continue;
        backEditChanged(back, which, edit->value());
        if (which == BackEdit::ScaleB || which == BackEdit::WidthB || which == BackEdit::HeightB) {
            const std::pair<QSpinBox*, int> values[] = {
                {edScaleB, back.ScaleB}, {edWidthB_C, back.WidthB}, {edHeightB_C, back.HeightB}};
            for (const auto& [b, value] : values) {
                const QSignalBlocker block(b);
                b->setValue(value);
            }
            runPage(QStringLiteral("setSizeB"), back.WidthB, back.HeightB);
        } else {
            showChartArea();
            runPage(QStringLiteral("setSizeG"), back.WidthG, back.HeightG);
        }
        return;
    }
    if (edit == edOffsetG_X || edit == edOffsetG_Y) {
        // Offsets bypass backEditChanged, so Modified is set here. Both are read, whichever one
        // changed.
        back.Modified = true;
        back.XG = edOffsetG_X->value();
        back.YG = edOffsetG_Y->value();
        runPage(QStringLiteral("setPositionG"), back.XG, back.YG);
    }
}

void TfmBackSetup::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (pageLoaded_)
        FitPreview();
}

bool ShowBackSetup(TBackData& back)
{
    if (!browserEngineReady(QApplication::activeWindow()))
        return false;
    TfmBackSetup dialog;
    // The copy must be in place before LoadControls reads it. Modified is cleared afterwards, so a
    // flag already set in the caller's record is not taken for a change made here.
    dialog.back = back;
    dialog.LoadControls();
    dialog.back.Modified = false;
    if (ui::execModal(dialog) != QDialog::Accepted)
        return false;
    back = dialog.back;
    return true;
}

} // namespace kl::charts
