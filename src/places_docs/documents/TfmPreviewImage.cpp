/*
 * Shows a list of documents one at a time, with the marked frames on the front and the back side
 * on a second tab, or runs them as a slide show. showPicture is the centre: it makes a list entry
 * current, loads its details, decodes it and refreshes labels and commands. Pictures are decoded
 * only as large as the view needs and read again when it grows, while the full size is kept beside
 * them for the size label. During a slide show the slider keeps its own position, which is taken
 * over when the show stops. Settings are read at the first show and saved once on closing.
 */
#include "places_docs/documents/TfmPreviewImage.h"

#include "common/MainState.h"
#include "common/ui/OpenDocument.h"
#include "common/strings/UIStrings.h"
#include "common/ui/FramedPictureView.h"
#include "common/utils/FolderUtils.h"
#include "common/utils/OutputFolder.h"
#include "common/utils/ShellIconUtils.h"
#include "database/documents/PhotoFrames.h"
#include "database/panels/DocPanel.h"
#include "editors/EditorServices.h"
#include "editors/events/ShowEvenPers.h"
#include "editors/family/ShowFam.h"
#include "editors/notes/TfmComment.h"
#include "editors/person/ShowPers.h"
#include "platform/core/Error.h"
#include "platform/core/FolderFile.h"
#include "platform/core/RunFolder.h"
#include "platform/db/Connection.h"
#include "platform/image/ImageFile.h"
#include "platform/settings/Registry.h"
#include "platform/shell/WebLinks.h"
#include "platform/text/Format.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/ThemeIcon.h"

#include <cmath>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSlider>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kl {

namespace {

const QString kRegistryKey = QStringLiteral("SOFTWARE\\KL\\fmPreviewImage");
constexpr int kHelpContext = 1061;
// Pictures larger than this many pixels are not decoded (a damaged or hostile header).
constexpr qint64 kMaxPixels = 120'000'000;

QIcon icon(const QStringList& names, const QString& mark)
{
    return ui::themedIcon(names, ui::badgeIcon(mark, QColor(0x3a, 0x6e, 0xa5)));
}

// The action is also added to its owner, so its shortcut works in the whole window and does not
// hang on the tool bar. Its text stays empty until Localize.
QAction* command(QWidget* owner, const char* name, const QIcon& ic)
{
    auto* a = new QAction(ic, QString(), owner);
    a->setObjectName(QString::fromLatin1(name));
    owner->addAction(a);
    return a;
}

// A document's file is shown, opened or saved only when it is a plain file
// inside the project's documents folder and not a link.
bool fileExists(const QString& path)
{
    return !path.isEmpty() && checkInsideFolder(path, mainState().fProjectDocPath) == FileRefusal::None;
}

} // namespace

