// The picture side of the document editor: the front view with its zoom, the
// back side, the icon of a file that is not a picture, and the restore of a
// picture whose file has gone.
#include "places_docs/documents/DocPictureSide.h"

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

// Rounds to the nearest whole number, with ties going to the even one in the default rounding
// mode: 2.5 gives 2 and 3.5 gives 4.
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

// Builds both tab pages and stores their controls in the editor's fields, so it has to run before
// any other method here touches them. The menu actions such as bnOpenBack must exist already,
// because they are put into pmFoto below. The connections capture this object, which therefore has
// to live as long as the editor.
QWidget* DocPictureSide::buildPicturePages()
{
    fm.lcDocumentGroup8 = new QTabWidget(&fm);
    fm.lcDocumentGroup8->setObjectName(QStringLiteral("lcDocumentGroup8"));

    auto* front = new QWidget(fm.lcDocumentGroup8);
    front->setObjectName(QStringLiteral("lcDocumentGroup3"));
    auto* frontBox = new QVBoxLayout(front);
    fm.sbSource = new QScrollArea(front);
    fm.sbSource->setObjectName(QStringLiteral("sbSource"));
    fm.sbSource->setWidgetResizable(false);
    fm.sbSource->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    fm.sbSource->setBackgroundRole(QPalette::Base);
    fm.imgSource = new TScaleImage(fm.sbSource);
    fm.imgSource->setObjectName(QStringLiteral("imgSource"));
    fm.imgSource->setNoSelect(true);
    fm.sbSource->setWidget(fm.imgSource);
    frontBox->addWidget(fm.sbSource, 1);
    fm.lcPictureTools = new QWidget(front);
    fm.lcPictureTools->setObjectName(QStringLiteral("lcPictureTools"));
    auto* tools = new QHBoxLayout(fm.lcPictureTools);
    tools->setContentsMargins(0, 0, 0, 0);
    fm.lblFileInfo = new QLabel(fm.lcPictureTools);
    fm.lblFileInfo->setObjectName(QStringLiteral("lblFileInfo"));
    fm.bnStretch = toolButton(fm.lcPictureTools, "bnStretch", {QStringLiteral("zoom-fit-best")}, QStringLiteral("F"));
    fm.bnNormal = toolButton(fm.lcPictureTools, "bnNormal", {QStringLiteral("zoom-original")}, QStringLiteral("1"));
    fm.bnStretch->setCheckable(true);
    fm.bnNormal->setCheckable(true);
    // Auto-exclusive buttons are grouped by their parent widget. The front pair sits on
    // lcPictureTools and the back pair on its own page, so choosing a zoom on one side leaves the
    // other side alone.
    fm.bnStretch->setAutoExclusive(true);
    fm.bnNormal->setAutoExclusive(true);
    fm.bnStretch->setChecked(true);
    fm.tbSource = new QSlider(Qt::Horizontal, fm.lcPictureTools);
    fm.tbSource->setObjectName(QStringLiteral("tbSource"));
    // The slider is logarithmic: position p stands for the scale 10^(p/100), so -100 is 0.1, 0 is
    // the original size and 100 is 10 times.
    fm.tbSource->setRange(-100, 100);
    fm.tbSource->setTickInterval(10);
    fm.tbSource->setTickPosition(QSlider::TicksBelow);
    tools->addWidget(fm.lblFileInfo, 1);
    tools->addWidget(fm.bnStretch);
    tools->addWidget(fm.bnNormal);
    tools->addWidget(fm.tbSource, 1);
    frontBox->addWidget(fm.lcPictureTools);
    // The handler hangs on clicked, not toggled, so the setChecked calls made in code do not start
    // a fit.
    QObject::connect(fm.bnStretch, &QToolButton::clicked, &fm, [this] {
        fm.fFit = true;
        FitPicture();
    });
    QObject::connect(fm.bnNormal, &QToolButton::clicked, &fm, [this] { bnNormalClick(); });
    // valueChanged also fires when code moves the slider, which is why the other zoom methods
    // block its signals while they set it.
    QObject::connect(fm.tbSource, &QSlider::valueChanged, &fm, [this](int v) { tbSourceChange(v); });
    fm.lcDocumentGroup8->addTab(front, QString());

    auto* back = new QWidget(fm.lcDocumentGroup8);
    back->setObjectName(QStringLiteral("lcDocumentGroup4"));
    auto* backBox = new QVBoxLayout(back);
    fm.sbSourceBack = new QScrollArea(back);
    fm.sbSourceBack->setObjectName(QStringLiteral("sbSourceBack"));
    fm.sbSourceBack->setWidgetResizable(false);
    fm.sbSourceBack->setBackgroundRole(QPalette::Base);
    fm.imgSourceBack = new QLabel(fm.sbSourceBack);
    fm.imgSourceBack->setObjectName(QStringLiteral("imgSourceBack"));
    fm.imgSourceBack->setContextMenuPolicy(Qt::CustomContextMenu);
    fm.sbSourceBack->setWidget(fm.imgSourceBack);
    backBox->addWidget(fm.sbSourceBack, 1);
    auto* backTools = new QHBoxLayout;
    fm.bnStretchBack = toolButton(back, "bnStretchBack", {QStringLiteral("zoom-fit-best")}, QStringLiteral("F"));
    fm.bnNormalBack = toolButton(back, "bnNormalBack", {QStringLiteral("zoom-original")}, QStringLiteral("1"));
    fm.bnStretchBack->setCheckable(true);
    fm.bnNormalBack->setCheckable(true);
    fm.bnStretchBack->setAutoExclusive(true);
    fm.bnNormalBack->setAutoExclusive(true);
    fm.bnStretchBack->setChecked(true);
    backTools->addStretch(1);
    backTools->addWidget(fm.bnStretchBack);
    backTools->addWidget(fm.bnNormalBack);
    backBox->addLayout(backTools);
    QObject::connect(fm.bnStretchBack, &QToolButton::clicked, &fm, [this] {
        backFit_ = true;
        showBackPicture();
    });
    QObject::connect(fm.bnNormalBack, &QToolButton::clicked, &fm, [this] {
        backFit_ = false;
        showBackPicture();
    });
    fm.lcDocumentGroup8->addTab(back, QString());

    fm.pmFoto = new QMenu(fm.imgSourceBack);
    fm.pmFoto->setObjectName(QStringLiteral("pmFoto"));
    // The menu does not take ownership of these actions; they stay with the editor.
    for (QAction* a : {fm.bnOpenBack, fm.bnImgCut, fm.bnImgCopy, fm.bnImgPaste, fm.bnClearBack, fm.bnImgSaveAs})
        fm.pmFoto->addAction(a);
    // The actions are enabled or disabled each time the menu is about to open, from the picture
    // and clipboard contents at that moment.
    QObject::connect(fm.imgSourceBack, &QWidget::customContextMenuRequested, &fm, [this](const QPoint& pos) {
        const bool has = !backPicture_.isNull();
        fm.bnImgCut->setEnabled(has);
        fm.bnImgCopy->setEnabled(has);
        fm.bnClearBack->setEnabled(has);
        fm.bnImgSaveAs->setEnabled(has);
        fm.bnImgPaste->setEnabled(QApplication::clipboard()->image().isNull() == false);
        fm.pmFoto->exec(fm.imgSourceBack->mapToGlobal(pos));
    });
    QObject::connect(fm.bnImgCopy, &QAction::triggered, &fm, [this] { QApplication::clipboard()->setImage(backPicture_); });
    QObject::connect(fm.bnImgCut, &QAction::triggered, &fm, [this] {
        QApplication::clipboard()->setImage(backPicture_);
        backPicture_ = QImage();
        showBackPicture();
    });
    QObject::connect(fm.bnImgPaste, &QAction::triggered, &fm, [this] {
        backPicture_ = QApplication::clipboard()->image();
        showBackPicture();
    });
    QObject::connect(fm.bnImgSaveAs, &QAction::triggered, &fm, [this] {
        const QString path = ui::dialogs().saveFileName(&fm, GetUIString(LocRes::sSaveAs), QString(),
                                                        QStringLiteral("JPEG|*.jpg"), QStringLiteral("jpg"));
        // An empty path writes nothing and shows no message; the error box appears only when
        // saveJpeg fails.
        if (!path.isEmpty() && !image::saveJpeg(backPicture_, path, mainState().JpegQuality))
            ui::messageBox(QStringLiteral("Cannot create file %1").arg(QDir::toNativeSeparators(path)),
                           GetUIString(LocRes::sError), static_cast<int>(ui::Button::Ok), ui::Icon::Error, ui::Button::Ok, &fm);
    });
    return fm.lcDocumentGroup8;
}

