#pragma once

#include "charts/engine/PedigreeState.h"

#include <QSet>
#include <QString>

#include <vector>

namespace kl::charts {

// Writes the cards of a laid-out card chart into its page lines, one group
// per person; a large page's cards are written folded (`foldCardMarkup`):
// their markup waits until every card is written and then goes into the
// groups' attributes, the shared forms once before the first card.
class PedigreeCardWriter {
public:
    // `photoIds`: the persons with a photo file in the tab folder.
    PedigreeCardWriter(PedigreeState& state, const QSet<int>& photoIds, bool foldCards)
        : s_(state), photoIds_(photoIds), foldCards_(foldCards)
    {
    }

    void writeCard(const PersNode& node);
    // Folds the cards written: the forms go at the end of `formsLine`, and
    // each card's attribute into the chart's FoldedCards.
    void foldWrittenCards(qsizetype formsLine);

private:
    PedigreeState& s_;
    const QSet<int>& photoIds_;
    const bool foldCards_;
    // The cards written so far whose markup is yet to be folded.
    struct FoldingCard {
        qsizetype groupLine = 0;
        QString id;
        QString markup;
    };
    std::vector<FoldingCard> foldingCards_;
};

} // namespace kl::charts
