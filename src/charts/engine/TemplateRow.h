#pragma once

#include "charts/engine/ChartTypes.h"

#include <QString>

#include <vector>

namespace kl::db {
class Connection;
}

namespace kl::charts {

// The card chart template: one TEMPL row joined with its category and, through
// CARD_FRM2_STYLE, its frame picture. A NULL column reads as the template
// store's default; values a page cannot draw are pinned to the plain form.
struct TemplateRow {
    int TEMPL_ID = 0;
    QString TEMPL_NAME, TEMPL_NAME_EN;
    QString TITLE;
    bool SHOW_TITLE = false;
    QString TITLE_FONT_NAME = QStringLiteral("Arial");
    int TITLE_FONT_STYLE = 1;
    QString TITLE_FONT_COLOR = QStringLiteral("black"); // colour text
    int TITLE_FONT_SIZE = 36;
    int SHOW_FOTO = 0, LAYOUT_FOTO = 0, FOTO_CLIP = 0;
    int CARD_FRAME_TYPE = 0, CARD_FRM1_FORM = 0, CARD_FRM1_RADIUS = 0, CARD_FRM1_STYLE = 0, CARD_FRM1_THICK = 1;
    int CARD_FRM1_COLOR = 0;
    int SHADOW_SHOW = 1, SHADOW_OFFSET = 1;
    int CARD_BGR_TYPE = 0, CARD_BGR_TYPE2_COLOR = 0, CARD_BGR_TYPE3_COLM = 0, CARD_BGR_TYPE3_COLF = 0;
    int CARD_OPACITY = 100;
    int CARD_WIDTH = 130, CARD_HEIGHT = 80, CARD_OFFSET = 20, LEVEL_OFFSET = 40;
    bool MARK_DEATH = false, MARK_FAV = false;
    int SHOW_ROOT = 0;
    int ROOT_COLOR = 0x00FFFF;
    QString CARD_FONT_NAME = QStringLiteral("Arial");
    int CARD_FONT_STYLE = 0;
    QString CARD_FONT_COLOR = QStringLiteral("black"); // colour text
    int CARD_FONT_SIZE = 10;
    int BGR_TYPE = 0, BGR_TYPE1_COLOR = 0, BGR_TYPE2_COLOR1 = 0, BGR_TYPE2_COLOR2 = 0;
    int BGR_IMAGE_STYLE = 0;
    QString BGR_IMAGE_FILE;
    int LINE1_STYLE = 1;
    int LINE1_TYPE = 0, LINE1_THICK = 2, LINE1_COLOR = 0;
    int LINE1_TYPE_A = 0, LINE1_THICK_A = 2, LINE1_COLOR_A = 0;
    int LINE2_TYPE = 0, LINE2_THICK = 2, LINE2_COLOR = 0;
    int LINE3_TYPE = 0, LINE3_THICK = 2, LINE3_COLOR = 0;
    int LINE4_TYPE = 0, LINE4_THICK = 2, LINE4_COLOR = 0;
    int RAZ_MARK = 1, RAZ_SIZE = 5, RAZ_COLOR = 255;
    int CHILD_MARK = 1, CHILD_SIZE = 6;
    // Fan templates (TEMPL_C): ring layout, fills, ring widths and lines.
    int CIRCLE_TYPE = 0, CIRCLE_COLOR = 3;
    int WIDTH_1 = 50, WIDTH_2 = 100, DELTA = 50, DELTA_R = 5;
    int COLOR_1 = 0xFFFFFF, COLOR_2 = 0xFFFFFF, COLOR_3 = 0xFFFFFF, COLOR_4 = 0xFFFFFF;
    int FRAME_STYLE = 0, FRAME_THICK = 1;
    QString FRAME_COLOR = QStringLiteral("black"); // colour text
    int LINE_TYPE = 0, LINE_THICK = 2;
    QString LINE_COLOR = QStringLiteral("black"); // colour text
    // Columns only the settings dialog and the template save use.
    int CAT_ID = 0;
    bool IS_MAIN = false;
    QString FOOTER;
    int CARD_FRM2_STYLE = 0; // the graphic frame's FRAME_ID, 0 for none
    // The colour columns the pages read as text, as stored (0x00BBGGRR).
    int TitleColor = 0, CardColor = 0, FrameColor = 0, LineColor = 0;
    // The joined frame row (frame type 1 only).
    bool HasFrame = false;
    QString SVG_CODE, STYLE_CODE;
    int SOUR_W = 0, SOUR_H = 0;
    double OFFSET_INRECT_X = 0, OFFSET_INRECT_Y = 0, INRECT_W = 0, INRECT_H = 0;
    int OFFSET_PHOTO_X = 0, OFFSET_PHOTO_Y = 0, OFFSET_LINE_X = 0, OFFSET_LINE_Y = 0;

    // A chart whose texts ask for larger cards draws them larger than the
    // template stores them: the stored size and the size drawn.
    int FitFromWidth = 0, FitFromHeight = 0, FitToWidth = 0, FitToHeight = 0;
    // Draws the cards at `size` (CARD_WIDTH and CARD_HEIGHT take it) until
    // restoreCardSize; a size equal to the stored one changes nothing.
    void fitCardSize(int width, int height);
    // Back to the stored size, unless the size was set anew since the fit.
    void restoreCardSize();

    // Sets a colour column and its page text together.
    void setTitleColor(int color);
    void setCardColor(int color);
    void setFrameColor(int color);
    void setLineColor(int color);

    // The template's name in the language `langCode` ("RU" and "UA" read TEMPL_NAME).
    QString name(const QString& langCode) const;
    // The chart window's caption of the template, "Template: <name>", naming
    // it as the template gallery does: in the program's language, whatever
    // the project's.
    QString windowCaption() const;
    // The title lines (TITLE split at its line breaks).
    QStringList titleLines() const;
    // The fills of the level bands and of men's and women's cards ("none" or a colour).
    QString bandFill(bool even) const;
    QString cardFill(bool woman) const;
    // Whether cards are drawn from the frame picture (type 1 with a usable frame row).
    bool framePicture() const { return CARD_FRAME_TYPE == 1; }

    // Reads the template `templId` from the master database. Throws kl::Error
    // when there is no such template or a column is missing (naming it).
    static TemplateRow load(db::Connection& master, int templId);
    // Reads the fan template `templId` (TEMPL_C with its category), with the
    // same errors. Columns a fan template does not have keep their defaults.
    static TemplateRow loadFan(db::Connection& master, int templId);
};

// The card fields, "SELECT * FROM CARD_FIELDS ORDER BY SORT_NO", lines numbered.
std::vector<TField> loadCardFields(db::Connection& master);

} // namespace kl::charts
