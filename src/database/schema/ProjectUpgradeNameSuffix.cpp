// Step 181041: the display-name templates a project was made with place the
// name's suffix ("Jr.", "Sr.", "II") right after the name, so that a father
// and his son of the same name read apart in every list, chart and report.
//
// Only a template whose items are still exactly as the 181040 template made
// them (the same parts in the same order, with the same texts around them) is
// changed: a template the user reworked says how the user wants names to read,
// and the user may place the suffix there. The names built from a changed
// template are built again only where the stored name is still the one the old
// template builds (a name taken from a file's own display text stays).
#include "database/persons/DisplayNames.h"
#include "database/schema/ProjectUpgradeSteps.h"
#include "platform/db/Statement.h"

#include <array>
#include <vector>

namespace kl::upgrade {

using db::Connection;

namespace {

struct SeedItem {
    const char* code;
    const char* prefix;
    const char* suffix;
};

// Templates 1 (men), 2 (women) and 3 (unknown sex) as the 181040 Russian and
// English templates hold them, in their order (SORT_ID 1, 2, ...).
using SeedTemplate = std::vector<SeedItem>;
const std::array<SeedTemplate, 3> kRussian = {
    SeedTemplate{{"SURN", "", ""}, {"GIVN", "", ""}, {"MIDN", "", ""}},
    SeedTemplate{{"SURN", "", ""}, {"GIVN", "", ""}, {"MIDN", "", ""}, {"MAR_SURN", "(", ")"}},
    SeedTemplate{{"SURN", "", ""}, {"GIVN", "", ""}, {"MIDN", "", ""}},
};
const std::array<SeedTemplate, 3> kEnglish = {
    SeedTemplate{{"GIVN", "", ""}, {"MIDN", "", ""}, {"SURN", "", ""}},
    SeedTemplate{{"GIVN", "", ""}, {"MIDN", "", ""}, {"SURN", "", ""}, {"MAR_SURN", "(", ")"}},
    SeedTemplate{{"GIVN", "", ""}, {"MIDN", "", ""}, {"SURN", "", ""}},
};
// The suffix follows the full name: fourth, before a woman's birth surname.
constexpr int kSuffixPosition = 4;
// The keys the current templates give the suffix items of templates 1 to 3.
constexpr int kSuffixItemKey = 10;

bool sameItems(Connection& db, int templ, const SeedTemplate& seed)
{
    db::Statement st(db, QStringLiteral("SELECT ITEM_NAME, PRFX, SPFX, EMPTY_VALUE, SORT_ID FROM TEMPL_ITEM "
                                        "WHERE TEMPL_ID = ? ORDER BY SORT_ID, TEMPL_ITEM_ID"));
    st.bind(1, templ);
    size_t i = 0;
    for (; st.step(); ++i) {
        if (i >= seed.size())
            return false;
        const SeedItem& s = seed[i];
        if (st.text(0) != QLatin1String(s.code) || st.text(1) != QLatin1String(s.prefix)
            || st.text(2) != QLatin1String(s.suffix) || !st.text(3).isEmpty() || st.text(4) != QString::number(i + 1))
            return false;
    }
    return i == seed.size();
}

// Puts the suffix into template `templ` (1 to 3) when it is the seed's; true when it did.
bool addSuffixItem(Connection& db, int templ)
{
    const size_t at = static_cast<size_t>(templ - 1);
    if (!sameItems(db, templ, kRussian[at]) && !sameItems(db, templ, kEnglish[at]))
        return false;
    db.exec(QStringLiteral("UPDATE TEMPL_ITEM SET SORT_ID = SORT_ID + 1 WHERE TEMPL_ID = ? AND SORT_ID >= ?"),
            {{{}, templ}, {{}, kSuffixPosition}});
    // The key a new project gives the item, unless the user's own items took it.
    const int key = kSuffixItemKey + templ;
    const bool free = db.scalar(QStringLiteral("SELECT COUNT(*) FROM TEMPL_ITEM WHERE TEMPL_ITEM_ID = ?"), {{{}, key}}).toInt() == 0;
    db.exec(QStringLiteral("INSERT INTO TEMPL_ITEM (TEMPL_ITEM_ID, TEMPL_ID, ITEM_NAME, PRFX, SPFX, EMPTY_VALUE, SORT_ID) "
                           "VALUES (?, ?, 'NSFX', '', '', '', ?)"),
            {{{}, free ? QVariant(key) : QVariant()}, {{}, templ}, {{}, kSuffixPosition}});
    return true;
}

const char* const kSexes[3] = {"M", "F", "N"};
int sexIndex(const QString& sex) { return sex == QLatin1String("M") ? 0 : sex == QLatin1String("F") ? 1 : 2; }

// Builds again the names of persons with a suffix whose stored name is what
// the old template of their sex built.
void rebuildSuffixedNames(Connection& db, const std::array<DisplayNameTemplate, 3>& before)
{
    std::array<DisplayNameTemplate, 3> after;
    for (int i = 0; i < 3; ++i)
        after[static_cast<size_t>(i)] = loadNameTemplate(db, QLatin1String(kSexes[i]));
    db::Statement read(db, QStringLiteral("SELECT PERS_ID, SEX, DISPLAY_NAME, SURN, GIVN, MIDN, MAR_SURN, NPFX, NICK, SPFX, "
                                          "NSFX, ALIA FROM PERS WHERE trim(NSFX) <> ''"));
    db::Statement write(db, QStringLiteral("UPDATE PERS SET DISPLAY_NAME = ? WHERE PERS_ID = ?"));
    while (read.step()) {
        const PersonNameParts parts = personNameParts(read.text(3), read.text(4), read.text(5), read.text(6), read.text(7),
                                                      read.text(8), read.text(9), read.text(10), read.text(11));
        const size_t t = static_cast<size_t>(sexIndex(read.text(1)));
        const QString stored = read.text(2);
        if (!stored.isEmpty() && stored != BuildDisplayName(before[t].items, parts, before[t].mode))
            continue;
        write.reset();
        write.bind(1, BuildDisplayName(after[t].items, parts, after[t].mode));
        write.bind(2, read.int64(0));
        write.step();
    }
}

} // namespace

void step181041(Connection& db)
{
    std::array<DisplayNameTemplate, 3> before;
    for (int i = 0; i < 3; ++i)
        before[static_cast<size_t>(i)] = loadNameTemplate(db, QLatin1String(kSexes[i]));
    bool changed = false;
    for (int templ = 1; templ <= 3; ++templ)
        changed = addSuffixItem(db, templ) || changed;
    if (changed)
        rebuildSuffixedNames(db, before);
}

} // namespace kl::upgrade
