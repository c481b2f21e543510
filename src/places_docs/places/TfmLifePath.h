#pragma once

#include "common/places/LifePath.h"

#include <QDialog>

#include <vector>

class QTableWidget;

namespace kl {

namespace web {
class BrowserView;
}

// The life-path window: the numbered events under a main map page, joined
// by arrows. The map is filled once, when its page has loaded; the last
// completed call brings one more "ShowMarkerAndLines()".
class TfmLifePath : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kRegistryKey = "SOFTWARE\\KL\\fmLifePath";
    TfmLifePath(std::vector<LifePathRow> rows, QWidget* parent = nullptr);
    ~TfmLifePath() override;

    void ShowMarkers();

    std::vector<LifePathRow> dxPersEvenPlace;
    QTableWidget* grdPersEven;
    web::BrowserView* WVBrowser;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    bool sent_ = false;
    bool finalSent_ = false;
    bool shown_ = false;
};

// Shows the life path of the given rows modally.
void ShowLifePath(std::vector<LifePathRow> rows);

} // namespace kl
