// The picture side of the document editor: the front view with its zoom, the
// back side, the icon of a file that is not a picture, and the restore of a
// picture whose file has gone.
#include "places_docs/documents/TfmDoc.h"

#include "common/MainState.h"
#include "common/dates/TcxDateEditM.h"
#include "common/report/ShowTrace.h"
#include "common/strings/UIStrings.h"
#include "common/ui/TScaleImage.h"
#include "common/utils/ShellIconUtils.h"
#include "database/TdmMain.h"
#include "database/documents/DocumentFiles.h"
#include "database/documents/DocumentRestore.h"
#include "platform/core/FolderFile.h"
#include "platform/image/ImageFile.h"
#include "platform/image/Metafile.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ThemeIcon.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace kl {

namespace {

// Rounds to the nearest whole number. Under the default rounding mode a half goes to the even
// neighbour, so 2.5 gives 2 and 3.5 gives 4.
int N(double v)
{
    return static_cast<int>(std::nearbyint(v));
}

QToolButton* toolButton(QWidget* parent, const char* name, const QStringList& icons, const QString& mark)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(ui::themedIcon(icons, ui::badgeIcon(mark, QColor(0x3a, 0x6e, 0xa5))));
    b->setAutoRaise(true);
    return b;
}

} // namespace

// Builds the front and back tabs and wires their controls. The actions put into pmFoto are not
// created here, so they must exist before this is called. The front picture lives in imgSource,
// the back one in backPicture_, from which the label is redrawn.
QWidget* TfmDoc::buildPicturePages()
{
    lcDocumentGroup8 = new QTabWidget(this);
    lcDocumentGroup8->setObjectName(QStringLiteral("lcDocumentGroup8"));

    auto* front = new QWidget(lcDocumentGroup8);
    front->setObjectName(QStringLiteral("lcDocumentGroup3"));
    auto* frontBox = new QVBoxLayout(front);
    sbSource = new QScrollArea(front);
    sbSource->setObjectName(QStringLiteral("sbSource"));
    // With resizing off the picture widget keeps its own size, and the scroll area only moves over
    // it instead of stretching it to the viewport.
    sbSource->setWidgetResizable(false);
    sbSource->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    sbSource->setBackgroundRole(QPalette::Base);
    imgSource = new TScaleImage(sbSource);
    imgSource->setObjectName(QStringLiteral("imgSource"));
    imgSource->setNoSelect(true);
    sbSource->setWidget(imgSource);
    frontBox->addWidget(sbSource, 1);
    lcPictureTools = new QWidget(front);
    lcPictureTools->setObjectName(QStringLiteral("lcPictureTools"));
    auto* tools = new QHBoxLayout(lcPictureTools);
    tools->setContentsMargins(0, 0, 0, 0);
    lblFileInfo = new QLabel(lcPictureTools);
    lblFileInfo->setObjectName(QStringLiteral("lblFileInfo"));
    bnStretch = toolButton(lcPictureTools, "bnStretch", {QStringLiteral("zoom-fit-best")}, QStringLiteral("F"));
    bnNormal = toolButton(lcPictureTools, "bnNormal", {QStringLiteral("zoom-original")}, QStringLiteral("1"));
    bnStretch->setCheckable(true);
    bnNormal->setCheckable(true);
    bnStretch->setAutoExclusive(true);
    bnNormal->setAutoExclusive(true);
    // A button emits clicked when it is pressed, not on setChecked. Code that checks one of these
    // buttons must therefore set fFit and the scale itself.
    bnStretch->setChecked(true);
    tbSource = new QSlider(Qt::Horizontal, lcPictureTools);
    tbSource->setObjectName(QStringLiteral("tbSource"));
    // The slider is logarithmic: position v stands for the scale 10^(v/100), so -100 is 10 %, 0 is
    // the actual size and 100 is 1000 %.
    tbSource->setRange(-100, 100);
    tbSource->setTickInterval(10);
    tbSource->setTickPosition(QSlider::TicksBelow);
    tools->addWidget(lblFileInfo, 1);
    tools->addWidget(bnStretch);
    tools->addWidget(bnNormal);
    tools->addWidget(tbSource, 1);
    frontBox->addWidget(lcPictureTools);
    connect(bnStretch, &QToolButton::clicked, this, [this] {
        fFit = true;
        FitPicture();
    });
    connect(bnNormal, &QToolButton::clicked, this, [this] { bnNormalClick(); });
    // valueChanged also fires when code moves the slider, which is why the zoom methods block its
    // signals around their own setValue.
    connect(tbSource, &QSlider::valueChanged, this, [this](int v) { tbSourceChange(v); });
    lcDocumentGroup8->addTab(front, QString());

    auto* back = new QWidget(lcDocumentGroup8);
    back->setObjectName(QStringLiteral("lcDocumentGroup4"));
    auto* backBox = new QVBoxLayout(back);
    sbSourceBack = new QScrollArea(back);
    sbSourceBack->setObjectName(QStringLiteral("sbSourceBack"));
    sbSourceBack->setWidgetResizable(false);
    sbSourceBack->setBackgroundRole(QPalette::Base);
    imgSourceBack = new QLabel(sbSourceBack);
    imgSourceBack->setObjectName(QStringLiteral("imgSourceBack"));
    imgSourceBack->setContextMenuPolicy(Qt::CustomContextMenu);
    sbSourceBack->setWidget(imgSourceBack);
    backBox->addWidget(sbSourceBack, 1);
    auto* backTools = new QHBoxLayout;
    bnStretchBack = toolButton(back, "bnStretchBack", {QStringLiteral("zoom-fit-best")}, QStringLiteral("F"));
    bnNormalBack = toolButton(back, "bnNormalBack", {QStringLiteral("zoom-original")}, QStringLiteral("1"));
    bnStretchBack->setCheckable(true);
    bnNormalBack->setCheckable(true);
    bnStretchBack->setAutoExclusive(true);
    bnNormalBack->setAutoExclusive(true);
    bnStretchBack->setChecked(true);
    backTools->addStretch(1);
    backTools->addWidget(bnStretchBack);
    backTools->addWidget(bnNormalBack);
    backBox->addLayout(backTools);
    connect(bnStretchBack, &QToolButton::clicked, this, [this] {
        backFit_ = true;
        showBackPicture();
    });
    connect(bnNormalBack, &QToolButton::clicked, this, [this] {
        backFit_ = false;
        showBackPicture();
    });
    lcDocumentGroup8->addTab(back, QString());

    pmFoto = new QMenu(imgSourceBack);
    pmFoto->setObjectName(QStringLiteral("pmFoto"));
    for (QAction* a : {bnOpenBack, bnImgCut, bnImgCopy, bnImgPaste, bnClearBack, bnImgSaveAs})
        pmFoto->addAction(a);
    // The states are worked out each time the menu opens, from the picture and the clipboard as
    // they are at that moment. bnOpenBack is left alone here, since applyPictureKind decides about
    // it.
    connect(imgSourceBack, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const bool has = !backPicture_.isNull();
        bnImgCut->setEnabled(has);
        bnImgCopy->setEnabled(has);
        bnClearBack->setEnabled(has);
        bnImgSaveAs->setEnabled(has);
        bnImgPaste->setEnabled(QApplication::clipboard()->image().isNull() == false);
        pmFoto->exec(imgSourceBack->mapToGlobal(pos));
    });
    connect(bnImgCopy, &QAction::triggered, this, [this] { QApplication::clipboard()->setImage(backPicture_); });
    connect(bnImgCut, &QAction::triggered, this, [this] {
        QApplication::clipboard()->setImage(backPicture_);
        backPicture_ = QImage();
        showBackPicture();
    });
    connect(bnImgPaste, &QAction::triggered, this, [this] {
        backPicture_ = QApplication::clipboard()->image();
        showBackPicture();
    });
    connect(bnImgSaveAs, &QAction::triggered, this, [this] {
        const QString path = ui::dialogs().saveFileName(this, GetUIString(LocRes::sSaveAs), QString(),
                                                        QStringLiteral("JPEG|*.jpg"), QStringLiteral("jpg"));
        // An empty path ends the command without a message; only a failed write is reported.
        if (!path.isEmpty() && !image::saveJpeg(backPicture_, path, mainState().JpegQuality))
            ui::messageBox(QStringLiteral("Cannot create file %1").arg(QDir::toNativeSeparators(path)),
                           GetUIString(LocRes::sError), static_cast<int>(ui::Button::Ok), ui::Icon::Error, ui::Button::Ok, this);
    });
    return lcDocumentGroup8;
}