// The widgets come first because the settings, the texts and the first picture all need them.
// startPosition is clamped into the list, so 5 in a list of three opens the last picture. With an
// empty list no picture is loaded and updateCommands disables the commands.
TfmPreviewImage::TfmPreviewImage(db::Connection& project, QList<TImageData> images, int startPosition,
                                 QWidget* parent)
    : QDialog(parent)
    , project_(project)
    , images_(std::move(images))
{
    setObjectName(QStringLiteral("fmPreviewImage"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    // The default way to open what a frame stands for, chosen by its kind: 1 a person, 2 a family,
    // 3 an event, 4 a note. Another kind does nothing. openRecord is a member that can be
    // replaced, and frameClicked checks that it is set.
    openRecord = [this](const TFotoRect& frame) {
        switch (frame.kind) {
        case 1: {
            int persId = frame.objectId;
            bool changed = false;
            ShowPers(1, QString(), -1, -1, persId, changed);
            break;
        }
        case 2: {
            int famId = frame.objectId;
            ShowFam(1, famId);
            break;
        }
        case 3: {
            int evenId = frame.objectId;
            // The frame holds only the event's id, so its type is looked up in the database before
            // the editor opens.
            ShowEvenPers(1, eventTypeOfEvent(project_, frame.objectId), -1, -1, -1, evenId);
            break;
        }
        case 4: {
            QString text = frame.caption;
            // The editor works on a copy of the caption; what it leaves in text is not stored.
            EditNotes(5, -1, text);
            break;
        }
        default:
            break;
        }
    };
    build();
    // Placed before the first picture is decoded, so that it is decoded once,
    // at the size the window shows it.
    if (!Registry::restorePlacement(this, kRegistryKey))
        resize(1000, 760);
    readSettings();
    Localize();
    // showPicture reads both check marks for the fit and the frames, so they are set before the
    // first picture. setChecked does not emit triggered, so the click handlers stay out of it.
    bnStretch->setChecked(true);
    bnShowObj->setChecked(true);
    if (!images_.isEmpty())
        showPicture(std::clamp(startPosition, 0, count() - 1));
    updateCommands();
}

TfmPreviewImage::~TfmPreviewImage() = default;

// The order matters: the tool bar and the context menu take the actions, and the connections need
// all of the widgets. Since they are made last, the starting values set while building run no
// handler.
void TfmPreviewImage::build()
{
    buildCommands();
    buildToolBar();
    buildViews();
    connectCommands();
}

void TfmPreviewImage::buildCommands()
{
    tbMain = new QToolBar(this);
    tbMain->setObjectName(QStringLiteral("tbMain"));
    tbMain->setIconSize(QSize(24, 24));
    bnFirst = command(this, "bnFirst", icon({QStringLiteral("go-first")}, QStringLiteral("|<")));
    bnPrev = command(this, "bnPrev", icon({QStringLiteral("go-previous")}, QStringLiteral("<")));
    bnNext = command(this, "bnNext", icon({QStringLiteral("go-next")}, QStringLiteral(">")));
    bnLast = command(this, "bnLast", icon({QStringLiteral("go-last")}, QStringLiteral(">|")));
    bnFirst->setShortcut(Qt::Key_Home);
    bnPrev->setShortcut(Qt::Key_Left);
    bnNext->setShortcut(Qt::Key_Right);
    bnLast->setShortcut(Qt::Key_End);
    bnStretch = command(this, "bnStretch", icon({QStringLiteral("zoom-fit-best")}, QStringLiteral("F")));
    bnNormal = command(this, "bnNormal", icon({QStringLiteral("zoom-original")}, QStringLiteral("1")));
    // The group is exclusive, so exactly one of the two is checked once the constructor has set
    // the first. bnStretch's check mark serves as the fit state throughout the class.
    auto* fitGroup = new QActionGroup(this);
    for (QAction* a : {bnStretch, bnNormal}) {
        a->setCheckable(true);
        fitGroup->addAction(a);
    }
    bnShowObj = command(this, "bnShowObj", icon({QStringLiteral("view-preview"), QStringLiteral("edit-select-all")},
                                                QStringLiteral("[]")));
    bnShowObj->setCheckable(true);
    bnSetup = command(this, "bnSetup", icon({QStringLiteral("preferences-system")}, QStringLiteral("S")));
    pmSetup = new QMenu(this);
    pmSetup->setObjectName(QStringLiteral("pmSetup"));
    pmSetup->addAction(bnSetup);
    bnShowObj->setMenu(pmSetup);
    bnShowNotes = command(this, "bnShowNotes", icon({QStringLiteral("accessories-text-editor"),
                                                     QStringLiteral("text-x-generic")},
                                                    QStringLiteral("N")));
    bnSlideShow = command(this, "bnSlideShow", icon({QStringLiteral("media-playback-start")}, QStringLiteral("|>")));
    bnSlideShow->setCheckable(true);
    bnSlideShow->setShortcut(Qt::Key_Space);
    bnOpenFile = command(this, "bnOpenFile", icon({QStringLiteral("document-open")}, QStringLiteral("O")));
    bnEditDoc = command(this, "bnEditDoc", icon({QStringLiteral("document-edit"), QStringLiteral("document-properties")},
                                                QStringLiteral("E")));
    bnPrint = command(this, "bnPrint", icon({QStringLiteral("document-print")}, QStringLiteral("P")));
    bnSaveImage = command(this, "bnSaveImage", icon({QStringLiteral("document-save-as")}, QStringLiteral("S")));
    bnHelp = command(this, "bnHelp", icon({QStringLiteral("help-browser"), QStringLiteral("help-contents")},
                                          QStringLiteral("?")));
    bnHelp->setShortcut(Qt::Key_F1);
}

void TfmPreviewImage::buildToolBar()
{
    tbInterval = new QSlider(Qt::Horizontal, this);
    tbInterval->setObjectName(QStringLiteral("tbInterval"));
    tbInterval->setRange(2, 10);
    tbInterval->setFixedWidth(120);
    // Keeps the keyboard off the control, so that Left, Right, Home, End and Space stay with the
    // picture commands. The effect list and the zoom slider do the same.
    tbInterval->setFocusPolicy(Qt::NoFocus);
    lblInterval = new QLabel(this);
    lblInterval->setObjectName(QStringLiteral("lblInterval"));
    cbEffect = new QComboBox(this);
    cbEffect->setObjectName(QStringLiteral("cbEffect"));
    cbEffect->setFocusPolicy(Qt::NoFocus);
    // The items are only places for now. Localize gives them their texts, and their index is used
    // as the number of the slider's effect.
    for (int i = 0; i < 5; ++i)
        cbEffect->addItem(QString());
    lblEffect = new QLabel(this);
    lblEffect->setObjectName(QStringLiteral("lblEffect"));
    tbZoom = new QSlider(Qt::Horizontal, this);
    tbZoom->setObjectName(QStringLiteral("tbZoom"));
    // The zoom slider counts in percent, unlike a scale factor, and ends at 200 even when a fitted
    // picture is shown larger.
    tbZoom->setRange(1, 200);
    tbZoom->setValue(100);
    tbZoom->setFixedWidth(120);
    tbZoom->setFocusPolicy(Qt::NoFocus);

    tbMain->addActions({bnFirst, bnPrev, bnNext, bnLast});
    tbMain->addSeparator();
    tbMain->addActions({bnStretch, bnNormal});
    tbMain->addWidget(tbZoom);
    tbMain->addSeparator();
    tbMain->addAction(bnShowObj);
    // Splits the button: its main part switches the frames on and off, and the arrow opens the
    // menu with the settings.
    if (auto* b = qobject_cast<QToolButton*>(tbMain->widgetForAction(bnShowObj)))
        b->setPopupMode(QToolButton::MenuButtonPopup);
    tbMain->addAction(bnShowNotes);
    tbMain->addSeparator();
    tbMain->addAction(bnSlideShow);
    // A widget in a tool bar is shown or hidden through the action that addWidget returns. These
    // are kept so that applySlideShowState can show the four controls only during a show.
    intervalActions_ = {tbMain->addWidget(lblInterval), tbMain->addWidget(tbInterval), tbMain->addWidget(lblEffect),
                        tbMain->addWidget(cbEffect)};
    tbMain->addSeparator();
    tbMain->addActions({bnOpenFile, bnEditDoc, bnPrint, bnSaveImage});
    tbMain->addSeparator();
    tbMain->addAction(bnHelp);
}

void TfmPreviewImage::buildViews()
{
    lblTitle = new QLabel(this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont titleFont = lblTitle->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    lblTitle->setFont(titleFont);
    lblDatePlace = new QLabel(this);
    lblDatePlace->setObjectName(QStringLiteral("lblDatePlace"));
    lblFileInfo = new QLabel(this);
    lblFileInfo->setObjectName(QStringLiteral("lblFileInfo"));
    for (QLabel* l : {lblTitle, lblDatePlace, lblFileInfo})
        ui::makePlainLabel(l);

    imgFront = new FramedPictureView(this);
    imgFront->setObjectName(QStringLiteral("imgFront"));
    imgFront->setContextMenuPolicy(Qt::CustomContextMenu);
    imgBack = new FramedPictureView(this);
    imgBack->setObjectName(QStringLiteral("imgBack"));
    pcImage = new QTabWidget(this);
    pcImage->setObjectName(QStringLiteral("pcImage"));
    pcImage->setTabPosition(QTabWidget::South);
    pcImage->addTab(imgFront, QString());
    pcImage->addTab(imgBack, QString());
    slider = new ImageSlider(this);
    slider->setObjectName(QStringLiteral("slider"));
    // The first page holds the two sides of a single picture, the second the slide show;
    // applySlideShowState switches between them.
    pages = new QStackedWidget(this);
    pages->addWidget(pcImage);
    pages->addWidget(slider);

    pmFoto = new QMenu(this);
    pmFoto->setObjectName(QStringLiteral("pmFoto"));
    pmFoto->addActions({bnOpenFile, bnEditDoc, bnPrint, bnSaveImage});

    auto* head = new QHBoxLayout;
    head->addWidget(lblTitle);
    head->addWidget(lblDatePlace, 1);
    head->addWidget(lblFileInfo);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(tbMain);
    layout->addLayout(head);
    layout->addWidget(pages, 1);

    timer = new QTimer(this);
    timer->setObjectName(QStringLiteral("Timer"));
}

void TfmPreviewImage::connectCommands()
{
    connect(bnFirst, &QAction::triggered, this, &TfmPreviewImage::bnFirstClick);
    connect(bnPrev, &QAction::triggered, this, &TfmPreviewImage::bnPrevClick);
    connect(bnNext, &QAction::triggered, this, &TfmPreviewImage::bnNextClick);
    connect(bnLast, &QAction::triggered, this, &TfmPreviewImage::bnLastClick);
    connect(bnStretch, &QAction::triggered, this, &TfmPreviewImage::bnStretchClick);
    connect(bnNormal, &QAction::triggered, this, &TfmPreviewImage::bnNormalClick);
    connect(bnShowObj, &QAction::triggered, this, &TfmPreviewImage::bnShowObjClick);
    connect(bnShowNotes, &QAction::triggered, this, &TfmPreviewImage::bnShowNotesClick);
    connect(bnSlideShow, &QAction::triggered, this, &TfmPreviewImage::bnSlideShowClick);
    connect(bnSetup, &QAction::triggered, this, &TfmPreviewImage::bnSetupClick);
    connect(bnOpenFile, &QAction::triggered, this, &TfmPreviewImage::bnOpenFileClick);
    connect(bnEditDoc, &QAction::triggered, this, &TfmPreviewImage::bnEditDocClick);
    connect(bnPrint, &QAction::triggered, this, &TfmPreviewImage::bnPrintClick);
    connect(bnSaveImage, &QAction::triggered, this, &TfmPreviewImage::bnSaveImageClick);
    // The help service may be unset, in which case the command does nothing.
    connect(bnHelp, &QAction::triggered, this, [] {
        if (editorServices().showHelp)
            editorServices().showHelp(kHelpContext);
    });
    connect(imgFront, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { pmFoto->popup(imgFront->mapToGlobal(p)); });
    connect(imgFront, &FramedPictureView::frameClicked, this, &TfmPreviewImage::frameClicked);
    connect(imgFront, &FramedPictureView::layoutChanged, this, &TfmPreviewImage::updateInfo);
    // A larger view or zoom may need more of the photo's pixels than were decoded.
    connect(imgFront, &FramedPictureView::layoutChanged, this,
            [this] { QTimer::singleShot(0, this, [this] { ensureResolution(); }); });
    // The view has changed its zoom by itself, so the slider follows with blocked signals, or it
    // would send the value straight back. Checking bnNormal ends the fit state, so the next
    // picture is not stretched either.
    connect(imgFront, &FramedPictureView::zoomChanged, this, [this](int z) {
        const QSignalBlocker block(tbZoom);
        tbZoom->setValue(z);
        bnNormal->setChecked(true);
    });
    connect(tbZoom, &QSlider::valueChanged, this, [this](int z) { imgFront->setZoom(z); });
    // The slider gives seconds and the timer takes milliseconds, so 3 becomes 3000. A running
    // timer starts its interval anew.
    connect(tbInterval, &QSlider::valueChanged, this, [this](int seconds) {
        lblInterval->setText(text::Format(GetUIString(sInterval), {seconds}));
        timer->setInterval(seconds * 1000);
    });
    // The list index is cast to the slider's Effect, so the order of the items must match that
    // enum. An index outside the range, such as -1 for no item, falls back to Slide.
    connect(cbEffect, &QComboBox::currentIndexChanged, this, [this](int index) {
        const bool known = index >= 0 && index <= ImageSlider::RandomSegmentedFade;
        slider->setEffect(known ? static_cast<ImageSlider::Effect>(index) : ImageSlider::Slide);
    });
    connect(timer, &QTimer::timeout, this, &TfmPreviewImage::timerTick);
    // During a show only the title and the date follow the slide. position_ stays where it was,
    // and applySlideShowState catches up at the end.
    connect(slider, &ImageSlider::positionChanged, this, [this](int pos) {
        if (!slideShowRunning() || pos < 0 || pos >= count())
            return;
        readPreviewDetails(project_, images_[pos]);
        const TImageData& d = images_[pos];
        ui::setDataText(lblTitle, d.title);
        ui::setDataText(lblDatePlace, d.dateText.isEmpty() && d.placeName.isEmpty()
                                          ? QString()
                                          : QStringLiteral("(%1 %2)").arg(d.dateText, d.placeName));
    });
}

// Sets the texts of the window. It runs again whenever the slide show starts or stops, because the
// text of bnSlideShow depends on its check mark.
void TfmPreviewImage::Localize()
{
    setWindowTitle(GetUIString(sViewImages));
    const auto hint = [](QAction* a, const QString& text) {
        a->setText(text);
        a->setToolTip(text);
    };
    // The key names are written out by hand and must be kept in step with the shortcuts set in
    // buildCommands.
    hint(bnFirst, GetUIString(sFirstPhoto) + QStringLiteral(" (Home)"));
    hint(bnPrev, GetUIString(sPrevPhoto) + QStringLiteral(" (Left)"));
    hint(bnNext, GetUIString(sNextPhoto) + QStringLiteral(" (Right)"));
    hint(bnLast, GetUIString(sLastPhoto) + QStringLiteral(" (End)"));
    hint(bnStretch, GetUIString(sProportionalStretch));
    hint(bnNormal, GetUIString(sActualSize));
    hint(bnShowObj, GetUIString(sShowRelatedObj));
    hint(bnShowNotes, GetUIString(sShowDocComment));
    hint(bnSetup, GetUIString(sSetup) + QStringLiteral("..."));
    hint(bnOpenFile, GetUIString(sOpenFile));
    hint(bnEditDoc, GetUIString(sEdit));
    hint(bnPrint, GetUIString(sPrint));
    hint(bnSaveImage, GetUIString(sSaveAs));
    hint(bnHelp, GetUIString(sHelp) + QStringLiteral(" (F1)"));
    const bool running = bnSlideShow->isChecked();
    hint(bnSlideShow, GetUIString(running ? sStopSlideShow : sStartSlideShow) + QStringLiteral(" (Space)"));
    pcImage->setTabText(0, GetUIString(sFrontSide));
    pcImage->setTabText(1, GetUIString(sBackSide));
    lblEffect->setText(GetUIString(sTransEffect));
    tbZoom->setToolTip(GetUIString(sScale));
    // The order must be that of the list indexes, since each text names the effect its index is
    // cast to.
    const LocRes effects[] = {sEffectNone, sEffectSlide, sEffectFade, sEffectSegFade, sEffectRandSegFade};
    for (int i = 0; i < 5; ++i)
        cbEffect->setItemText(i, GetUIString(effects[i]));
    lblInterval->setText(text::Format(GetUIString(sInterval), {tbInterval->value()}));
}

void TfmPreviewImage::readSettings()
{
    style_ = readFrameStyle();
    imgFront->setFrameStyle(style_);
}

// Tries one source after the other: the preview reader, Qt's reader for TIFF and icon files, the
// stored thumbnail, and last the shell icon for the extension. bound goes only to the first.
// fullSize may be null; otherwise it ends up as the size belonging to the image that is returned.
QImage TfmPreviewImage::decodePicture(const TImageData& d, QSize bound, QSize* fullSize) const
{
    if (fileExists(d.filePath)) {
        // Decoded at the size it is drawn at (a camera's photograph is many
        // times the screen), turned upright.
        QImage img = readPreviewPicture(d.filePath, d.rotate, bound, fullSize);
        if (img.isNull()) {
            // Formats our own decoder leaves alone (TIFF, icons) go to Qt's
            // readers, unturned as stored and only when the size is sane.
            // Never a format that names further files to read (SVG).
            const QByteArray format = QImageReader::imageFormat(d.filePath);
            if (format == "tif" || format == "tiff" || format == "ico") {
                QImageReader reader(d.filePath, format);
                // The format was settled and compared with the short list above. This holds the
                // reader to it, so that it does not pick another one from the content.
                reader.setDecideFormatFromContent(false);
                reader.setAutoTransform(false);
                // The size is asked for before read() sets up any pixels. The product is formed in
                // 64 bits, because 60000 x 60000 is 3.6 thousand million and would overflow an
                // int. A picture of 12000 x 10000 just reaches the limit and is still read.
                const QSize size = reader.size();
                if (size.isValid() && qint64(size.width()) * size.height() <= kMaxPixels)
                    img = image::rotated(reader.read(), d.rotate);
            }
            if (fullSize)
                *fullSize = img.size();
        }
        if (!img.isNull())
            return img;
    }
    // No file (or one that cannot be drawn): the stored thumbnail, which is
    // already upright.
    QImage shown = image::decode(readDocThumbnail(project_, d.docId));
    // Without a thumbnail the icon for the extension stands in. The name "x." plus the extension
    // need not exist as a file.
    if (shown.isNull())
        shown = GetExtraLargeShellIcon(QStringLiteral("x.") + d.fileExt.toLower()).pixmap(48, 48).toImage();
    if (fullSize)
        *fullSize = shown.size();
    return shown;
}

// Gives the largest size worth decoding, in device pixels.
QSize TfmPreviewImage::viewBound() const
{
    // Before the window is laid out its view is tiny: the window, placed
    // already, bounds its view (the screen when it opens maximised). A camera's
    // photograph then decodes at a fraction of its size at once; a view that
    // turns out larger decodes it again (ensureResolution).
    QSize view = imgFront->viewport()->size();
    if (!imgFront->isVisible() || view.width() < 200 || view.height() < 200) {
        // For a maximised window the screen is taken, as its size may still be that of the normal
        // state. A window below 200 pixels does not count as laid out and gets the screen as well.
        const bool whole = windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
        view = whole || size().width() < 200 || size().height() < 200
            ? (screen() ? screen()->size() : QSize(1920, 1080))
            : size();
    }
    // Rounded up so that the picture is not a pixel short: a 1000 x 701 view at a ratio of 1.5
    // gives 1500 x 1052.
    const qreal ratio = imgFront->devicePixelRatioF();
    return QSize(static_cast<int>(std::ceil(view.width() * ratio)), static_cast<int>(std::ceil(view.height() * ratio)));
}

// Fills plain_ and plainFull_, which belong together: the first holds the pixels as decoded, the
// second the size of the whole picture. The view needs both, because a large photograph is held
// reduced.
void TfmPreviewImage::loadFront(const TImageData& d)
{
    plainFull_ = QSize();
    if (fileExists(d.filePath) && isMetafileDoc(d.fileExt, d.filePath)) {
        // A metafile may take up to the decoder's time limit: the stored
        // thumbnail (or the type's icon) now, the drawing from a worker.
        const QImage thumb = image::decode(readDocThumbnail(project_, d.docId));
        plain_ = thumb.isNull() ? GetExtraLargeShellIcon(QStringLiteral("x.") + d.fileExt.toLower()).pixmap(48, 48).toImage()
                                : thumb;
        plainFull_ = plain_.size();
        imgFront->setPicture(plain_, plainFull_);
        drawMetafile(d);
        return;
    }
    plain_ = decodePicture(d, viewBound(), &plainFull_);
    imgFront->setPicture(plain_, plainFull_);
}

// Draws the metafile in a worker thread and takes the result over in the window's own thread. The
// connection belongs to this window: if it is closed and destroyed first, the worker finishes
// alone and its result goes nowhere.
void TfmPreviewImage::drawMetafile(const TImageData& d)
{
    struct Drawn {
        QImage image;
        QSize full;
    };
    auto* watcher = new QFutureWatcher<Drawn>(this);
    // Position and document id are both noted, as d is a reference into the list and must not be
    // relied on when the worker is done.
    const int position = position_;
    const int docId = d.docId;
    connect(watcher, &QFutureWatcher<Drawn>::finished, this, [this, watcher, position, docId] {
        // The watcher is still delivering its signal, so it may only be deleted later. The result
        // is copied out before that.
        watcher->deleteLater();
        const Drawn drawn = watcher->result();
        // Shown only while the same document is in front; a refused file
        // keeps its thumbnail or icon.
        if (position != position_ || position_ < 0 || position_ >= count() || images_[position_].docId != docId
            || drawn.image.isNull())
            return;
        plain_ = drawn.image;
        plainFull_ = drawn.full;
        imgFront->setPicture(plain_, plainFull_);
        // The fit is set from the button as it stands now, since the user may have changed it
        // while the worker was drawing.
        imgFront->setFit(bnStretch->isChecked());
        updateInfo();
        updateCommands();
    });
    // The worker gets copies of the path, the turn and the bound. viewBound reads widgets, so it
    // is evaluated here and not in the worker, which touches neither the window nor the database.
    watcher->setFuture(QtConcurrent::run([path = d.filePath, rotate = d.rotate, bound = viewBound()] {
        Drawn out;
        out.image = readPreviewPicture(path, rotate, bound, &out.full);
        return out;
    }));
}

// Reads the photograph again when the view wants more pixels than were decoded. It is started
// through a zero timer after a layout change, so the view has finished its layout before its
// picture is exchanged.
void TfmPreviewImage::ensureResolution()
{
    if (position_ < 0 || position_ >= count())
        return;
    const QSize need = imgFront->pixelsWanted();
    if (need.isEmpty())
        return;
    const TImageData& d = images_[position_];
    // A metafile is drawn once, at the size the view first wanted.
    if (!fileExists(d.filePath) || isMetafileDoc(d.fileExt, d.filePath))
        return;
    const QImage larger = readPreviewPicture(d.filePath, d.rotate, need);
    // Only a wider result replaces the picture. This also ends the cycle: setting a picture may
    // change the layout and lead back here, and the second time nothing wider turns up. With 1500
    // pixels decoded and 1500 read again, the old image stays.
    if (larger.isNull() || larger.width() <= plain_.width())
        return;
    plain_ = larger;
    // plainFull_ stays as it is: the same photograph is shown, only with more of its pixels.
    imgFront->setPicture(plain_, plainFull_);
}

// Makes a list entry the current one. A position outside the list changes nothing, which the
// commands rely on. The picture goes into the view first, then the frames, then the fit, and the
// labels and commands are refreshed last from the finished state.
void TfmPreviewImage::showPicture(int position)
{
    if (position < 0 || position >= count())
        return;
    position_ = position;
    // A reference and not a copy, so the details and frames read here stay in the list.
    TImageData& d = images_[position];
    readPreviewDetails(project_, d);
    // The frames are loaded from the database once for each entry. The flag is needed because an
    // empty list of frames is a valid result, too.
    if (!d.marksLoaded) {
        d.frames = loadPhotoFrames(project_, d.docId, false);
        d.marksLoaded = true;
    }
    loadFront(d);
    pcImage->setCurrentIndex(0);
    const bool back = fileExists(d.filePathBack);
    // Without a back side a null image is set, or the back of the previous document would remain.
    // The tab bar is then hidden, after the front tab has been chosen above.
    imgBack->setPicture(back ? image::load(d.filePathBack, true).image : QImage());
    pcImage->tabBar()->setVisible(back);
    ui::setDataText(lblTitle, d.title);
    // Both texts go in with one call of arg, so a "%2" inside the date text is not taken for a
    // place marker.
    ui::setDataText(lblDatePlace, d.dateText.isEmpty() && d.placeName.isEmpty()
                                      ? QString()
                                      : QStringLiteral("(%1 %2)").arg(d.dateText, d.placeName));
    // Without frames the button is only disabled. It keeps its check mark, so the next picture
    // with frames shows them again.
    bnShowObj->setEnabled(!d.frames.isEmpty());
    imgFront->setFrames(d.frames);
    imgFront->setFramesShown(bnShowObj->isEnabled() && bnShowObj->isChecked());
    imgFront->setFit(bnStretch->isChecked());
    updateInfo();
    updateCommands();
}

// Refreshes the zoom slider and the size label; it also runs at each layout change of the view.
void TfmPreviewImage::updateInfo()
{
    if (plain_.isNull()) {
        lblFileInfo->clear();
        return;
    }
    if (imgFront->fit()) {
        // The zoom bar follows the stretched picture's scale.
        const QSignalBlocker block(tbZoom);
        // With its signals blocked the slider does not call setZoom, which would end the fit. A
        // picture fitted at 350 % puts the slider at 200, while the label gives the true 350 %.
        tbZoom->setValue(std::clamp(imgFront->shownPercent(), 1, 200));
    }
    // The photograph's own size, whatever size it was decoded at.
    const QSize whole = imgFront->fullSize();
    lblFileInfo->setText(QStringLiteral("%1 x %2, %3%")
                             .arg(whole.width())
                             .arg(whole.height())
                             .arg(imgFront->shownPercent()));
}

// Works out which commands can be used from the list, the slide show and the services present.
// Paging is off during a show, because the slider then keeps a position of its own.
void TfmPreviewImage::updateCommands()
{
    const bool any = count() > 0;
    const bool running = slideShowRunning();
    for (QAction* a : {bnFirst, bnPrev, bnNext, bnLast})
        a->setEnabled(any && !running);
    for (QAction* a : {bnOpenFile, bnEditDoc, bnSaveImage, bnShowNotes, bnSlideShow})
        a->setEnabled(any);
    // This second line narrows what the loop above set: editing a document also needs the showDoc
    // service.
    bnEditDoc->setEnabled(any && static_cast<bool>(editorServices().showDoc));
    // The document card comes from the report preview; without it there is nothing to print.
    bnPrint->setEnabled(any && static_cast<bool>(editorServices().showPreview));
}

void TfmPreviewImage::bnFirstClick()
{
    showPicture(0);
}

// Paging stops at the ends of the list and does not wrap round; bnNextClick does the same at the
// other end.
void TfmPreviewImage::bnPrevClick()
{
    if (position_ > 0)
        showPicture(position_ - 1);
}

void TfmPreviewImage::bnNextClick()
{
    if (position_ < count() - 1)
        showPicture(position_ + 1);
}

// With an empty list this asks for position -1, which showPicture turns down.
void TfmPreviewImage::bnLastClick()
{
    showPicture(count() - 1);
}

void TfmPreviewImage::bnStretchClick()
{
    bnStretch->setChecked(true);
    imgFront->setFit(true);
}

void TfmPreviewImage::bnNormalClick()
{
    bnNormal->setChecked(true);
    imgFront->setZoom(100);
    // The view already has its zoom, so the slider is only brought into line and must not set it a
    // second time.
    const QSignalBlocker block(tbZoom);
    tbZoom->setValue(100);
}

void TfmPreviewImage::bnShowObjClick()
{
    if (position_ < 0)
        return;
    // The plain picture stays as loaded (turned upright): only the frames come and go.
    imgFront->setFramesShown(bnShowObj->isChecked());
}

// Edits a copy of the notes and takes it over only when EditNotes returns true and the text
// differs, so changed_ is not set by a dialog that altered nothing.
void TfmPreviewImage::bnShowNotesClick()
{
    if (position_ < 0)
        return;
    TImageData& d = images_[position_];
    QString text = d.notes;
    if (EditNotes(4, d.docId, text) && text != d.notes) {
        d.notes = text;
        changed_ = true;
    }
}

// The index comes from the view and is checked against the current entry's frames before one is
// taken.
void TfmPreviewImage::frameClicked(int index)
{
    if (position_ < 0 || index < 0 || index >= images_[position_].frames.size() || !openRecord)
        return;
    // A copy: the editor may lead to this list being changed.
    const TFotoRect frame = images_[position_].frames[index];
    openRecord(frame);
}

bool TfmPreviewImage::slideShowRunning() const
{
    return bnSlideShow->isChecked();
}

QImage TfmPreviewImage::sliderPicture(int position)
{
    if (position < 0 || position >= count())
        return {};
    readPreviewDetails(project_, images_[position]);
    return decodePicture(images_[position], viewBound());
}

// Brings the window into line with bnSlideShow's check mark. Both the click and the first show
// call it, so it has to work for either state without knowing the one before.
void TfmPreviewImage::applySlideShowState()
{
    const bool running = bnSlideShow->isChecked();
    if (running) {
        // The slider gets a count and a function instead of images, and only the first time. Later
        // starts merely move it to the current picture.
        if (slider->isEmpty() && count() > 0)
            slider->setPictures(count(), [this](int pos) { return sliderPicture(pos); });
        // position_ can still be negative when no picture has been shown, so the slider is started
        // at 0 then.
        slider->setPosition(std::max(0, position_));
        pages->setCurrentWidget(slider);
        timer->setInterval(tbInterval->value() * 1000);
        timer->start();
    } else {
        timer->stop();
        slider->finish();
        // The window goes on with the picture the show ended at: started at 2 and stopped at 7, it
        // loads 7. An unchanged position saves the loading, and at the first show the slider is
        // still empty, so the picture from the constructor stays.
        if (!slider->isEmpty() && slider->position() >= 0 && slider->position() != position_)
            showPicture(slider->position());
        pages->setCurrentWidget(pcImage);
    }
    lblFileInfo->setVisible(!running);
    tbMain->widgetForAction(bnShowObj)->setVisible(!running);
    tbMain->widgetForAction(bnShowNotes)->setVisible(!running);
    for (QAction* a : intervalActions_)
        a->setVisible(running);
    bnSlideShow->setIcon(running ? icon({QStringLiteral("media-playback-stop")}, QStringLiteral("[]"))
                                 : icon({QStringLiteral("media-playback-start")}, QStringLiteral("|>")));
    Localize();
    updateCommands();
}

// A checkable action has already switched its mark when triggered arrives. With an empty list the
// mark is taken back, and setChecked does not trigger the command again.
void TfmPreviewImage::bnSlideShowClick()
{
    if (count() == 0) {
        bnSlideShow->setChecked(false);
        return;
    }
    applySlideShowState();
}

void TfmPreviewImage::timerTick()
{
    if (!slideShowRunning() || slider->isEmpty())
        return;
    slider->next();
}

// Nothing is read again unless showSetup exists and returns true. The new style reaches the view
// through readSettings, and the redraw makes it visible on the current picture.
void TfmPreviewImage::bnSetupClick()
{
    if (!editorServices().showSetup || !editorServices().showSetup(3))
        return;
    readSettings();
    if (position_ >= 0)
        imgFront->redraw();
}

// Returns a path that another program can open: the document's own file or, failing that, its
// thumbnail written to a temporary file. An empty result stands for every failure, and
// bnOpenFileClick then does nothing.
QString TfmPreviewImage::pictureFileForOthers()
{
    if (position_ < 0)
        return {};
    const TImageData& d = images_[position_];
    if (fileExists(d.filePath))
        return d.filePath;
    const QByteArray thumb = readDocThumbnail(project_, d.docId);
    if (thumb.isEmpty())
        return {};
    // In the program's own folder, readable by the user alone: the shared
    // temporary folder is no place for the user's pictures.
    QString path;
    try {
        // Getting the folder can throw an Error, which is turned into the empty result. The name
        // is made from the document id and the current time.
        path = QDir(outputTempFolder()).filePath(previewTempFileName(d.docId, QDateTime::currentDateTime()));
    } catch (const Error&) {
        return {};
    }
    if (!RunFolder::writePrivateFile(path, thumb))
        return {};
    return path;
}

void TfmPreviewImage::bnOpenFileClick()
{
    const QString path = pictureFileForOthers();
    if (!path.isEmpty())
        openDocumentFile(path, this);
}

void TfmPreviewImage::bnEditDocClick()
{
    if (position_ < 0 || !editorServices().showDoc)
        return;
    editorServices().showDoc(images_[position_].docId);
}

void TfmPreviewImage::bnPrintClick()
{
    if (position_ < 0 || !editorServices().showPreview)
        return;
    editorServices().showPreview(QStringLiteral("DOC"), images_[position_].docId);
}

// Saves either a copy of the document's file or, when that is not there, the bytes of its
// thumbnail. Only when both are lacking does it stop with a message, before the save dialog
// appears.
void TfmPreviewImage::bnSaveImageClick()
{
    if (position_ < 0)
        return;
    const TImageData& d = images_[position_];
    const bool own = fileExists(d.filePath);
    const QByteArray thumb = own ? QByteArray() : readDocThumbnail(project_, d.docId);
    if (!own && thumb.isEmpty()) {
        ui::messageBox(GetUIString(sWarnFileNotExist2), GetUIString(sError), static_cast<int>(ui::Button::Ok),
                       ui::Icon::Error, ui::Button::None, this);
        return;
    }
    // A missing file is saved as the thumbnail that stands for it.
    const QString ext = own ? QFileInfo(d.filePath).suffix().toLower() : QStringLiteral("jpg");
    const QString filter = text::Format(GetUIString(sFilesOfExt), {ext, ext, ext});
    const QString suggested = own ? QFileInfo(d.filePath).fileName() : d.title + QStringLiteral(".jpg");
    const QString target = ui::dialogs().saveFileName(window()->parentWidget() ? window()->parentWidget() : this,
                                                      GetUIString(sSaveAs), suggested, filter, ext);
    if (target.isEmpty())
        return;
    // Saving a file over itself would overwrite the source while it is being copied, so nothing is
    // done. Canonical paths resolve links and relative parts. A target that does not exist yet
    // yields an empty path, which never equals that of the existing source.
    if (own && QFileInfo(target).canonicalFilePath() == QFileInfo(d.filePath).canonicalFilePath())
        return;
    bool ok = false;
    if (own) {
        // The save dialog asked before replacing a file; what was checked is what is copied.
        ok = copyInsideFolder(d.filePath, mainState().fProjectDocPath, target);
    } else {
        QFile file(target);
        // Opening alone is not enough: the number of bytes accepted must equal the thumbnail's
        // size, or the failure is reported below.
        ok = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(thumb) == thumb.size();
    }
    if (!ok)
        ui::messageBox(QStringLiteral("%1\n%2").arg(GetUIString(sError), target), GetUIString(sError),
                       static_cast<int>(ui::Button::Ok), ui::Icon::Error, ui::Button::None, this);
}

// Reads the slide show settings at the first show only. A window gets further show events, for
// example after being minimised, and those must not undo what the user has set since.
void TfmPreviewImage::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!firstShow_)
        return;
    firstShow_ = false;
    Registry reg;
    int effect = 1;
    int interval = 2;
    if (reg.openKey(kRegistryKey, false)) {
        effect = reg.readInteger(QStringLiteral("Effect"), effect);
        interval = reg.readInteger(QStringLiteral("Interval"), interval);
    }
    // A stored value outside the list becomes 1, and the interval is clamped, so a stored 30
    // becomes 10 seconds.
    cbEffect->setCurrentIndex(effect >= 0 && effect < cbEffect->count() ? effect : 1);
    tbInterval->setValue(std::clamp(interval, 2, 10));
    // Besides hiding the slide show controls, this starts the show at once if bnSlideShow was
    // checked before the window appeared.
    applySlideShowState();
}

// One closing can come through here twice, because QDialog's closeEvent itself leads to done. The
// flag lets the first call write and the second return, and the timer stops so that no further
// slide is shown.
void TfmPreviewImage::saveSettings()
{
    if (settingsSaved_)
        return;
    settingsSaved_ = true;
    timer->stop();
    Registry::savePlacement(this, kRegistryKey);
    Registry reg;
    if (reg.openKey(kRegistryKey)) {
        reg.writeInteger(QStringLiteral("Effect"), cbEffect->currentIndex());
        reg.writeInteger(QStringLiteral("Interval"), tbInterval->value());
    }
}

void TfmPreviewImage::closeEvent(QCloseEvent* event)
{
    saveSettings();
    QDialog::closeEvent(event);
}

// Accepting, rejecting or pressing Esc ends the dialog here without a close event, so the settings
// are saved on this way as well.
void TfmPreviewImage::done(int result)
{
    saveSettings();
    QDialog::done(result);
}

} // namespace kl
