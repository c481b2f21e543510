/*
 * Builds eight fixed column layouts for event grids, each saying which fields appear, in what
 * order, under which caption, and which hidden ones may still be offered. A compact table names
 * columns by enum value; the first valid request expands it into full column records and stores
 * all eight together. Later requests return pointers into that store. Captions are fetched while
 * the table is expanded, so they stay as they were until the store is reset, and a reset ends the
 * life of every pointer handed out before it.
 */
#include "mainwindow/pages/EventColumnSets.h"

#include "common/strings/UIStrings.h"

#include <array>
#include <optional>

namespace kl {

namespace {

// The values index kFields, so both lists must keep the same order; kCols is the count and has to
// stay last.
enum Col { Type, Info, Date, Place, Notes, Resn, Foto, Foto2, Str1, Str2, Bool1, Reward, kCols };

const char* const kFields[kCols] = {"EVEN_TYPE_NAME", "EVEN_INFO", "DATE_ID",     "PLACE_NAME",   "NOTES",        "RESN",
                                    "IMAGE_FOTO",     "IMAGE_FOTO_2", "STR_FIELD_1", "STR_FIELD_2", "BOOL_FIELD_1", "REWARD_IMAGE"};

struct Def {
    std::vector<Col> order;     // grid order
    std::vector<Col> hidden;    // not shown
    // Matters only for columns also in hidden, since a shown column is customisable anyway.
    std::vector<Col> offered;   // hidden but still offered in the customisation
    // Overrides of defaultCaption for this set; a column not listed here keeps its default.
    std::vector<std::pair<Col, QString>> captions;
    bool footer;
};

QString ui(LocRes key)
{
    return GetUIString(key);
}

// The position in the list is the set number less one, so entries may not be reordered, and
// eventColumnSet reads exactly eight of them. A column missing from an order would be left out of
// that set altogether, even as a hidden one.
std::vector<Def> defs()
{
    const QString date = ui(sDate), place = ui(sPlace);
    return {
        // 1 standard
        {{Type, Info, Date, Place, Notes, Resn, Foto, Foto2, Str1, Str2, Bool1, Reward},
         {Str1, Str2, Bool1, Reward, Foto2},
         {Foto2},
         {{Date, date}, {Place, place}},
         true},
        // 2 education
        {{Type, Str2, Str1, Bool1, Date, Place, Notes, Resn, Foto, Foto2, Info, Reward},
         {Reward, Info, Resn, Foto2},
         {Foto2},
         {{Str1, ui(sSpeciality)}, {Str2, ui(sEducInstitut)}, {Bool1, ui(sGraduated)}, {Date, ui(sPeriodStudy)},
          {Place, ui(sPlaceStudy)}},
         false},
        // 3 work place
        {{Str1, Str2, Date, Place, Notes, Resn, Foto, Foto2, Type, Info, Bool1, Reward},
         {Bool1, Reward, Type, Info, Resn, Foto2},
         {Foto2},
         {{Str1, QStringLiteral("Организация")}, {Str2, QStringLiteral("Должность")}, {Date, ui(sPeriod)}, {Place, place}},
         true},
        // 4 residence
        {{Type, Place, Date, Str1, Str2, Notes, Resn, Foto, Foto2, Info, Bool1, Reward},
         {Bool1, Reward, Info, Resn, Foto2},
         {Foto2},
         {{Str1, ui(sFrom)}, {Str2, ui(sWhere)}, {Date, date}, {Place, place}},
         false},
        // 5 military path
        {{Type, Date, Info, Place, Notes, Resn, Foto, Foto2, Str1, Str2, Bool1, Reward},
         {Str1, Str2, Bool1, Reward, Resn, Foto2},
         {Foto2},
         {{Date, date}, {Place, place}},
         true},
        // 6 award
        {{Str1, Reward, Date, Place, Notes, Resn, Foto, Foto2, Type, Info, Str2, Bool1},
         {Str2, Bool1, Type, Info, Resn, Foto2},
         {Foto2},
         {{Str1, ui(sAward)}, {Reward, ui(sRewardPhoto)}, {Date, ui(sAwardDate)}, {Place, ui(sAwardPlace)}},
         true},
        // 7 illnesses
        {{Type, Str1, Str2, Date, Place, Notes, Resn, Foto, Foto2, Info, Bool1, Reward},
         {Bool1, Reward, Info, Resn, Foto2},
         {Foto2},
         {{Str1, ui(sNameIllness)}, {Str2, ui(sHospital)}, {Date, ui(sDateIllness)}, {Place, place}},
         false},
        // 8 membership
        {{Str1, Date, Place, Notes, Resn, Foto, Foto2, Type, Info, Str2, Bool1, Reward},
         {Str2, Bool1, Reward, Type, Info, Resn, Foto2},
         {Str2, Foto2},
         {{Str1, ui(sOrg)}, {Date, ui(sPeriodMember)}, {Place, place}},
         true},
    };
}

// Str1, Str2, Bool1 and Reward change meaning from set to set, so they have no default and come
// back empty unless the set names them.
QString defaultCaption(Col c)
{
    switch (c) {
    case Type: return GetUIString(sTypeEven);
    case Info: return GetUIString(sInfo);
    case Date: return GetUIString(sDate);
    case Place: return GetUIString(sPlace);
    case Notes: return GetUIString(sNote);
    case Resn: return GetUIString(sConfidentiality);
    case Foto: return GetUIString(sPhoto);
    case Foto2: return GetUIString(sPhoto);
    default: return QString();
    }
}

// An empty optional means not built yet, or reset since.
std::optional<std::array<EventColumnSet, 8>>& cache()
{
    static std::optional<std::array<EventColumnSet, 8>> sets;
    return sets;
}

bool contains(const std::vector<Col>& list, Col c)
{
    return std::find(list.begin(), list.end(), c) != list.end();
}

} // namespace

// Returns copies in grid order, so the result outlives a reset.
std::vector<EventColumn> EventColumnSet::shownColumns() const
{
    std::vector<EventColumn> out;
    for (const EventColumn& c : columns)
        if (c.shown)
            out.push_back(c);
    return out;
}

// Sets are numbered from 1; a number outside 1 to 8 gives null, which callers must check.
// Otherwise the pointer refers to the cache and holds until resetEventColumnSets.
const EventColumnSet* eventColumnSet(int set)
{
    if (set < 1 || set > 8)
        return nullptr;
    if (!cache()) {
        std::array<EventColumnSet, 8> sets;
        const std::vector<Def> all = defs();
        for (int s = 0; s < 8; ++s) {
            const Def& d = all[static_cast<size_t>(s)];
            EventColumnSet& out = sets[static_cast<size_t>(s)];
            out.set = s + 1;
            out.footerCount = d.footer;
            // Shown columns in order, then the hidden ones in order.
            for (bool shownPass : {true, false})
                for (Col c : d.order) {
                    const bool shown = !contains(d.hidden, c);
                    // Each pass takes one kind and keeps its relative order. Set 2 gives Type,
                    // Str2, Str1, Bool1, Date, Place, Notes, Foto, then Resn, Foto2, Info, Reward.
                    if (shown != shownPass)
                        continue;
                    EventColumn col;
                    col.field = QString::fromLatin1(kFields[c]);
                    col.caption = defaultCaption(c);
                    // The set's own text wins: in set 6 Date takes sAwardDate instead of sDate.
                    for (const auto& [which, text] : d.captions)
                        if (which == c)
                            col.caption = text;
                    col.shown = shown;
                    col.customisable = shown || contains(d.offered, c);
                    out.columns.push_back(col);
                }
        }
        // Stored only once all eight are complete, so a partly filled array is never kept.
        cache() = sets;
    }
    return &(*cache())[static_cast<size_t>(set - 1)];
}

// Drops all eight sets; the next valid request builds them again with freshly fetched captions.
// Pointers obtained earlier dangle from here on and must be requested anew.
void resetEventColumnSets()
{
    cache().reset();
}

} // namespace kl
