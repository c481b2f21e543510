// Kinship terms of the cards: the relation of each person to the root.
#include "charts/engine/CardSupport.h"
#include "charts/engine/KinshipTerms.h"
#include "charts/engine/ProjectReader.h"

#include "common/names/KinshipWords.h"
#include "common/strings/FormatText.h"
#include "common/strings/UIStrings.h"

namespace kl::charts {

namespace {

// One term in its male and female form; pick() in GetRelationLabel chooses between them.
struct TermPair {
    LocRes male;
    LocRes female;
};

QString numbered(LocRes key, int n)
{
    return formatText(GetUIString(key), {QString::number(n)});
}

// The terms of descendants and collateral relatives by level (0 to -4) and genCnt (0 to 3).
const TermPair* collateralTerm(int level, int gen)
{
    using L = LocRes;
    static const TermPair table[5][4] = {
        {{L::sSon, L::sSon}, {L::sSon, L::sSon}, {L::sCousin, L::sCousinF}, {L::sCousinSecond, L::sCousinSecondF}},
        {{L::sSon, L::sDaughter1}, {L::sNephew, L::sNiece}, {L::sCousinNephew, L::sCousinNiece},
         {L::sSecondCousinNephew, L::sSecondCousinNiece}},
        {{L::sGrandSon, L::sGrandDaughter}, {L::sCousinGrandson, L::sCousinGranddaughter},
         {L::sSecondCousinGrandson, L::sSecondCousinGranddaughter},
         {L::sFourCousinGrandson, L::sFourCousinGranddaughter}},
        {{L::sGreatGrandSonL1, L::sGreatGrandDaughterL1},
         {L::sCousinGreatGrandson, L::sCousinGreatGreatGranddaughter},
         {L::sSecondCousinGreatGrandson, L::sSecondCousinGreatGranddaughter},
         {L::sFourCousinGreatGrandson, L::sFourCousinGreatGranddaughter}},
        {{L::sGreatGreatGrandson, L::sGreatGreatGranddaughter},
         {L::sGreatGreatGreatGrandson, L::sGreatGreatGreatGranddau},
         {L::sSecondGreatGreatGrandson, L::sSecondGreatGreatGranddau},
         {L::sFourCousinGreatGreatGrandson, L::sFourCousinGreatGreatGranddau}},
    };
    // The bounds match the five rows and four columns above and must change with them, as the
    // lookup below has no check of its own.
    if (level > 0 || level < -4 || gen < 0 || gen > 3)
        return nullptr;
    if (level == 0 && gen < 2)
        return nullptr; // the root and the brothers and sisters have their own rules
    // Levels run downwards, so the row is the level negated: level -2 with genCnt 1 reads
    // table[2][1], the pair sCousinGrandson and sCousinGranddaughter.
    return &table[-level][gen];
}

// Further terms by level and genCnt.
const TermPair* extraTerm(int level, int gen)
{
    using L = LocRes;
    struct Entry {
        int level, gen;
        TermPair terms;
    };
    static const Entry table[] = {
        {0, 4, {L::sCousinFourth, L::sCousinFourthF}},
        {-1, 4, {L::sFourthCousinNephew, L::sFourCousinNiece}},
        {1, 2, {L::sUncle, L::sAunt}},
        {1, 3, {L::sCousinUncle, L::sCousinAunt}},
        {1, 4, {L::sSecondCousinUncle, L::sSecondCousinAunt}},
        {1, 5, {L::sFourCousinUncle, L::sFourCousinAunt}},
        {2, 3, {L::sGreatUncle, L::sGreatAunt}},
        {2, 4, {L::sSecondCousinGrandfather, L::sSecondAuntGrandmother}},
        {2, 5, {L::sFourUncleGrandfather, L::sFourAuntGrandmother}},
        {3, 4, {L::sGreatGreatGrandfather, L::sGreatGrandmothersCousin}},
        {3, 5, {L::sSecondCousinGreatGrandfather, L::sSecondCousinGreatGrandmother}},
        {4, 5, {L::sGreatGreatGreatGrandfather, L::sGreatGreatGreatGrandmother}},
        {4, 6, {L::sSecondCousinGreatGreatGrandfather, L::sSecondCousinGreatGreatGrandmother}},
        {4, 7, {L::sFourCousinGreatGreatGrandfather, L::sFourCousinGreatGreatGrandmother}},
    };
    // The pairs are sparse, so they are searched instead of indexed: level 2 with genCnt 3 finds
    // sGreatUncle and sGreatAunt, while level 2 with genCnt 2 finds nothing and gives null.
    for (const Entry& e : table)
        if (e.level == level && e.gen == gen)
            return &e.terms;
    return nullptr;
}

} // namespace

QString KinshipTerms::relationTst(int level)
{
    // The counter moves on with each call, so ask once for a card; a second call would shift the
    // numbers of the cards after it.
    return QStringLiteral("%1, level=%2 genCnt=%3").arg(s_.testCounter++).arg(level).arg(s_.genCnt);
}

// Tries the rules from the special to the general: adoption, in-laws, brothers and sisters, the
// root's descendants, the numbered terms, then the two tables. A card that matches none gets an
// empty text. genCnt comes from the shared state, so it must already be right for this card when
// the call is made.
QString KinshipTerms::GetRelationLabel(int childType, int level, const QString& sex, int siblingKind, int partnerOf,
                                        PersNode* row)
{
    const bool m = sex == QLatin1String("M"), f = sex == QLatin1String("F");
    if (childType == 2) {
        // An adopted card gets a term just one level below the root with genCnt 0. Returning here
        // also leaves RELATION_TST and the running count untouched.
        if (level == -1 && s_.genCnt == 0 && (m || f))
            return GetUIString(m ? LocRes::sSonAdoptive : LocRes::sDauAdoptive);
        return {};
    }
    // Written before the sex is checked, so a card of unknown sex still gets its test text and
    // uses up a number.
    if (row)
        row->RELATION_TST = relationTst(level);
    if (!m && !f)
        return {};
    auto pick = [m](const TermPair& t) { return GetUIString(m ? t.male : t.female); };
    // Must come before the sibling rule, which would otherwise catch the same level with genCnt 1.
    // The card's sex picks within a pair and the sex of partnerOf picks the pair: a man gets
    // sBrotherinlaw if partnerOf is male, sBrotherinlaw2 if female.
    if (level == 0 && partnerOf > 0) {
        const QString ps = s_.reader.sex(partnerOf);
        if (ps == QLatin1String("M"))
            return GetUIString(m ? LocRes::sBrotherinlaw : LocRes::sSisterinlaw);
        if (ps == QLatin1String("F"))
            return GetUIString(m ? LocRes::sBrotherinlaw2 : LocRes::sSisterinlaw2);
        return {};
    }
    if (level == 0 && s_.genCnt == 1) {
        switch (siblingKind) {
        case 0: return GetUIString(m ? LocRes::sBrother : LocRes::sSister);
        case 1: return GetUIString(m ? LocRes::sPreBrother : LocRes::sPreSister);
        case 2: return GetUIString(m ? LocRes::sHalfBrother : LocRes::sHalfSister);
        default: return {};
        }
    }
    // The root's own descendants read as the reports name them.
    if (level < 0 && s_.genCnt == 0)
        return lineageWord(level, sex);
    // Both tables give nothing at these levels, so the distance is written as a number instead.
    if (level <= -5 && s_.genCnt >= 1 && s_.genCnt <= 3) {
        using L = LocRes;
        static const TermPair numberedTerms[4] = {
            {L::sGreatGrandSonNumber, L::sGreatGrandDaughterNumber},
            {L::sGreatGreatGreatGrandsonNumber, L::sGreatGreatGreatGranddauNumber},
            {L::sSecondCousinGreatGrandsonNumber, L::sSecondCousinGreatGranddauNumber},
            {L::sFourCousinGreatGrandsonNumber, L::sFourCousinGreatGranddauNumber},
        };
        const TermPair& t = numberedTerms[s_.genCnt];
        // Level -5 gives the number 3, level -6 gives 4.
        return numbered(m ? t.male : t.female, -level - 2);
    }
    if (const TermPair* t = collateralTerm(level, s_.genCnt))
        return pick(*t);
    if (const TermPair* t = extraTerm(level, s_.genCnt))
        return pick(*t);
    return {};
}

// Gives a term to partners on the root's own line alone: any genCnt other than 0 yields an empty
// text, though the test text has been written by then.
QString KinshipTerms::partnerTerm(const QString& placedSex, const QString& partnerSex, int level, bool divorced,
                                   PersNode* row)
{
    if (row)
        row->RELATION_TST = relationTst(level);
    if (partnerSex != QLatin1String("M") && partnerSex != QLatin1String("F"))
        return {};
    const bool placedMan = placedSex == QLatin1String("M"), placedWoman = placedSex == QLatin1String("F");
    if (s_.genCnt != 0 || (!placedMan && !placedWoman))
        return {};
    if (level == 0) {
        // At the root's level the placed person's sex decides: the partner of a placed man reads
        // as wife or former wife, whichever of the two sexes partnerSex holds.
        if (placedMan)
            return GetUIString(divorced ? LocRes::sExWife : LocRes::sWife1);
        return GetUIString(divorced ? LocRes::sExHusb : LocRes::sHusb1);
    }
    // The partners of the root's children and grandchildren.
    return descendantPartnerWord(level, partnerSex);
}

QString KinshipTerms::ancestorTerm(int depth, const QString& sex, bool direct, int partnerOf,
                                    const QString& childSex)
{
    // childSex is passed on just when partnerOf is set; without it an ancestor outside the direct
    // line gets no term.
    return ancestorKinshipTerm(depth, sex, direct, partnerOf > 0 ? childSex : QString());
}

QString ancestorKinshipTerm(int depth, const QString& sex, bool direct, const QString& partnerSex)
{
    const bool m = sex == QLatin1String("M"), f = sex == QLatin1String("F");
    if (!m && !f)
        return {};
    using L = LocRes;
    // lineageWord also serves descendants, whom GetRelationLabel passes as levels below 0, so a
    // depth must be positive to be read as an ancestor.
    if (direct)
        return depth > 0 ? lineageWord(depth, sex) : QString();
    if (depth == 1) {
        // The parents of the root's partner, by the partner's sex.
        if (partnerSex == QLatin1String("M"))
            return GetUIString(m ? L::sFatherHusb : L::sMotherHusb);
        if (partnerSex == QLatin1String("F"))
            return GetUIString(m ? L::sFatherWife : L::sMotherWife);
    }
    // Outside the direct line there is no term beyond depth 1, nor when the partner's sex is
    // neither M nor F.
    return {};
}

} // namespace kl::charts
