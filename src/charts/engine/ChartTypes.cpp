/*
 * Carries display options into a chart tab, and turns a card field's numeric tag into its line
 * number, its column in the node tables and its caption. The functions keep no state and do not
 * call one another; the tag number is what ties them together. A new tag therefore has to be
 * entered in each switch that should know it: the column name, the test for an "F_" column and the
 * caption are looked up separately.
 */
#include "charts/engine/ChartTypes.h"

#include "common/strings/UIStrings.h"

namespace kl::charts {

// The two structs are unrelated types, so a new option reaches the tab only with a line of its own
// here. Their defaults differ: an untouched tab has Scale 0 and ShowSpouse false, while the
// options start with 100 and true. The tab's folder, person, sizes and picture keep their values.
void TTabData::applyOptions(const TChartOptions& o)
{
    TemplID = o.TemplID;
    ShowFormerSpouse = o.ShowFormerSpouse;
    ShowFormerSpouseTypeId = o.ShowFormerSpouseTypeId;
    ShowNoOfficialSpouse = o.ShowNoOfficialSpouse;
    ShowNoOfficialSpouseTypeId = o.ShowNoOfficialSpouseTypeId;
    ShowAdopChilds = o.ShowAdopChilds;
    ShowAdopParents = o.ShowAdopParents;
    ShowStatC = o.ShowStatC;
    ShowStatL = o.ShowStatL;
    ShowEmpty = o.ShowEmpty;
    OrderType = o.OrderType;
    ChildOrder = o.ChildOrder;
    MWLine = o.MWLine;
    ShowSpouse = o.ShowSpouse;
    CollapseStyle = o.CollapseStyle;
    Scale = o.Scale;
}

void numberCardLines(std::vector<TField>& fields)
{
    // The first field opens line 1 whether or not it starts a line: a field
    // before the first break is as much part of the card as any other.
    int line = 0;
    for (TField& f : fields) {
        if (line == 0 || f.NewStr || f.TagId == -1)
            ++line;
        f.LineNo = line;
    }
}

// Gives a name for any number, "F_6" for instance, though tagHasColumn is false for 6; the name
// alone does not prove that the column exists.
QString cardValueColumn(int tagId)
{
    switch (tagId) {
    case 0: return QStringLiteral("RELATION");
    case 1: return QStringLiteral("PERSON_NAME");
    case 17: return QStringLiteral("AGE");
    case 24: return QStringLiteral("LIFE_TIME_STR");
    default: return QStringLiteral("F_%1").arg(tagId);
    }
}

// Tags 1, 17 and 24 are left out because cardValueColumn reads them from named columns; 0 is
// listed although its value comes from RELATION.
bool tagHasColumn(int tagId)
{
    switch (tagId) {
    case 0: case 2: case 3: case 4: case 5: case 7: case 8: case 9: case 11: case 12: case 14: case 15: case 16:
    case 19: case 20: case 21: case 22: case 23: case 25: case 26: case 27: case 28: case 29: case 30: case 31:
    case 32: case 34: case 35:
        return true;
    default:
        return false;
    }
}

// The caller has to set the caption beforehand, or a tag such as 6 or 33 shows whatever the string
// held.
void CardFieldCaption(int tagId, QString& caption)
{
    switch (tagId) {
    case -1: caption = QStringLiteral("Новая строка"); return;
    case 0: caption = GetUIString(LocRes::sRelationDegree); return;
    case 1: caption = GetUIString(LocRes::sFullName); return;
    case 2: caption = GetUIString(LocRes::sSurName); return;
    case 3: caption = GetUIString(LocRes::sSurnameBirth); return;
    case 4: caption = GetUIString(LocRes::sName); return;
    case 5: caption = GetUIString(LocRes::sMiddleName); return;
    case 7: caption = GetUIString(LocRes::sSex); return;
    case 8: caption = QStringLiteral("Id"); return;
    case 9: caption = GetUIString(LocRes::sAlive); return;
    case 11: caption = GetUIString(LocRes::sDatesLife); return;
    case 12: caption = GetUIString(LocRes::sYearsLife); return;
    case 14: caption = GetUIString(LocRes::sBirthDate); return;
    case 15: caption = GetUIString(LocRes::sBirthYear); return;
    case 16: caption = GetUIString(LocRes::sBirthPlace); return;
    case 17: caption = GetUIString(LocRes::sAge); return;
    case 19: caption = GetUIString(LocRes::sDeathDate); return;
    case 20: caption = GetUIString(LocRes::sDeathYear); return;
    case 21: caption = GetUIString(LocRes::sDeathCaus); return;
    case 22: caption = GetUIString(LocRes::sDeathPlace); return;
    case 23: caption = GetUIString(LocRes::sFuneralPlace); return;
    case 24: caption = GetUIString(LocRes::sLifeExp); return;
    case 25: caption = GetUIString(LocRes::sNamePrefix); return;
    case 26: caption = GetUIString(LocRes::sNameSuffix); return;
    case 27: caption = GetUIString(LocRes::sDyna); return;
    case 28: caption = GetUIString(LocRes::sFactResi); return;
    case 29: caption = GetUIString(LocRes::sMainOccu); return;
    case 30: caption = GetUIString(LocRes::sPhone); return;
    case 31: caption = QStringLiteral("Email"); return;
    case 32: caption = GetUIString(LocRes::sFavorite); return;
    case 34: caption = GetUIString(LocRes::sCreateDate); return;
    case 35: caption = GetUIString(LocRes::sModifyDate); return;
    default: return;
    }
}

// Assigns all eight fields, so a reused struct keeps nothing of an earlier placement. The four
// roles are adjacent bools: swapped arguments still compile.
void InitPlaceParams(int level, bool parentRole, bool partnerRole, bool childRole, bool firstSibling, int shift,
                     int childIndex, int direction, TPlaceParams& out)
{
    out.Level = level;
    out.ParentRole = parentRole;
    out.PartnerRole = partnerRole;
    out.ChildRole = childRole;
    out.FirstSibling = firstSibling;
    out.Shift = shift;
    out.ChildIndex = childIndex;
    out.Direction = direction;
}

} // namespace kl::charts
