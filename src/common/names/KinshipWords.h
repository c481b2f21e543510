#pragma once

#include "common/strings/LocRes.h"

#include <QString>

#include <functional>
#include <optional>

namespace kl {

// The named strings of one language.
using KinshipStrings = std::function<QString(LocRes)>;

// The word of a person of the direct line, `generations` away from the person
// a chart or report starts from: above 0 an ancestor (1 a parent, 2 a
// grandparent, ...), below 0 a descendant (-1 a child). Charts and reports
// both take their words from here, so they read the same: a capital first
// letter, "Great-grandfather" up to three generations, then the numbered
// form ("Great (3) grandfather"). Empty for 0 and for a sex other than "M"
// and "F".
QString lineageWord(int generations, const QString& sex, const KinshipStrings& words);
// The same in the interface language.
QString lineageWord(int generations, const QString& sex);

// The partner of a child (-1) or a grandchild (-2) of the person a chart starts
// from, by the partner's sex: "Son-in-law", "Grandson-in-law" ...; empty for
// other generations and sexes.
QString descendantPartnerWord(int generations, const QString& partnerSex);

// The ties of a child to its family (CHILD.TYPE_ID).
// A file may say the tie is not known, kept private or only "related":
// none of them is a birth tie, and each is written back as the file said it.
enum ChildTie {
    kTieNatural = 1,
    kTieAdopted = 2,
    kTieFoster = 3,
    kTieSealing = 4,
    kTieStep = 5,
    kTieUnknown = 6,
    kTiePrivate = 7,
    kTieRelated = 8
};

// A child's word in a relatives list for a tie other than natural, by the
// child's sex ("Son (foster)", "Daughter (Adoptive)", "Stepson"; a tie not
// known, private or "related" by its name alone); none for a natural tie
// and for a value no tie has, which read as natural.
std::optional<LocRes> childTieWord(int tie, const QString& sex);
// The name of a tie ("Natural child", "Foster child" ...); none for a value
// no tie has.
std::optional<LocRes> childTieName(int tie);

} // namespace kl