// The front picture is kept in imgSource alone, so this also returns the file icon while one is
// shown.
const QImage& DocPictureSide::picture() const
{
    return fm.imgSource->bitmap();
}

// Puts an image into the front view at its own size, scrolled to the top left. It does not fit the
// picture: a caller that wants that runs FitPicture afterwards. The RGB32 conversion drops any
// alpha channel, and a null image leaves an empty view with a 0 x 0 frame.
void DocPictureSide::setPicture(const QImage& image)
{
    fm.imgSource->setBitmap(image.convertToFormat(QImage::Format_RGB32));
    fm.imgSource->setScale(1.0);
    fm.sbSource->horizontalScrollBar()->setValue(0);
    fm.sbSource->verticalScrollBar()->setValue(0);
    // The frame is off and spans the whole picture until a link is marked.
    fm.imgSource->setNoSelect(true);
    fm.imgSource->setSelectedRight(image.width());
    fm.imgSource->setSelectedBottom(image.height());
    fm.imgSource->setSelectedLeft(0);
    fm.imgSource->setSelectedTop(0);
}

// Switches the controls between a picture, which is fDocKind 1, and any other file. Other files
// lose the tab bar, the zoom tools, object marking and the first column of the object grid, and
// their icon is centred instead of anchored at the top left.
void DocPictureSide::applyPictureKind()
{
    const bool isPicture = fm.fDocKind == 1;
    fm.lcDocumentGroup8->tabBar()->setVisible(isPicture);
    fm.lcPictureTools->setVisible(isPicture);
    fm.bnSelObj->setEnabled(isPicture);
    fm.bnSelObj->setVisible(isPicture);
    fm.bnOpenBack->setEnabled(isPicture);
    fm.bnClearBack->setEnabled(isPicture);
    fm.sbSource->setAlignment(isPicture ? Qt::AlignLeft | Qt::AlignTop : Qt::AlignCenter);
    fm.grdDocObjects->setColumnHidden(0, !isPicture);
}

