#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace kl::charts {

// Display options from which a chart tab is made.
struct TChartOptions {
    int TemplID = 0;
    bool ShowFormerSpouse = false;
    int ShowFormerSpouseTypeId = 0;
    bool ShowNoOfficialSpouse = false;
    int ShowNoOfficialSpouseTypeId = 0;
    bool ShowAdopChilds = false;
    bool ShowAdopParents = false;
    bool ShowStatC = false;
    bool ShowStatL = false;
    bool ShowEmpty = false;
    int OrderType = 1;
    int ChildOrder = 0;
    int MWLine = 0;
    bool ShowSpouse = true;
    bool CollapseStyle = false;
    int Scale = 100;
};

// The background picture of a tab and its placement.
struct TBackData {
    bool Enabled = false;
    QString ImageFile;
    int ImageStyle = 1;
    int ScaleG = 0;
    int ChartW = 0, ChartH = 0;
    int WidthG = 0, HeightG = 0;
    int XG = 0, YG = 0;
    int ScaleB = 0;
    int ImageW = 0, ImageH = 0;
    int WidthB = 0, HeightB = 0;
    int XB = 0, YB = 0;
    bool Modified = false;

    // No picture: every placement value zero, style 1.
    void reset() { *this = TBackData(); }
};

// One chart tab: its folder, kind, root, options and the sizes the renderers
// computed for its page.
struct TTabData {
    QString Folder;
    int TreeType = 0;
    int TemplID = 0;
    int PersID = 0;
    QString DisplayName;
    QString Sex;
    int Scale = 0;
    int SizeLineIndex = -1;
    bool ShowStatC = false, ShowStatL = false, ShowEmpty = false, ShowFormerSpouse = false;
    int ShowFormerSpouseTypeId = 0;
    bool ShowNoOfficialSpouse = false;
    int ShowNoOfficialSpouseTypeId = 0;
    bool ShowAdopChilds = false, ShowAdopParents = false;
    int OrderType = 0, ChildOrder = 0, MWLine = 0;
    bool ShowSpouse = false, CollapseStyle = false;
    QString ProjectFile;
    int CanvasWidth = 0, CanvasHeight = 0;
    int ChartWidth = 0, ChartHeight = 0;
    int ShiftLeft = 0, ShiftRight = 0, ShiftBottom = 0;
    int CenteredWidth = 0, CenteredHeight = 0;
    int CenterShiftX = 0, CenterShiftY = 0;
    int SessionCanvasW = 0, SessionCanvasH = 0;
    bool CanvasSizeSet = false;
    int SessionID = 0;
    bool HasSeveralPartners = false;
    QString PartnerOrder;
    int PartnerMode = 0;
    int PartnerID = 0;
    int MaxLevelM = 0, MaxLevelF = 0;
    int CenterWidth = 0;
    TBackData Back;

    // Copies the options field by field, as a new tab takes them.
    void applyOptions(const TChartOptions& o);
};

// One card field: a text printed on the cards, in list order.
struct TField {
    int TagId = 0; // a negative tag is a line break, stored as -1
    QString Pref;
    QString Sufx;
    bool NewStr = false;
    int ShowSex = 0;
    int ShowLife = 0;
    int FontStyle = 0;
    int FontColor = 0;
    bool FontCross = false;
    bool FontUnderline = false;
    int LineNo = 0;
};

// Numbers the card lines from 1: the first field opens line 1, and every later
// field that starts a new line or is a line break opens the next line.
void numberCardLines(std::vector<TField>& fields);

// The node column a card field's value is read from: RELATION, PERSON_NAME,
// AGE, LIFE_TIME_STR or "F_<tag>".
QString cardValueColumn(int tagId);
// Whether a tag has a column of its own ("F_<tag>") in the node tables.
bool tagHasColumn(int tagId);
// Sets the caption of a tag; a tag without a caption leaves it unchanged.
void CardFieldCaption(int tagId, QString& caption);

// A child or brother or sister being ordered.
struct TChildData {
    int Key = 0;    // the child's PERS_ID
    int PersId = 0; // the id children are ordered by (the link row's CHILD_ID for brothers and sisters)
    int LinkType = 0;
    QString Sex;
    int BirthDateId = -1;
    int Style = -1, Kind = -1, D1 = -1, M1 = -1, Y1 = -1, D2 = -1, M2 = -1, Y2 = -1;
};

// One family seen from a person being placed.
struct TFamData {
    int FamId = 0;
    int ManId = 0;
    int WomanId = 0;
    int Level = 0;
    int ChildCount = 0;
    int ManX = 0;
    int WomanX = 0;
    int Marker = 0;
    int RootPartner = 0;
    bool Divorced = false;
};

// The used extent of one row of cards.
struct TLevelData {
    int Level = 0;
    int Left = 0;  // X of the leftmost card
    int Right = 0; // where the next card to the right goes
};

// The role in which a card arrives on its row.
struct TPlaceParams {
    int Level = 0;
    bool ParentRole = false;
    bool PartnerRole = false;
    bool ChildRole = false;
    bool FirstSibling = false;
    int Shift = 0;
    int ChildIndex = -1;
    int Direction = 1; // 1 append at the right end, 0 at the left
};

void InitPlaceParams(int level, bool parentRole, bool partnerRole, bool childRole, bool firstSibling, int shift,
                     int childIndex, int direction, TPlaceParams& out);

} // namespace kl::charts