// Hands on the bitmap of imgSource by reference, so a caller that needs the picture beyond the
// next setPicture must keep a copy.
const QImage& TfmDoc::picture() const
{
    return imgSource->bitmap();
}

// Puts a new picture in the front view at scale 1.0, scrolled to its top left corner. It touches
// neither fFit nor the slider, so a caller that wants the picture fitted has to call FitPicture
// afterwards, when the new size is known.
void TfmDoc::setPicture(const QImage& image)
{
    // RGB32 carries no transparency. A null image stays null through the conversion, so passing
    // one empties the view.
    imgSource->setBitmap(image.convertToFormat(QImage::Format_RGB32));
    imgSource->setScale(1.0);
    sbSource->horizontalScrollBar()->setValue(0);
    sbSource->verticalScrollBar()->setValue(0);
    // The frame is off and spans the whole picture until a link is marked.
    imgSource->setNoSelect(true);
    imgSource->setSelectedRight(image.width());
    imgSource->setSelectedBottom(image.height());
    imgSource->setSelectedLeft(0);
    imgSource->setSelectedTop(0);
}

// Switches the controls between a picture (fDocKind 1) and another kind of file. fDocKind must be
// set first; showNewPicture and showStoredPicture both call this before they draw anything.
void TfmDoc::applyPictureKind()
{
    const bool isPicture = fDocKind == 1;
    lcDocumentGroup8->tabBar()->setVisible(isPicture);
    lcPictureTools->setVisible(isPicture);
    bnSelObj->setEnabled(isPicture);
    bnSelObj->setVisible(isPicture);
    bnOpenBack->setEnabled(isPicture);
    bnClearBack->setEnabled(isPicture);
    sbSource->setAlignment(isPicture ? Qt::AlignLeft | Qt::AlignTop : Qt::AlignCenter);
    grdDocObjects->setColumnHidden(0, !isPicture);
}

