#pragma once

#include <QString>

#include <optional>

namespace kl {

class Registry;
class TfmMain;

// The screen profile from the first monitor's height: "SMALL" up to 768,
// "MEDIUM" 769 to 1080 and above 1440, "BIG" 1081 to 1440; empty without a monitor.
QString screenProfile(std::optional<int> height);

// Restoring and storing the main window's arrangement: side bar, record
// panels, page views, the page shown and its current record.
struct MainLayout {
    static void restoreNavBar(TfmMain& w, const Registry& reg);
    static void restorePanels(TfmMain& w, const Registry& reg);
    static void restorePageAndRecord(TfmMain& w, const Registry& reg);
    // First start only: fits the arrangement to the screen height.
    static void applyScreenDefaults(TfmMain& w, std::optional<int> height);
    static void store(TfmMain& w, Registry& reg);
    static void storePanels(TfmMain& w, Registry& reg);
};

} // namespace kl
