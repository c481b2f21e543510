#pragma once

#include "charts/engine/ChartTypes.h"

namespace kl::db {
class Connection;
}

namespace kl::charts {

// The chart window's stored settings ("SOFTWARE\KL\fmTree").
struct ChartWindowSettings {
    TChartOptions options;
    int LineStyle = 0;
    int VShift = 6;
    int Radius = 10;
};

// The template a first chart uses when none is stored: the master template
// named 'Стандарт (Портрет)', else 1.
int defaultTemplateId(db::Connection* master);
// Whether a template of the kind's family exists (TEMPL_C for the fan, TEMPL otherwise).
bool templateExists(db::Connection* master, int templId, int kind);

// Reads the settings for a chart of `kind`. The fan (4) reads only its
// template ("TemplID_T4") and the zoom, every option off. A value outside
// its range reads as its default; a template that no longer exists opens
// the built-in one (76, the fan's 1).
ChartWindowSettings readChartSettings(db::Connection* master, int kind);
// Writes the settings of the current tab when the window closes: for the
// fan only "TemplID_T4" and "Scale".
void writeChartSettings(const TTabData& tab, const ChartWindowSettings& window, bool wholeChart);

// The picture-export factor of the "ScaleImage" setting.
double ScaleImageFactor(int code);

} // namespace kl::charts