void DocPictureSide::showFileIcon(const QString& pattern)
{
    QImage icon(48, 48, QImage::Format_RGB32);
    // A new QImage has undefined pixels, and RGB32 keeps no transparency, so the view's background
    // colour is laid under the icon first.
    icon.fill(fm.sbSource->palette().color(QPalette::Base));
    {
        // The inner block ends the painter before the image is handed on.
        QPainter p(&icon);
        GetExtraLargeShellIcon(pattern).paint(&p, QRect(0, 0, 48, 48));
    }
    setPicture(icon);
}

// Shows the file now in fFilePath, with no stored thumbnail to fall back on: bytes that cannot be
// decoded leave an empty picture. A metafile is handed to drawMetafileLater, which shows an icon
// until the drawing arrives.
void DocPictureSide::showNewPicture()
{
    applyPictureKind();
    if (fm.fDocKind != 1) {
        showFileIcon(QStringLiteral("*.") + QFileInfo(fm.fFilePath).suffix());
        return;
    }
    fm.fFit = true;
    fm.bnStretch->setChecked(true);
    const QByteArray bytes = image::readPictureFile(fm.fFilePath);
    if (!drawMetafileLater(bytes))
        setPicture(image::loadData(bytes, true).image);
}

// Returns false, with nothing changed, when the bytes are not a metafile, and the caller then
// decodes them itself. True means that the file's icon is already shown and the drawn picture will
// replace it later, so the caller must not set a picture of its own.
bool DocPictureSide::drawMetafileLater(const QByteArray& bytes)
{
    if (image::metafileKind(bytes.left(64)) == image::MetafileKind::None)
        return false;
    showFileIcon(QStringLiteral("*.") + QFileInfo(fm.fFilePath).suffix());
    image::drawMetafileLater(&fm, bytes, {}, [this, path = fm.fFilePath](const QImage& drawn) {
        // The drawing arrives after this method has returned, and the editor may show another file
        // by then. The path captured at the start is compared so that a late result cannot replace
        // the newer picture. A null result leaves the icon in place.
        if (drawn.isNull() || fm.fFilePath != path)
            return;
        setPicture(drawn);
        // setPicture has put the scale back to 1.0, so the fit is worked out again unless the user
        // has turned it off meanwhile.
        if (fm.fFit)
            FitPicture();
        // showStoredPicture returns early for a metafile, before its own call for the back side,
        // so that step is made up for here.
        showBackPicture();
    });
    return true;
}