// Shows the shell icon for a name pattern such as "*.pdf" as if it were the document's picture.
// The image has no alpha channel, so it is first filled with the scroll area's Base colour;
// otherwise the see-through parts of the icon would lie over uninitialised pixels.
void TfmDoc::showFileIcon(const QString& pattern)
{
    QImage icon(48, 48, QImage::Format_RGB32);
    icon.fill(sbSource->palette().color(QPalette::Base));
    {
        // The inner block ends the painter before the image is passed on to setPicture.
        QPainter p(&icon);
        GetExtraLargeShellIcon(pattern).paint(&p, QRect(0, 0, 48, 48));
    }
    setPicture(icon);
}

// Shows the file that fFilePath names. Another kind of file gets its icon and leaves fFit as it
// was, while a picture always starts in the fitted state. The bytes are read once and serve both
// the metafile test and the decoding.
void TfmDoc::showNewPicture()
{
    applyPictureKind();
    if (fDocKind != 1) {
        showFileIcon(QStringLiteral("*.") + QFileInfo(fFilePath).suffix());
        return;
    }
    fFit = true;
    bnStretch->setChecked(true);
    const QByteArray bytes = image::readPictureFile(fFilePath);
    if (!drawMetafileLater(bytes))
        setPicture(image::loadData(bytes, true).image);
}

// Returns false when the bytes are no metafile and the caller must decode them itself. On true the
// view is taken care of: the icon stands there now and the drawing replaces it later, so the
// caller must not set a picture of its own.
bool TfmDoc::drawMetafileLater(const QByteArray& bytes)
{
    if (image::metafileKind(bytes.left(64)) == image::MetafileKind::None)
        return false;
    showFileIcon(QStringLiteral("*.") + QFileInfo(fFilePath).suffix());
    image::drawMetafileLater(this, bytes, {}, [this, path = fFilePath](const QImage& drawn) {
        // The path was copied when the drawing began. If the editor has moved on to another file
        // by then, the late drawing is dropped instead of covering the new picture; a failed
        // drawing leaves the icon in place.
        if (drawn.isNull() || fFilePath != path)
            return;
        setPicture(drawn);
        // setPicture went back to scale 1.0 and the drawing's size differs from the 48 x 48
        // icon's, so the fit has to be worked out again.
        if (fFit)
            FitPicture();
        // showStoredPicture returns as soon as a metafile is taken over and never reaches its own
        // call for the back side, so that is made up for here.
        showBackPicture();
    });
    return true;
}

