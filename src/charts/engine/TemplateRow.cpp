#include "charts/engine/TemplateRow.h"

#include "common/strings/UIStrings.h"
#include "common/utils/LangCodes.h"
#include "common/utils/ValueText.h"
#include "platform/core/Error.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

#include <QHash>
#include <QRegularExpression>

#include <optional>

namespace kl::charts {

namespace {

// Columns of one result row by name; the first of a repeated name wins (the
// template's own SORT_NO and CAT_ID come before the category's).
class RowReader {
public:
    explicit RowReader(db::Statement& st) : st_(st)
    {
        for (int i = 0; i < st.columnCount(); ++i) {
            const QString name = st.columnName(i).toUpper();
            if (!columns_.contains(name))
                columns_.insert(name, i);
        }
    }
    int column(const QString& name) const
    {
        const auto it = columns_.constFind(name);
        if (it == columns_.constEnd())
            throw Error(QStringLiteral("The chart template has no column %1.").arg(name));
        return *it;
    }
    bool isNull(const QString& name) const { return st_.isNull(column(name)); }
    void read(const char* name, int& out) const
    {
        const int c = column(QString::fromLatin1(name));
        if (!st_.isNull(c))
            out = static_cast<int>(st_.int64(c));
    }
    void read(const char* name, bool& out) const
    {
        const int c = column(QString::fromLatin1(name));
        if (!st_.isNull(c))
            out = st_.int64(c) != 0;
    }
    void read(const char* name, double& out) const
    {
        const int c = column(QString::fromLatin1(name));
        if (!st_.isNull(c))
            out = st_.real(c);
    }
    void read(const char* name, QString& out) const
    {
        const int c = column(QString::fromLatin1(name));
        if (!st_.isNull(c))
            out = st_.text(c);
    }
    // A colour column as page text; NULL keeps the given text.
    void readColor(const char* name, QString& out, int& value) const
    {
        const int c = column(QString::fromLatin1(name));
        if (!st_.isNull(c)) {
            value = static_cast<int>(st_.int64(c));
            out = ColorToHtml(value);
        }
    }

private:
    db::Statement& st_;
    QHash<QString, int> columns_;
};

// The columns card and fan templates share: names, title and title font.
void readTitle(const RowReader& r, TemplateRow& t)
{
    r.read("TEMPL_ID", t.TEMPL_ID);
    r.read("TEMPL_NAME", t.TEMPL_NAME);
    r.read("TEMPL_NAME_EN", t.TEMPL_NAME_EN);
    r.read("TITLE", t.TITLE);
    r.read("SHOW_TITLE", t.SHOW_TITLE);
    r.read("TITLE_FONT_NAME", t.TITLE_FONT_NAME);
    r.read("TITLE_FONT_STYLE", t.TITLE_FONT_STYLE);
    r.readColor("TITLE_FONT_COLOR", t.TITLE_FONT_COLOR, t.TitleColor);
    r.read("TITLE_FONT_SIZE", t.TITLE_FONT_SIZE);
    r.read("CAT_ID", t.CAT_ID);
    r.read("IS_MAIN", t.IS_MAIN);
    r.read("FOOTER", t.FOOTER);
}

// The card font and the page background, shared by card and fan templates.
void readCardFontAndBackground(const RowReader& r, TemplateRow& t)
{
    r.read("CARD_FONT_NAME", t.CARD_FONT_NAME);
    r.read("CARD_FONT_STYLE", t.CARD_FONT_STYLE);
    r.readColor("CARD_FONT_COLOR", t.CARD_FONT_COLOR, t.CardColor);
    r.read("CARD_FONT_SIZE", t.CARD_FONT_SIZE);
    r.read("BGR_TYPE", t.BGR_TYPE);
    r.read("BGR_TYPE1_COLOR", t.BGR_TYPE1_COLOR);
    r.read("BGR_TYPE2_COLOR1", t.BGR_TYPE2_COLOR1);
    r.read("BGR_TYPE2_COLOR2", t.BGR_TYPE2_COLOR2);
    r.read("BGR_IMAGE_STYLE", t.BGR_IMAGE_STYLE);
    r.read("BGR_IMAGE_FILE", t.BGR_IMAGE_FILE);
}

} // namespace

void TemplateRow::setTitleColor(int color)
{
    TitleColor = color;
    TITLE_FONT_COLOR = ColorToHtml(color);
}

void TemplateRow::setCardColor(int color)
{
    CardColor = color;
    CARD_FONT_COLOR = ColorToHtml(color);
}

void TemplateRow::setFrameColor(int color)
{
    FrameColor = color;
    FRAME_COLOR = ColorToHtml(color);
}

void TemplateRow::setLineColor(int color)
{
    LineColor = color;
    LINE_COLOR = ColorToHtml(color);
}

QString TemplateRow::name(const QString& langCode) const
{
    const QString code = langCode.toUpper();
    return code == QLatin1String("RU") || code == QLatin1String("UA") ? TEMPL_NAME : TEMPL_NAME_EN;
}

QString TemplateRow::windowCaption() const
{
    return GetUIString(LocRes::sTemplate) + QStringLiteral(": ") + name(GetLangCode());
}

QString TemplateRow::bandFill(bool even) const
{
    if (BGR_TYPE == 1)
        return ColorToHtml(BGR_TYPE1_COLOR);
    if (BGR_TYPE == 2)
        return ColorToHtml(even ? BGR_TYPE2_COLOR1 : BGR_TYPE2_COLOR2);
    return QStringLiteral("none");
}

QString TemplateRow::cardFill(bool woman) const
{
    if (CARD_BGR_TYPE == 1)
        return ColorToHtml(CARD_BGR_TYPE2_COLOR);
    if (CARD_BGR_TYPE == 2)
        return ColorToHtml(woman ? CARD_BGR_TYPE3_COLF : CARD_BGR_TYPE3_COLM);
    return QStringLiteral("none");
}

QStringList TemplateRow::titleLines() const
{
    if (TITLE.isEmpty())
        return {};
    return TITLE.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
}

TemplateRow TemplateRow::load(db::Connection& master, int templId)
{
    db::Statement st(master, QStringLiteral("SELECT T.*, C.*, F.* FROM (TEMPL AS T INNER JOIN CATEGORY AS C ON "
                                            "T.CAT_ID = C.CAT_ID) LEFT OUTER JOIN FRAME AS F ON "
                                            "T.CARD_FRM2_STYLE = F.FRAME_ID WHERE T.TEMPL_ID = ?"));
    st.bind(1, templId);
    if (!st.step())
        throw Error(QStringLiteral("There is no chart template %1.").arg(templId));
    const RowReader r(st);
    TemplateRow t;
    readTitle(r, t);
    r.read("SHOW_FOTO", t.SHOW_FOTO);
    r.read("LAYOUT_FOTO", t.LAYOUT_FOTO);
    r.read("FOTO_CLIP", t.FOTO_CLIP);
    r.read("CARD_FRAME_TYPE", t.CARD_FRAME_TYPE);
    r.read("CARD_FRM1_FORM", t.CARD_FRM1_FORM);
    r.read("CARD_FRM1_RADIUS", t.CARD_FRM1_RADIUS);
    r.read("CARD_FRM1_STYLE", t.CARD_FRM1_STYLE);
    r.read("CARD_FRM1_THICK", t.CARD_FRM1_THICK);
    r.read("CARD_FRM1_COLOR", t.CARD_FRM1_COLOR);
    r.read("CARD_FRM2_STYLE", t.CARD_FRM2_STYLE);
    r.read("SHADOW_SHOW", t.SHADOW_SHOW);
    r.read("SHADOW_OFFSET", t.SHADOW_OFFSET);
    r.read("CARD_BGR_TYPE", t.CARD_BGR_TYPE);
    r.read("CARD_BGR_TYPE2_COLOR", t.CARD_BGR_TYPE2_COLOR);
    r.read("CARD_BGR_TYPE3_COLM", t.CARD_BGR_TYPE3_COLM);
    r.read("CARD_BGR_TYPE3_COLF", t.CARD_BGR_TYPE3_COLF);
    r.read("CARD_OPACITY", t.CARD_OPACITY);
    r.read("CARD_WIDTH", t.CARD_WIDTH);
    r.read("CARD_HEIGHT", t.CARD_HEIGHT);
    r.read("CARD_OFFSET", t.CARD_OFFSET);
    r.read("LEVEL_OFFSET", t.LEVEL_OFFSET);
    r.read("MARK_DEATH", t.MARK_DEATH);
    r.read("MARK_FAV", t.MARK_FAV);
    r.read("SHOW_ROOT", t.SHOW_ROOT);
    r.read("ROOT_COLOR", t.ROOT_COLOR);
    readCardFontAndBackground(r, t);
    r.read("LINE1_STYLE", t.LINE1_STYLE);
    r.read("LINE1_TYPE", t.LINE1_TYPE);
    r.read("LINE1_THICK", t.LINE1_THICK);
    r.read("LINE1_COLOR", t.LINE1_COLOR);
    r.read("LINE1_TYPE_A", t.LINE1_TYPE_A);
    r.read("LINE1_THICK_A", t.LINE1_THICK_A);
    r.read("LINE1_COLOR_A", t.LINE1_COLOR_A);
    r.read("LINE2_TYPE", t.LINE2_TYPE);
    r.read("LINE2_THICK", t.LINE2_THICK);
    r.read("LINE2_COLOR", t.LINE2_COLOR);
    r.read("LINE3_TYPE", t.LINE3_TYPE);
    r.read("LINE3_THICK", t.LINE3_THICK);
    r.read("LINE3_COLOR", t.LINE3_COLOR);
    r.read("LINE4_TYPE", t.LINE4_TYPE);
    r.read("LINE4_THICK", t.LINE4_THICK);
    r.read("LINE4_COLOR", t.LINE4_COLOR);
    r.read("RAZ_MARK", t.RAZ_MARK);
    r.read("RAZ_SIZE", t.RAZ_SIZE);
    r.read("RAZ_COLOR", t.RAZ_COLOR);
    r.read("CHILD_MARK", t.CHILD_MARK);
    r.read("CHILD_SIZE", t.CHILD_SIZE);
    t.HasFrame = !r.isNull(QStringLiteral("FRAME_ID"));
    r.read("SVG_CODE", t.SVG_CODE);
    r.read("STYLE_CODE", t.STYLE_CODE);
    r.read("SOUR_W", t.SOUR_W);
    r.read("SOUR_H", t.SOUR_H);
    r.read("OFFSET_INRECT_X", t.OFFSET_INRECT_X);
    r.read("OFFSET_INRECT_Y", t.OFFSET_INRECT_Y);
    r.read("INRECT_W", t.INRECT_W);
    r.read("INRECT_H", t.INRECT_H);
    r.read("OFFSET_PHOTO_X", t.OFFSET_PHOTO_X);
    r.read("OFFSET_PHOTO_Y", t.OFFSET_PHOTO_Y);
    r.read("OFFSET_LINE_X", t.OFFSET_LINE_X);
    r.read("OFFSET_LINE_Y", t.OFFSET_LINE_Y);

    // Values the pages have no drawing for read as the plain form; a frame
    // picture without its frame row or without a usable size is a plain frame.
    if (t.CARD_FRAME_TYPE != 1 || !t.HasFrame || t.SOUR_W <= 0 || t.SOUR_H <= 0)
        t.CARD_FRAME_TYPE = 0;
    if (t.BGR_TYPE < 0 || t.BGR_TYPE > 3)
        t.BGR_TYPE = 0;
    if (t.LAYOUT_FOTO < 0 || t.LAYOUT_FOTO > 3)
        t.LAYOUT_FOTO = 0;
    return t;
}

TemplateRow TemplateRow::loadFan(db::Connection& master, int templId)
{
    db::Statement st(master, QStringLiteral("SELECT T.*, C.* FROM TEMPL_C AS T INNER JOIN CATEGORY AS C ON "
                                            "T.CAT_ID = C.CAT_ID WHERE T.TEMPL_ID = ?"));
    st.bind(1, templId);
    if (!st.step())
        throw Error(QStringLiteral("There is no fan chart template %1.").arg(templId));
    const RowReader r(st);
    TemplateRow t;
    readTitle(r, t);
    readCardFontAndBackground(r, t);
    r.read("CIRCLE_TYPE", t.CIRCLE_TYPE);
    // Without a fill rule the template takes the coloured quarters and their colours.
    if (r.isNull(QStringLiteral("CIRCLE_COLOR"))) {
        t.COLOR_1 = 0xFDDBA2;
        t.COLOR_2 = 0x7CFE76;
        t.COLOR_3 = 0x00FFFF;
        t.COLOR_4 = 0x7367FE;
    }
    r.read("CIRCLE_COLOR", t.CIRCLE_COLOR);
    r.read("COLOR_1", t.COLOR_1);
    r.read("COLOR_2", t.COLOR_2);
    r.read("COLOR_3", t.COLOR_3);
    r.read("COLOR_4", t.COLOR_4);
    r.read("WIDTH_1", t.WIDTH_1);
    r.read("WIDTH_2", t.WIDTH_2);
    r.read("DELTA", t.DELTA);
    r.read("DELTA_R", t.DELTA_R);
    r.read("FRAME_STYLE", t.FRAME_STYLE);
    r.read("FRAME_THICK", t.FRAME_THICK);
    r.readColor("FRAME_COLOR", t.FRAME_COLOR, t.FrameColor);
    r.read("LINE_TYPE", t.LINE_TYPE);
    r.read("LINE_THICK", t.LINE_THICK);
    r.readColor("LINE_COLOR", t.LINE_COLOR, t.LineColor);
    if (t.BGR_TYPE < 0 || t.BGR_TYPE > 3)
        t.BGR_TYPE = 0;
    return t;
}

void TemplateRow::fitCardSize(int width, int height)
{
    if (width == CARD_WIDTH && height == CARD_HEIGHT)
        return;
    if (FitToWidth != CARD_WIDTH || FitToHeight != CARD_HEIGHT || (FitFromWidth == 0 && FitFromHeight == 0)) {
        FitFromWidth = CARD_WIDTH;
        FitFromHeight = CARD_HEIGHT;
    }
    CARD_WIDTH = FitToWidth = width;
    CARD_HEIGHT = FitToHeight = height;
}

void TemplateRow::restoreCardSize()
{
    if ((FitFromWidth > 0 || FitFromHeight > 0) && CARD_WIDTH == FitToWidth && CARD_HEIGHT == FitToHeight) {
        CARD_WIDTH = FitFromWidth;
        CARD_HEIGHT = FitFromHeight;
    }
    FitFromWidth = FitFromHeight = FitToWidth = FitToHeight = 0;
}

std::vector<TField> loadCardFields(db::Connection& master)
{
    db::Statement st(master, QStringLiteral("SELECT * FROM CARD_FIELDS ORDER BY SORT_NO"));
    std::vector<TField> fields;
    std::optional<RowReader> r;
    while (st.step()) {
        if (!r)
            r.emplace(st);
        TField f;
        r->read("TAG_ID", f.TagId);
        if (f.TagId < 0)
            f.TagId = -1;
        r->read("PREF", f.Pref);
        r->read("SUFX", f.Sufx);
        r->read("NEW_STR", f.NewStr);
        r->read("SHOW_SEX", f.ShowSex);
        r->read("SHOW_LIFE", f.ShowLife);
        r->read("FONT_STYLE", f.FontStyle);
        r->read("FONT_COLOR", f.FontColor);
        r->read("FONT_CROSS", f.FontCross);
        r->read("FONT_UNDERLINE", f.FontUnderline);
        fields.push_back(f);
    }
    numberCardLines(fields);
    return fields;
}

} // namespace kl::charts
