#pragma once

#include "charts/engine/PedigreeState.h"

#include <QString>

namespace kl::charts {

// The kinship terms of a card chart's cards, by the row a card stands on and
// the generations the walk has gone up and down to reach it (`genCnt`).
class KinshipTerms {
public:
    explicit KinshipTerms(PedigreeState& state) : s_(state) {}

    // The kinship term of a new card; writes RELATION_TST on `row` unless adopted.
    QString GetRelationLabel(int childType, int level, const QString& sex, int siblingKind, int partnerOf,
                             PersNode* row);
    // The term of a partner of a card placed on `level`.
    QString partnerTerm(const QString& placedSex, const QString& partnerSex, int level, bool divorced,
                        PersNode* row);
    QString ancestorTerm(int depth, const QString& sex, bool direct, int partnerOf, const QString& childSex);
    // The test text of a card: the running count, its level and genCnt.
    QString relationTst(int level);

private:
    PedigreeState& s_;
};

} // namespace kl::charts
