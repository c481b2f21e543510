#pragma once

#include "site/core/SiteOptions.h"

#include <QDialog>

#include <vector>

class QCheckBox;
class QPlainTextEdit;
class QRadioButton;
class QTableWidget;
class QToolButton;
class QLabel;

namespace kl::site {

// The home-page settings the main window keeps while the program runs.
struct HomePageSettings {
    std::vector<TSliderData> fSlides;
    bool fShowSlider = false;
    bool fBodyStandard = false;
    QString fCustomBodyText;
    bool fShowHeader = false;
    bool fShowFooter = false;
    bool fShowSetup = false;
};

// The two default slides in the interface language.
std::vector<TSliderData> defaultSlidesNow();

// The home-page settings dialog: slider, page body and the three switches.
// It only collects values: load() fills it, result() gives them back.
class TfmExportSiteSetup : public QDialog {
    Q_OBJECT
public:
    explicit TfmExportSiteSetup(QWidget* parent = nullptr);

    void load(const HomePageSettings& s);
    // The values as confirmed (the slides only with the slider shown).
    HomePageSettings result() const;

    void Localize();
    void rbSliderShowClick();
    void rbBodyStandartClick();
    void bnNewClick();
    void bnDelClick();
    void bnResetClick();
    // False (and the dialog stays) when a check fails.
    bool FormCloseQuery();
    void accept() override;

    QRadioButton* rbSliderShow;
    QRadioButton* rbSliderHide;
    QTableWidget* grdSliders;
    QToolButton* bnNew;
    QToolButton* bnDel;
    QToolButton* bnReset;
    QRadioButton* rbBodyStandart;
    QRadioButton* rbBodyCustom;
    QPlainTextEdit* edBodyText;
    QLabel* lblBodyError;
    QCheckBox* cbShowHeader;
    QCheckBox* cbShowFooter;
    QCheckBox* cbShowSetup;

private:
    void appendRow(const TSliderData& s);
    TSliderData row(int r) const;
    QWidget* sliderGroup_;
    QWidget* bodyGroup_;
};

} // namespace kl::site
