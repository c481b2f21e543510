#pragma once

#include "charts/engine/ChartTypes.h"

#include <QDialog>

#include <array>

class QComboBox;
class QGroupBox;
class QLabel;
class QSpinBox;
class QToolButton;
class QPushButton;

namespace kl::web {
class BrowserView;
}

namespace kl::charts {

// The background placement dialog: the picture drawn once or repeated, its
// scale, and the chart area's size and place on it, with a live preview in
// which the area is dragged and resized with the mouse.
class TfmBackSetup : public QDialog {
    Q_OBJECT
public:
    explicit TfmBackSetup(QWidget* parent = nullptr);

    // The record the dialog edits (a copy of the caller's).
    TBackData back;
    bool pageLoaded() const { return pageLoaded_; }
    QString pagePath() const { return pagePath_; }

    void LoadControls();
    void BuildPage();
    void FitPreview();
    void ReadChartArea();
    void cbModeBChanged(int index);
    void PlaceChartAt(int position);

    QComboBox* cbModeB;
    QSpinBox *edScaleG, *edWidthG_S, *edHeightG_S, *edWidthG_C, *edHeightG_C, *edOffsetG_X, *edOffsetG_Y;
    QSpinBox *edScaleB, *edWidthB_S, *edHeightB_S, *edWidthB_C, *edHeightB_C, *edOffsetB_X, *edOffsetB_Y;
    std::array<QToolButton*, 9> positionButtons{};
    QPushButton *bnSet, *bnCancel;
    web::BrowserView* WebBrowser;

Q_SIGNALS:
    // The page finished its first load and the chart area is set up in it.
    void previewReady();
    // A mouse release in the preview was read back into the record.
    void chartAreaRead();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildUi();
    void LocalizeCaptions();
    void onPageLoaded();
    void editChanged(QSpinBox* edit);
    // Puts the chart area's five values into their edits without firing.
    void showChartArea();
    void runPage(const QString& function, int a, int b);
    QList<QSpinBox*> edits() const;
    QGroupBox *gbGeneral, *gbPosition, *gbImage, *gbChart, *gbPreview;
    QList<QLabel*> captions_;
    QString pagePath_;
    bool pageLoaded_ = false;
    int loadSerial_ = 0;
};

// Shows the placement dialog for a copy of `back`; on Set the edited record is
// copied back and the result is true; otherwise `back` is untouched.
bool ShowBackSetup(TBackData& back);

} // namespace kl::charts