// Shows a document from the database. A readable file is decoded, a refused one gives way to the
// thumbnail, and a missing one is first looked for through restoreMissingPicture. The turn in
// rotate is not applied here.
void TfmDoc::showStoredPicture(const QByteArray& thumbnail, int rotate)
{
    Q_UNUSED(rotate);
    applyPictureKind();
    if (fDocKind != 1) {
        const QString ext = QFileInfo(fFilePath).suffix();
        // A name without an extension has no icon pattern of its own, so it borrows the one for
        // text files.
        showFileIcon(ext.isEmpty() ? QStringLiteral("*.txt") : QStringLiteral("*.") + ext);
        return;
    }
    fFit = true;
    bnStretch->setChecked(true);
    QImage shown;
    // The document's file is shown only from inside the documents folder and
    // never through a link; one refused so stands as its stored thumbnail.
    FileRefusal why = FileRefusal::Missing;
    // With an empty path nothing is read and why keeps its starting value Missing, so such a
    // document takes the restore branch below.
    const QByteArray bytes = fFilePath.isEmpty()
        ? QByteArray()
        : readInsideFolder(fFilePath, mainState().fProjectDocPath, image::kMaxPictureFileBytes, &why);
    if (why == FileRefusal::None) {
        if (drawMetafileLater(bytes))
            return;
        shown = image::loadData(bytes, true).image;
    } else if (why != FileRefusal::Missing) {
        shown = image::loadData(thumbnail, false).image;
    } else {
        // The thumbnail is upright already: it is shown and written as it is.
        try {
            // A restored file changes the path, the name box and the selection of the object rows
            // together. If nothing is restored, or the attempt throws, the old path stays and the
            // thumbnail is still shown below.
            if (const auto restored = restoreMissingPicture(dmMain->ADOConnection, fDocId, fFilePath, mainState().fProjectDocPath)) {
                fFilePath = restored->path;
                edFileName->setText(QDir::toNativeSeparators(fFilePath));
                for (DocObjRow& row : dxDocObj)
                    row.SELECT = false;
            }
        } catch (const std::exception& e) {
            ShowTrace(e);
        }
        shown = image::loadData(thumbnail, false).image;
    }
    setPicture(shown);
    // A picture that cannot be decoded ends the picture steps: no back side.
    if (shown.isNull())
        return;
    showBackPicture();
}

void TfmDoc::FitPicture()
{
    const QImage& bm = imgSource->bitmap();
    if (bm.isNull() || fDocKind != 1)
        return;
    // The bars go before the viewport is measured, because a visible bar takes room from it and
    // the scale would come out too small.
    sbSource->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sbSource->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const QSize client = sbSource->viewport()->size();
    // The whole picture fits: scaling a wide picture to the width alone would
    // cut off its lower part with the scroll bars hidden.
    const double scale = static_cast<double>(std::min(static_cast<float>(client.width()) / bm.width(),
                                                      static_cast<float>(client.height()) / bm.height()));
    imgSource->setScale(scale);
    {
        // Without the blocker tbSourceChange would run, replace the exact scale by one computed
        // from the rounded position, and bring the scroll bars back. The clamp limits only the
        // slider: a scale of 0.05 shows as -100 but stays 0.05.
        const QSignalBlocker block(tbSource);
        tbSource->setValue(std::clamp(N(100 * std::log10(scale)), -100, 100));
    }
    lblFileInfo->setText(fileInfoText());
}

