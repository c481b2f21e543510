#pragma once

#include "charts/engine/ChartTypes.h"
#include "charts/engine/TemplateRow.h"
#include "charts/templates/BackPlacement.h"

#include <QSize>
#include <QString>
#include <optional>

namespace kl::db {
class Connection;
}

namespace kl::charts {

// A stored placement of a chart on its background (TREE_BACK_INFO).
struct StoredPlacement {
    int ScaleG = 0, WidthG = 0, HeightG = 0, XG = 0, YG = 0;
    int ScaleB = 0, WidthB = 0, HeightB = 0, XB = 0, YB = 0;
};
std::optional<StoredPlacement> readPlacement(db::Connection& project, int persId, int kind, int templId);

// The size of a picture file, or an empty size when it cannot be read or is
// empty (no picture is drawn then).
QSize pictureSize(const QString& path);
// The picture of a template inside the background folder: empty when the
// name holds a separator or "..", or the file is missing.
QString backgroundFile(const QString& bgrFolder, const QString& name);

// Places the chart on the picture of `imageSize` (chart size, title height,
// stored placement): the arithmetic of the background record.
void placeOnBackground(TBackData& back, QSize imageSize, int chartW, int chartH, int titleHeight,
                       const std::optional<StoredPlacement>& stored);

// Fills the tab's background record from its template: copies the picture
// into the tab's "images" folder and places the chart. A template without a
// usable picture leaves no background.
void LoadBackground(TTabData& tab, const TemplateRow& templ, db::Connection& project, const QString& bgrFolder,
                    int titleHeight);

} // namespace kl::charts
