#pragma once

#include "charts/engine/ChartTypes.h"
#include "charts/engine/TemplateRow.h"
#include "charts/engine/fan/FanGeometry.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>
#include <random>
#include <vector>

namespace kl::charts {

// The template preview: a fixed sample family drawn with the settings dialog's
// current values (never from the project), written as "preview.html" into the
// preview folder.

// One person of the card sample: father 7, mother 8, daughter 9 (the root) and
// son 10; the children belong to family 4.
struct PreviewPerson {
    int PERS_ID = 0;
    int FAM_ID = 0;
    QString SEX;
    bool IS_LIFE = true;
    QString AGE;
    bool FAVORITE = false;
    int X2 = 0, Y2 = 0;
};
std::vector<PreviewPerson> previewSample();

// The title block of a preview: 0 without a title, else the title size plus
// twice the margin (10 for a fan, 40 for card charts).
int GetPreviewTitleHeight(bool showTitle, int titleFontSize, bool fan);
// The space above and below a fan preview's title.
inline constexpr int kFanPreviewTitleMargin = 10;

// Everything the card preview reads of the dialog.
struct CardPreviewInput {
    TemplateRow t;                 // the settings (frame row joined when graphic)
    bool graphicFrame = false;     // a graphic frame with a usable frame row
    bool parentsUp = true;
    int lineColors = 0;            // 0 by the settings, 1 per family, 2 per line
    int radius = 10;               // corner radius of rounded lines
    std::vector<TField> fields;    // the card-field list, lines numbered
    TBackData back;                // ImageFile: the picture copy in the preview folder
    bool hasPicture = false;       // the dialog shows a picture sample
    QString header;                // the title text shown ("Header")
    QString favoriteCaption;
    std::vector<std::pair<int, QString>> sampleTexts; // tag -> text; tag 1 is the name
};

// The size the preview's cards are drawn at: the template's card grown, as the
// chart's cards grow, to fit the sample's texts.
QSize PreviewCardSize(const CardPreviewInput& in);
// The page lines of the card preview (one entry per item, some holding line
// breaks). `random` colours the lines when they are not by the settings.
QStringList RedrawCardPreview(const CardPreviewInput& in, std::mt19937& random);
// The line from a couple to one child.
QString WritePreviewChildLine(const CardPreviewInput& in, int x0, int y0, int ym, int cx, int cy, int r,
                              const QString& familyAttr, std::mt19937& random);

// The card size the fields, the font, the photo and the frame need.
int FontSizeToTextWidth(int size);
QSize FitCardSize(int fontSize, const std::vector<TField>& fields, int showPhoto, int layoutPhoto,
                  bool graphicFrame, int frameThick, int sourW, int sourH, int offsetPhotoX, int offsetPhotoY);

// The fan sample: a root and three levels of ancestors.
std::vector<FanNode> FillFanSample();

// The script call fitting the preview page to a browser of `browser` pixels
// for a drawing `drawingWidth` wide; none when the drawing does not fit.
std::optional<QString> FitPreviewToBrowser(QSize browser, int drawingWidth, int offsetY);

// Writes the page into `folder` as "preview.html" (UTF-8 with BOM, CR LF)
// with the stock pictures in "images"; returns the page's path. Throws kl::Error.
QString savePreviewPage(const QString& folder, const QStringList& lines);

} // namespace kl::charts
