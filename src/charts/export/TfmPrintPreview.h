#pragma once

#include "charts/export/PrintGrid.h"

#include <QDialog>
#include <QImage>

#include <functional>
#include <vector>

class QAction;
class QActionGroup;
class QLabel;
class QPageLayout;
class QPagedPaintDevice;
class QPrinter;
class QScrollArea;
class QSlider;
class QSpinBox;

namespace kl::ui {
class Ribbon;
}

namespace kl::charts {

// What the preview cuts into pages: a picture of `size` pixels (the chart
// drawn at `factor`) that is never held whole: `draw` draws one area of it
// (in the picture's pixels) into a picture of the target size, null on failure.
struct PrintSource {
    QSize size;
    double factor = 2;
    std::function<QImage(const QRect& area, QSize target)> draw;
    // Writes pages as vector drawing with real texts into the PDF file
    // `pdfFile`: one page for each of `areas` (in the picture's pixels)
    // stretched over paper of `layout`, `numbers` written on them (none when
    // empty) and `frame` drawn. `progress` is told the pages written and
    // their number; false stops. False with the reason (none when stopped),
    // and no file. Without it, pages are written as the pictures `draw` gives.
    std::function<bool(const std::vector<QRect>& areas, const std::vector<int>& numbers, bool frame,
                       const QPageLayout& layout, const QString& pdfFile,
                       const std::function<bool(int done, int total)>& progress, QString* error)>
        vector;
    // Whether an area (in the picture's pixels) holds no card and no line;
    // without it every page holds something.
    std::function<bool(const QRect& area)> blank;
};

// The chart print preview: cuts the print picture into paper pages of the
// chosen size, orientation and scale, prints a range of them or writes a PDF.
// It shows the picture at a bounded size; each printed page is drawn when it
// is printed. A bitmap file it was given is deleted when the preview closes.
class TfmPrintPreview : public QDialog {
    Q_OBJECT
public:
    explicit TfmPrintPreview(QWidget* parent = nullptr);
    ~TfmPrintPreview() override;

    QString BitmapFile;
    double ScaleFactor = 2;
    int RowCount = 0, ColCount = 0, PageCount = 0;
    // The pages of the grid left out: they hold no card and no line.
    int LeftOutCount = 0;
    bool leftOut(int page) const;

    // Loads the bitmap and the stored settings.
    bool open(const QString& bitmapFile, double factor);
    // The same for a picture drawn on demand.
    bool open(PrintSource source);
    // The longest side of the picture the preview shows.
    static constexpr int kOverviewSide = 3000;
    PrintLayout layout() const;
    void UpdatePreview();
    // Paints pages fromPage..toPage, one per device page, each stretched over
    // it; false with the reason when a page could not be drawn.
    bool PrintPages(int fromPage, int toPage, QPagedPaintDevice& device, QString* error = nullptr);
    // The same as vector drawing into a PDF file, with progress and Cancel
    // after a second; false when the source has none, or with the reason
    // (none when the user stopped it).
    bool PrintVector(int fromPage, int toPage, const QString& pdfFile, QString* error = nullptr);
    void bnPrintClick();
    // Writes every page as a PDF file; false with the reason.
    bool SaveToPdf(const QString& fileName, QString* error = nullptr);
    void bnSaveToPDFClick();
    void setPrintScale(int scale);

    QLabel* bnInfo;
    QLabel* bnInfoPaper;
    QLabel* cxImage;
    QSpinBox* bnScaleValue;
    QSlider* dxZoomTrackBar;
    QAction *bnPrint, *bnSaveToPDF, *bnClose, *bnA3, *bnA4, *bnA5, *bnPortrait, *bnLang, *bnShowLine, *bnShowPageNo;
    QAction *bnNormalView, *bnStretchView, *bnSkipEmpty;
    QAction *bnPaperSize, *bnPaperOrient, *bnPaperField, *bnScalePrint;
    QActionGroup* scaleGroup;

protected:
    void closeEvent(QCloseEvent* event) override;
    // The stretched picture follows the size of its view.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    void LocalizeCaptions();
    void showPicture();
    void FormClose();
    bool loadSettings();
    PrintSource source_;
    QImage overview_; // the whole picture at most kOverviewSide pixels long
    std::vector<bool> leftOut_; // by page number - 1
    QImage drawn_;
    QScrollArea* scroll_;
    ui::Ribbon* ribbon_;
    bool closed_ = false;
};

// Shows the preview of a print bitmap modally; true when it closed with OK.
bool ShowPrintPreview(const QString& fileName, double factor);
bool ShowPrintPreview(PrintSource source);

} // namespace kl::charts
