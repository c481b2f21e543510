#pragma once

#include "charts/export/PrintGrid.h"

#include <QDialog>
#include <QImage>

class QAction;
class QActionGroup;
class QLabel;
class QPagedPaintDevice;
class QPrinter;
class QScrollArea;
class QSlider;
class QSpinBox;

namespace kl::ui {
class Ribbon;
}

namespace kl::charts {

// The chart print preview: cuts the print bitmap into paper pages of the
// chosen size, orientation and scale, prints a range of them or writes a PDF.
// The bitmap file is deleted when the preview closes.
class TfmPrintPreview : public QDialog {
    Q_OBJECT
public:
    explicit TfmPrintPreview(QWidget* parent = nullptr);
    ~TfmPrintPreview() override;

    QString BitmapFile;
    double ScaleFactor = 2;
    int RowCount = 0, ColCount = 0, PageCount = 0;

    // Loads the bitmap and the stored settings.
    bool open(const QString& bitmapFile, double factor);
    PrintLayout layout() const;
    void UpdatePreview();
    // Paints pages fromPage..toPage, one per device page, each stretched over it.
    void PrintPages(int fromPage, int toPage, QPagedPaintDevice& device);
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
    QAction *bnNormalView, *bnStretchView;
    QAction *bnPaperSize, *bnPaperOrient, *bnPaperField, *bnScalePrint;
    QActionGroup* scaleGroup;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildUi();
    void LocalizeCaptions();
    void showPicture();
    void FormClose();
    QImage bitmap_;
    QImage drawn_;
    QScrollArea* scroll_;
    ui::Ribbon* ribbon_;
    bool closed_ = false;
};

// Shows the preview of a print bitmap modally; true when it closed with OK.
bool ShowPrintPreview(const QString& fileName, double factor);

} // namespace kl::charts