// Goes to actual size. Clearing fFit also makes a metafile that is still being drawn appear at
// scale 1.0 instead of fitted.
void TfmDoc::bnNormalClick()
{
    fFit = false;
    bnNormal->setChecked(true);
    imgSource->setScale(1.0);
    {
        const QSignalBlocker block(tbSource);
        tbSource->setValue(0);
    }
    sbSource->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    sbSource->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    sbSource->horizontalScrollBar()->setValue(0);
    sbSource->verticalScrollBar()->setValue(0);
    lblFileInfo->setText(fileInfoText());
}

// Turns a slider position into a scale: 30 gives 10^0.3, about 1.995, shown as 200 %. The blocked
// setValue brings the slider along when the method is called directly and keeps it from calling
// itself.
void TfmDoc::tbSourceChange(int position)
{
    {
        const QSignalBlocker block(tbSource);
        tbSource->setValue(position);
    }
    imgSource->setScale(std::pow(10.0, position / 100.0));
    sbSource->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    sbSource->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    lblFileInfo->setText(fileInfoText());
}

// Gives the bitmap's own size and the current scale, such as "4000 x 2000, 20%". It reads the
// scale from imgSource, so it has to be called after setScale.
QString TfmDoc::fileInfoText() const
{
    const QImage& bm = imgSource->bitmap();
    return QStringLiteral("%1 x %2, %3%").arg(bm.width()).arg(bm.height()).arg(N(imgSource->scale() * 100));
}

// Takes a new back side. The image is loaded from the given path first, so showBackPicture finds
// it in place and does not turn to the documents folder.
void TfmDoc::setBackSide(const QString& path)
{
    fBackFile = path;
    backPicture_ = image::load(path, true).image;
    showBackPicture();
    lcDocumentGroup8->setCurrentIndex(1);
    changed();
}

// The path has to be cleared along with the image, since showBackPicture loads the picture again
// whenever the image is null and a path is left.
void TfmDoc::bnClearBackClick()
{
    fBackFile.clear();
    backPicture_ = QImage();
    showBackPicture();
    changed();
}

// Loads the back side on first need and keeps it in backPicture_, so later calls only lay it out
// again. A file that could not be loaded leaves the image null and is tried again at the next
// call.
void TfmDoc::showBackPicture()
{
    // A stored back side, like the front, only from inside the documents folder.
    if (backPicture_.isNull() && !fBackFile.isEmpty())
        backPicture_ =
            image::loadData(readInsideFolder(fBackFile, mainState().fProjectDocPath, image::kMaxPictureFileBytes), true).image;
    centerBackPicture();
}

// Lays out backPicture_ for the current zoom mode. Each call scales from the full picture, so
// switching between the modes does not wear down its quality.
void TfmDoc::centerBackPicture()
{
    if (backPicture_.isNull()) {
        imgSourceBack->clear();
        // The label shrinks to one pixel so that the size of the former picture leaves nothing to
        // scroll.
        imgSourceBack->resize(1, 1);
        return;
    }
    const QSize client = sbSourceBack->viewport()->size();
    QSize size = backPicture_.size();
    if (backFit_)
        size = image::fitSize(size, client, true);
    imgSourceBack->setPixmap(QPixmap::fromImage(image::scaled(backPicture_, size)));
    imgSourceBack->resize(size);
    // Centred while it fits, else anchored at the top left to scroll.
    const bool fits = size.width() <= client.width() && size.height() <= client.height();
    sbSourceBack->setAlignment(fits ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignTop);
}

void TfmDoc::offerExifDate(const QString& path)
{
    offerDate(image::readExifDateTime(path));
}

// Fills the date field from a picture's date and time. An invalid date or a year below 1 leaves
// the field as it was.
void TfmDoc::offerDate(const QDateTime& taken)
{
    if (!taken.isValid() || taken.date().year() < 1)
        return;
    const QString text = exifDateText(taken.date(), mainState().fDateFormat);
    // Typed text: the save parses it as if the user had typed it.
    edDate->DateRec = TDateStruct();
    edDate->DateRec.DATE_ID = -1;
    edDate->DateRec.TypedText = text;
    edDate->DateRec.DATE_STR = text;
    // The record is complete by now; blocking the signals keeps handlers of the field from
    // treating this setText as an edit.
    const QSignalBlocker block(edDate);
    edDate->setText(text);
}

} // namespace kl
