#pragma once

#include <QDialog>

class QPushButton;

namespace kl {

class PlaceSearchPanel;

// The geocoding search window: one search by name or coordinates, the
// results with their components and a detail map; its callers read the
// chosen result after OK.
class TfmPlaceGoogleFind : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kRegistryKey = "SOFTWARE\\KL\\fmPlaceGoogleFind";
    explicit TfmPlaceGoogleFind(QWidget* parent = nullptr);

    // OK needs a result.
    void accept() override;
    void reject() override;

    PlaceSearchPanel* panel;
    QPushButton* bnOk;
    QPushButton* bnCancel;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool shown_ = false;
};

} // namespace kl
