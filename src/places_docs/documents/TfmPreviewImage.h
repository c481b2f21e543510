#pragma once

#include "common/ui/DocumentFrames.h"
#include "database/documents/PreviewImages.h"
#include "places_docs/documents/ImageSlider.h"

#include <QDialog>
#include <QList>

#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QSlider;
class QStackedWidget;
class QTabWidget;
class QTimer;
class QToolBar;

namespace kl {

namespace db {
class Connection;
}
class FramedPictureView;

// The image viewer: the pictures among a list of documents one at a time,
// with name, date and place, the back side, and the framed marked areas that
// open their records; notes, the document editor, print, open and save of
// the file, and a slide show. A picture whose file is missing is shown from
// its stored thumbnail, which is decoded in memory; a temporary file is
// written only when the file must be handed to another program.
class TfmPreviewImage : public QDialog {
    Q_OBJECT
public:
    TfmPreviewImage(db::Connection& project, QList<TImageData> images, int startPosition, QWidget* parent = nullptr);
    ~TfmPreviewImage() override;

    // Shows the picture at a position (nothing outside the list).
    void showPicture(int position);
    int position() const { return position_; }
    int count() const { return static_cast<int>(images_.size()); }
    const QList<TImageData>& images() const { return images_; }
    // A document's notes were changed here.
    bool changed() const { return changed_; }
    bool slideShowRunning() const;
    // Re-reads the frame style from the settings.
    void readSettings();
    const FrameStyle& frameStyle() const { return style_; }
    // The picture as last decoded for the pages (upright, without frames).
    const QImage& plainPicture() const { return plain_; }
    // One tick of the slide-show timer.
    void timerTick();
    void Localize();

    // Opens the record of a marked area: the person, family or event editor,
    // or the comment read-only. Tests replace it.
    std::function<void(const TFotoRect& frame)> openRecord;

    QToolBar* tbMain = nullptr;
    QAction *bnFirst = nullptr, *bnPrev = nullptr, *bnNext = nullptr, *bnLast = nullptr;
    QAction *bnStretch = nullptr, *bnNormal = nullptr, *bnShowObj = nullptr, *bnShowNotes = nullptr;
    QAction *bnSlideShow = nullptr, *bnSetup = nullptr, *bnOpenFile = nullptr, *bnEditDoc = nullptr;
    QAction *bnPrint = nullptr, *bnSaveImage = nullptr, *bnHelp = nullptr;
    QMenu* pmFoto = nullptr;
    QMenu* pmSetup = nullptr;
    QTabWidget* pcImage = nullptr;
    FramedPictureView* imgFront = nullptr;
    FramedPictureView* imgBack = nullptr;
    QStackedWidget* pages = nullptr;
    ImageSlider* slider = nullptr;
    QLabel *lblTitle = nullptr, *lblDatePlace = nullptr, *lblFileInfo = nullptr;
    QLabel *lblInterval = nullptr, *lblEffect = nullptr;
    QSlider* tbInterval = nullptr;
    QSlider* tbZoom = nullptr;
    QComboBox* cbEffect = nullptr;
    QTimer* timer = nullptr;

    // The commands, callable without the buttons.
    void bnFirstClick();
    void bnPrevClick();
    void bnNextClick();
    void bnLastClick();
    void bnStretchClick();
    void bnNormalClick();
    void bnShowObjClick();
    void bnShowNotesClick();
    void bnSlideShowClick();
    void bnSetupClick();
    void bnOpenFileClick();
    void bnEditDocClick();
    void bnPrintClick();
    void bnSaveImageClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void drawMetafile(const TImageData& d);
    void build();
    // Parts of build, in the order the widgets are made.
    void buildCommands();
    void buildToolBar();
    void buildViews();
    void connectCommands();
    void loadFront(const TImageData& data);
    // The document's picture decoded to fit `bound` (device pixels), upright;
    // `fullSize` receives the whole picture's size.
    QImage decodePicture(const TImageData& data, QSize bound, QSize* fullSize = nullptr) const;
    // The most pixels a picture can be drawn with in the view.
    QSize viewBound() const;
    // Decodes the shown picture again, larger, when the view or zoom needs it.
    void ensureResolution();
    QImage sliderPicture(int position);
    void applySlideShowState();
    void updateInfo();
    void updateCommands();
    void frameClicked(int index);
    void saveSettings();
    // The file that holds the current picture: its own file, else a
    // temporary file written from the thumbnail; empty when there is none.
    QString pictureFileForOthers();

    db::Connection& project_;
    QList<TImageData> images_;
    int position_ = -1;
    bool changed_ = false;
    bool firstShow_ = true;
    bool settingsSaved_ = false;
    FrameStyle style_;
    QImage plain_;
    QSize plainFull_; // the whole picture's size
    QList<QAction*> intervalActions_; // the slide show's interval and effect controls
};

} // namespace kl
