/*
 * Lets the user frame part of a photo and shows the resulting portrait beside it. The photo and
 * its frame live in the scale view; a frame change calls back into the dialog, which crops again
 * and updates the preview. The zoom comes from fitting to the viewport, from actual size or from a
 * logarithmic slider, and fStretch tells whether layout changes must fit the photo again. The
 * function at the end loads a file, sets the picture before the dialog runs and returns the
 * portrait on acceptance.
 */
#include "common/ui/TfmSelectImage.h"

#include "common/MainState.h"
#include "common/strings/UIStrings.h"
#include "common/ui/TScaleImage.h"
#include "common/ui/PortraitImage.h"
#include "platform/image/ImageFile.h"
#include "platform/settings/Registry.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/ThemeIcon.h"
#include "platform/ui/WaitCursor.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace kl {

TfmSelectImage::TfmSelectImage(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmSelectImage"));
    resize(860, 582);
    auto* root = new QVBoxLayout(this);
    instruction_ = new QLabel(this);
    instruction_->setWordWrap(true);
    root->addWidget(instruction_);
    lcSelectImageSplitterItem1 = new QSplitter(this);
    lcSelectImageSplitterItem1->setObjectName(QStringLiteral("lcSelectImageSplitterItem1"));
    root->addWidget(lcSelectImageSplitterItem1, 1);

    auto* left = new QWidget(lcSelectImageSplitterItem1);
    auto* leftLayout = new QVBoxLayout(left);
    caption1_ = new QLabel(left);
    leftLayout->addWidget(caption1_);
    auto* bar = new QHBoxLayout;
    bnStretch = new QToolButton(left);
    bnStretch->setObjectName(QStringLiteral("bnStretch"));
    bnStretch->setIcon(ui::themedIcon({QStringLiteral("zoom-fit-best")}, ui::badgeIcon(QStringLiteral("F"), QColor(0x3a, 0x6e, 0xa5))));
    bnNormal = new QToolButton(left);
    bnNormal->setObjectName(QStringLiteral("bnNormal"));
    bnNormal->setIcon(ui::themedIcon({QStringLiteral("zoom-original")}, ui::badgeIcon(QStringLiteral("1"), QColor(0x3a, 0x6e, 0xa5))));
    for (QToolButton* b : {bnStretch, bnNormal})
        b->setCheckable(true);
    auto* group = new QButtonGroup(this);
    group->addButton(bnStretch);
    group->addButton(bnNormal);
    bnStretch->setChecked(true);
    tbSource = new QSlider(Qt::Horizontal, left);
    tbSource->setObjectName(QStringLiteral("tbSource"));
    // The position is 100 times the decimal logarithm of the scale: -100 is 0.1, 0 is 1 and 100 is
    // 10.
    tbSource->setRange(-100, 100);
    tbSource->setTickInterval(10);
    tbSource->setTickPosition(QSlider::TicksBelow);
    lblFileInfo = new QLabel(left);
    lblFileInfo->setObjectName(QStringLiteral("lblFileInfo"));
    bar->addWidget(bnStretch);
    bar->addWidget(bnNormal);
    bar->addWidget(tbSource, 1);
    bar->addWidget(lblFileInfo);
    leftLayout->addLayout(bar);
    sbSource = new QScrollArea(left);
    sbSource->setObjectName(QStringLiteral("sbSource"));
    // Made without a parent, as setWidget takes ownership. The area does not resize its widget, so
    // the view's own fixed size sets the scroll range.
    imgSource = new TScaleImage;
    imgSource->setObjectName(QStringLiteral("imgSource"));
    // 3:4 is close to 220 / 293 = 0.751, so stretching the crop to the portrait size hardly
    // distorts it.
    imgSource->Aspect = 0.75;
    sbSource->setWidget(imgSource);
    sbSource->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    leftLayout->addWidget(sbSource, 1);

    auto* right = new QWidget(lcSelectImageSplitterItem1);
    auto* rightLayout = new QVBoxLayout(right);
    caption2_ = new QLabel(right);
    rightLayout->addWidget(caption2_);
    auto* sbSourceTarget = new QScrollArea(right);
    sbSourceTarget->setObjectName(QStringLiteral("sbSourceTarget"));
    imgTarget = new QLabel;
    imgTarget->setObjectName(QStringLiteral("imgTarget"));
    imgTarget->setFixedSize(kPortraitWidth, kPortraitHeight);
    sbSourceTarget->setWidget(imgTarget);
    sbSourceTarget->setMinimumWidth(kPortraitWidth + 24);
    rightLayout->addWidget(sbSourceTarget, 1);
    lcSelectImageSplitterItem1->setStretchFactor(0, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    bnOK = new QPushButton(QStringLiteral("OK"), this);
    bnOK->setObjectName(QStringLiteral("bnOK"));
    bnOK->setDefault(true);
    bnOK->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    bnCancel = new QPushButton(this);
    bnCancel->setObjectName(QStringLiteral("bnCancel"));
    bnCancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    buttons->addWidget(bnOK);
    buttons->addWidget(bnCancel);
    root->addLayout(buttons);
    connect(bnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(bnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(bnStretch, &QToolButton::clicked, this, [this] { bnStretchClick(); });
    connect(bnNormal, &QToolButton::clicked, this, [this] { bnNormalClick(); });
    connect(tbSource, &QSlider::valueChanged, this, [this](int v) { tbSourcePropertiesChange(v); });
    // Moving the splitter changes the viewport without a resize event for the dialog, so the fit
    // is renewed here too.
    connect(lcSelectImageSplitterItem1, &QSplitter::splitterMoved, this, [this] {
        if (fStretch)
            FitImage();
    });
    // The flags are ignored because the crop reads the four edges anew. With a callback set, the
    // view leaves repainting to it.
    imgSource->OnSelectChange = [this](bool, bool, bool, bool) { imgSourceSelectChange(); };
    Localize();
}

TfmSelectImage::~TfmSelectImage() = default;

void TfmSelectImage::Localize()
{
    setWindowTitle(GetUIString(LocRes::sSelectPersonImage));
    bnStretch->setToolTip(GetUIString(LocRes::sProportionalStretch));
    bnNormal->setToolTip(GetUIString(LocRes::sActualSize));
    bnCancel->setText(GetUIString(LocRes::sCancel).remove(QLatin1Char('&')));
    caption1_->setText(GetUIString(LocRes::sSelectImage1));
    caption2_->setText(GetUIString(LocRes::sSelectImage2));
    instruction_->setText(GetUIString(LocRes::sSelectImageText));
}

void TfmSelectImage::setPicture(const QImage& picture, int left, int top, int right, int bottom)
{
    imgSource->setBitmap(picture);
    imgSource->setScale(1.0);
    // The setters stop at the opposite edge, so right and bottom are first opened to the whole
    // picture; in a new view, where right is 0, a left of 50 would otherwise end as 0. The wanted
    // right and bottom come last, once left and top are in place.
    imgSource->setSelectedRight(picture.width());
    imgSource->setSelectedBottom(picture.height());
    imgSource->setSelectedLeft(left);
    imgSource->setSelectedTop(top);
    imgSource->setSelectedRight(right);
    imgSource->setSelectedBottom(bottom);
    imgSourceSelectChange();
    updateLabel();
}

void TfmSelectImage::imgSourceSelectChange()
{
    const CropFrame f{imgSource->SelectedLeft(), imgSource->SelectedTop(), imgSource->SelectedRight(), imgSource->SelectedBottom()};
    const QImage portrait = cropPortrait(imgSource->bitmap(), f);
    // An empty frame gives a null image; the last portrait then stays in target_ and in the
    // preview.
    if (!portrait.isNull()) {
        target_ = portrait;
        imgTarget->setPixmap(QPixmap::fromImage(target_));
    }
    imgSource->update();
}

void TfmSelectImage::updateLabel()
{
    const QImage& b = imgSource->bitmap();
    lblFileInfo->setText(QStringLiteral("%1 x %2, %3%").arg(b.width()).arg(b.height()).arg(roundEven(imgSource->scale() * 100)));
}

void TfmSelectImage::FitImage()
{
    const QImage& b = imgSource->bitmap();
    // A resize can come before setPicture, and a null picture has no size to divide by.
    if (b.isNull())
        return;
    const QSize client = sbSource->viewport()->size();
    // The longer side is fitted, a square by its height: 1600 x 1200 in a viewport 400 wide gets
    // 0.25.
    const double scale = b.height() < b.width() ? static_cast<double>(client.width()) / b.width()
                                                : static_cast<double>(client.height()) / b.height();
    imgSource->setScale(scale);
    sbSource->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sbSource->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    {
        // Unblocked, valueChanged would run the slider's handler, which clears fStretch and sets
        // the scale again from the rounded position: 0.25 has the logarithm -0.602, hence position
        // -60, and would come back as 0.251. A scale outside 0.1 to 10 pins the slider at its end,
        // while the view keeps the exact value.
        const QSignalBlocker block(tbSource);
        tbSource->setValue(std::clamp(roundEven(100 * std::log10(scale)), -100, 100));
    }
    updateLabel();
}

void TfmSelectImage::bnStretchClick()
{
    fStretch = true;
    bnStretch->setChecked(true);
    FitImage();
}

void TfmSelectImage::bnNormalClick()
{
    fStretch = false;
    bnNormal->setChecked(true);
    imgSource->setScale(1.0);
    {
        const QSignalBlocker block(tbSource);
        tbSource->setValue(0);
    }
    sbSource->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    sbSource->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    sbSource->horizontalScrollBar()->setValue(0);
    sbSource->verticalScrollBar()->setValue(0);
    updateLabel();
}

void TfmSelectImage::tbSourcePropertiesChange(int position)
{
    // A scale chosen by hand ends the fitting, or the next resize would overwrite it. Position 30
    // gives about 2, and -50 about 0.32.
    fStretch = false;
    imgSource->setScale(std::pow(10.0, position / 100.0));
    sbSource->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    sbSource->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    updateLabel();
}

void TfmSelectImage::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    const QString key = QString::fromLatin1(kRegistryKey);
    // Placement and splitter are restored before FitImage, which measures the viewport they
    // determine. This happens on the first show alone, so a later one keeps the user's layout.
    Registry::restorePlacement(this, key);
    Registry layout;
    if (layout.openKey(key + QStringLiteral("\\lcSelectImageV3"), false))
        lcSelectImageSplitterItem1->restoreState(layout.readBinary(QStringLiteral("Splitter")));
    Localize();
    if (fStretch)
        FitImage();
    applyMainFont(this);
}

void TfmSelectImage::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (fStretch)
        FitImage();
}

void TfmSelectImage::wheelEvent(QWheelEvent* event)
{
    // The wheel scrolls the photo by 10 (sideways with Shift); the zoom has its own bar.
    event->accept();
    const int delta = event->angleDelta().y();
    if (delta == 0)
        return;
    QScrollBar* bar = (event->modifiers() & Qt::ShiftModifier) ? sbSource->horizontalScrollBar() : sbSource->verticalScrollBar();
    // The step is 10 per event whatever the size of delta; a positive delta moves towards the
    // start.
    bar->setValue(bar->value() + (delta > 0 ? -10 : 10));
}

// accept, reject and closing the window end here, so the layout is kept after a cancel too. It is
// saved before QDialog::done hides the dialog.
void TfmSelectImage::done(int result)
{
    const QString key = QString::fromLatin1(kRegistryKey);
    Registry layout;
    layout.openKey(key + QStringLiteral("\\lcSelectImageV3"), true);
    layout.writeBinary(QStringLiteral("Splitter"), lcSelectImageSplitterItem1->saveState());
    layout.sync();
    Registry::savePlacement(this, key);
    QDialog::done(result);
}

// Returns no value when the file yields no picture, the user cancels or there is no portrait.
std::optional<QImage> cropPortraitFromFile(QWidget* parent, const QString& path, bool fit)
{
    TfmSelectImage dialog(parent);
    {
        ui::WaitScope wait;
        const image::LoadedImage loaded = image::load(path, true);
        if (loaded.image.isNull())
            return std::nullopt;
        const CropFrame f = initialCropFrame(loaded.image.width(), loaded.image.height());
        dialog.setPicture(loaded.image, f.left, f.top, f.right, f.bottom);
        // Setting the flag is enough: the viewport has its final size once the dialog is shown,
        // and showEvent does the fitting then.
        if (fit) {
            dialog.fStretch = true;
            dialog.bnStretch->setChecked(true);
        }
    }
    if (ui::execModal(dialog) != QDialog::Accepted || dialog.portrait().isNull())
        return std::nullopt;
    return dialog.portrait();
}

} // namespace kl
