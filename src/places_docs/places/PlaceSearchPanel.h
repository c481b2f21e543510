#pragma once

#include "common/places/GeocodeSearch.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTableWidget;
class QToolButton;
class QVBoxLayout;

namespace kl {

namespace web {
class BrowserView;
}

// The web search shared by the search window and the pick dialog's second
// page: the three ways of asking, the results with their components, and the
// detail map that follows the current result.
class PlaceSearchPanel : public QWidget {
    Q_OBJECT
public:
    // `typeMaps` as the main window's map setting; `withMap` creates the browser.
    PlaceSearchPanel(int typeMaps, bool withMap, const QString& pageLangCode, QWidget* parent = nullptr);

    // The checks before a search: warnings in message boxes (pick dialog) or
    // marks at the fields (search window). False sends nothing.
    bool checkFields(bool warnings);
    // Checks, asks the geocoder, fills the tables; a failure shows its message.
    void bnSearchClick(bool warnings);
    void setResult(GeocodeSearchResult result);

    bool hasResults() const { return !result_.dxMesto.empty(); }
    int currentResult() const;
    void setCurrentResult(int row);
    // The chosen result and its components (the user's "Generate" ticks kept).
    MestoRow chosen() const;
    std::vector<MestoDetailRow> chosenDetails() const;
    const GeocodeSearchResult& result() const { return result_; }

    // The settings of the requests (read at construction; tests may replace them).
    GeocodingSettings settings;

    QRadioButton* rbType1;
    QRadioButton* rbType2;
    QRadioButton* rbType3;
    QLineEdit* edPlaceName;
    QSpinBox* edD1;
    QSpinBox* edM1;
    QDoubleSpinBox* edS1;
    QRadioButton* rbN;
    QRadioButton* rbS;
    QSpinBox* edD2;
    QSpinBox* edM2;
    QDoubleSpinBox* edS2;
    QRadioButton* rbE;
    QRadioButton* rbW;
    QLineEdit* edLati;
    QLineEdit* edLong;
    QToolButton* bnSearch;
    QCheckBox* cbAutogen;
    QTableWidget* grdMesto;
    QTableWidget* grdDetail;
    QComboBox* cbMapType;
    QToolButton* bnTraffic;
    QToolButton* bnBicycling;
    QToolButton* bnTransit;
    QToolButton* bnStreetView;
    web::BrowserView* map = nullptr;

    // Test seam: -1 the machine's own connection state, 0 offline, 1 online.
    static void setOnlineForTests(int state);
    static bool online();
    // The open project's language code ("RU" without a project).
    static QString projectLangCode();

Q_SIGNALS:
    void searchRequested();

protected:
    // Enter in the name field searches.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Parts of the constructor, in the order the widgets are made (which is their tab order).
    void buildOptions(QVBoxLayout* outer);
    void buildResultsAndMap(QVBoxLayout* outer, int typeMaps, bool withMap, const QString& pageLangCode);
    void connectPanel();
    void showDetails();
    void marker();
    void runMapScript(const QString& script, const QString& key = QString());

    GeocodeSearchResult result_;
    int typeMaps_;
    bool filling_ = false;
};

} // namespace kl
