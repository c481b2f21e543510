#pragma once

namespace kl {

class TfmMain;
struct RecordPage;

// Which page the main window shows: the navigation group's page, the
// reference kind's sheet, the ribbon tabs and page shortcuts that go with
// them, the header's page name, and the backstage laid over the page.
class PageSwitcher {
public:
    explicit PageSwitcher(TfmMain& w);

    void switchMainPage(int page);
    void switchReferencePage(int kind);
    void updateRibbonForPage(int page, int kind, int view);
    // The side bar's active group changed: its page is shown and opened.
    void activeGroupChanged();
    // A reference kind chosen in the side bar.
    void referenceItemClicked(int kind);
    void localizeHeader();
    void updatePersonsHeader();
    // Shows the backstage, or the page it covered when it is shown.
    void toggleBackstage();
    // The page the backstage covers (the page shown when it is not up).
    int pageBeforeBackstage() const { return pageBeforeBackstage_; }
    int currentRecordId(int page, int kind) const;
    bool locateRecord(int page, int kind, int id);

private:
    void openPageQuery(RecordPage& page);

    TfmMain& w_;
    bool inGroupChange_ = false;
    int pageBeforeBackstage_ = 0; // the start page
};

} // namespace kl