// Shows the document as stored, by one of three ways. A file that can be read is decoded or drawn
// as a metafile. A refused one is replaced on screen by the thumbnail, with fFilePath untouched. A
// missing one is first restored on disk if possible, and the thumbnail is shown either way.
void DocPictureSide::showStoredPicture(const QByteArray& thumbnail, int rotate)
{
    Q_UNUSED(rotate);
    applyPictureKind();
    if (fm.fDocKind != 1) {
        const QString ext = QFileInfo(fm.fFilePath).suffix();
        // A path without an extension takes the icon of a text file.
        showFileIcon(ext.isEmpty() ? QStringLiteral("*.txt") : QStringLiteral("*.") + ext);
        return;
    }
    fm.fFit = true;
    fm.bnStretch->setChecked(true);
    QImage shown;
    // The document's file is shown only from inside the documents folder and
    // never through a link; one refused so stands as its stored thumbnail.
    FileRefusal why = FileRefusal::Missing;
    // With an empty path nothing is read and the reason stays Missing, so such a document takes
    // the restore branch below.
    const QByteArray bytes = fm.fFilePath.isEmpty()
        ? QByteArray()
        : readInsideFolder(fm.fFilePath, mainState().fProjectDocPath, image::kMaxPictureFileBytes, &why);
    if (why == FileRefusal::None) {
        if (drawMetafileLater(bytes))
            return;
        shown = image::loadData(bytes, true).image;
    } else if (why != FileRefusal::Missing) {
        shown = image::loadData(thumbnail, false).image;
    } else {
        // The thumbnail is upright already: it is shown and written as it is.
        try {
            // A successful restore gives the document a new path, which both fFilePath and the
            // file name box must follow, and clears the SELECT mark of the object rows. An
            // exception is only traced, so the thumbnail still appears.
            if (const auto restored = restoreMissingPicture(dmMain->ADOConnection, fm.fDocId, fm.fFilePath, mainState().fProjectDocPath)) {
                fm.fFilePath = restored->path;
                fm.edFileName->setText(QDir::toNativeSeparators(fm.fFilePath));
                for (DocObjRow& row : fm.dxDocObj)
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

// Takes the smaller of the two ratios of view to picture. A 1600 x 600 picture in a 400 x 300 view
// has 0.25 and 0.5, so it is drawn at 0.25, as 400 x 150. Does nothing for an empty view or a file
// icon.
void DocPictureSide::FitPicture()
{
    const QImage& bm = fm.imgSource->bitmap();
    if (bm.isNull() || fm.fDocKind != 1)
        return;
    // The scroll bars go off before the viewport is measured, so that the space they took counts
    // as room for the picture.
    fm.sbSource->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fm.sbSource->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const QSize client = fm.sbSource->viewport()->size();
    // The whole picture fits: scaling a wide picture to the width alone would
    // cut off its lower part with the scroll bars hidden.
    const double scale = static_cast<double>(std::min(static_cast<float>(client.width()) / bm.width(),
                                                      static_cast<float>(client.height()) / bm.height()));
    fm.imgSource->setScale(scale);
    {
        // Without the block the slider would call tbSourceChange, which sets a scale rounded to a
        // slider step and brings the scroll bars back. For 0.25 the slider stands at -60, which
        // would mean 0.251. A scale outside 0.1 to 10 pins the slider at its end while the picture
        // keeps the true scale.
        const QSignalBlocker block(fm.tbSource);
        fm.tbSource->setValue(std::clamp(N(100 * std::log10(scale)), -100, 100));
    }
    fm.lblFileInfo->setText(fileInfoText());
}

void DocPictureSide::bnNormalClick()
{
    // With fFit cleared, a metafile drawn later stays at its own size.
    fm.fFit = false;
    fm.bnNormal->setChecked(true);
    fm.imgSource->setScale(1.0);
    {
        const QSignalBlocker block(fm.tbSource);
        fm.tbSource->setValue(0);
    }
    fm.sbSource->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    fm.sbSource->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    fm.sbSource->horizontalScrollBar()->setValue(0);
    fm.sbSource->verticalScrollBar()->setValue(0);
    fm.lblFileInfo->setText(fileInfoText());
}

// Turns a slider position into a scale: 50 gives about 3.16, shown as 316%. The position is
// written back to the slider for callers other than the slider itself, blocked so that this method
// is not entered again.
void DocPictureSide::tbSourceChange(int position)
{
    {
        const QSignalBlocker block(fm.tbSource);
        fm.tbSource->setValue(position);
    }
    fm.imgSource->setScale(std::pow(10.0, position / 100.0));
    fm.sbSource->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    fm.sbSource->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    fm.lblFileInfo->setText(fileInfoText());
}

// Gives the picture's own size in pixels and the current zoom, for example "1600 x 600, 25%".
QString DocPictureSide::fileInfoText() const
{
    const QImage& bm = fm.imgSource->bitmap();
    return QStringLiteral("%1 x %2, %3%").arg(bm.width()).arg(bm.height()).arg(N(fm.imgSource->scale() * 100));
}

// Takes a newly chosen file as the back side. It is loaded here directly from its path, so
// showBackPicture finds a picture and does not go through the documents folder. The back page, tab
// 1, is then brought to the front.
void DocPictureSide::setBackSide(const QString& path)
{
    fm.fBackFile = path;
    backPicture_ = image::load(path, true).image;
    showBackPicture();
    fm.lcDocumentGroup8->setCurrentIndex(1);
    fm.changed();
}

// The path has to be cleared along with the picture: showBackPicture loads the file again whenever
// the picture is null and a path is set.
void DocPictureSide::bnClearBackClick()
{
    fm.fBackFile.clear();
    backPicture_ = QImage();
    showBackPicture();
    fm.changed();
}

// Loads the back side on first need and keeps it. A changed fBackFile is read only once
// backPicture_ is null, so the two have to be changed together.
void DocPictureSide::showBackPicture()
{
    // A stored back side, like the front, only from inside the documents folder.
    if (backPicture_.isNull() && !fm.fBackFile.isEmpty())
        backPicture_ =
            image::loadData(readInsideFolder(fm.fBackFile, mainState().fProjectDocPath, image::kMaxPictureFileBytes), true).image;
    centerBackPicture();
}

void DocPictureSide::centerBackPicture()
{
    if (backPicture_.isNull()) {
        fm.imgSourceBack->clear();
        // The scroll area does not resize the label, so an emptied one is shrunk by hand;
        // otherwise the old picture's area could still be scrolled.
        fm.imgSourceBack->resize(1, 1);
        return;
    }
    const QSize client = fm.sbSourceBack->viewport()->size();
    QSize size = backPicture_.size();
    if (backFit_)
        size = image::fitSize(size, client, true);
    fm.imgSourceBack->setPixmap(QPixmap::fromImage(image::scaled(backPicture_, size)));
    fm.imgSourceBack->resize(size);
    // Centred while it fits, else anchored at the top left to scroll.
    const bool fits = size.width() <= client.width() && size.height() <= client.height();
    fm.sbSourceBack->setAlignment(fits ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignTop);
}

void DocPictureSide::offerExifDate(const QString& path)
{
    offerDate(image::readExifDateTime(path));
}

void DocPictureSide::offerDate(const QDateTime& taken)
{
    // An invalid date, as for a file without one, and years before 1 leave the date field as it
    // was.
    if (!taken.isValid() || taken.date().year() < 1)
        return;
    const QString text = exifDateText(taken.date(), mainState().fDateFormat);
    // Typed text: the save parses it as if the user had typed it.
    fm.edDate->DateRec = TDateStruct();
    fm.edDate->DateRec.DATE_ID = -1;
    fm.edDate->DateRec.TypedText = text;
    fm.edDate->DateRec.DATE_STR = text;
    // The record is already filled in, so the text is set without notifying the listeners of the
    // date field.
    const QSignalBlocker block(fm.edDate);
    fm.edDate->setText(text);
}

} // namespace kl
