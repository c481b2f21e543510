// The person's documents and the person's own references to sources.
#include "reports/builders/CardBlocks.h"
#include "reports/builders/person/PersonCard.h"

namespace kl {

// Writes the person's documents and own source references by packing the person card's shared
// state into a CardState and calling the writers that other cards use too.
void writeDocsSection(PersonCard& card, int flag)
{
    CardState state{card.context, card.file, card.cited, card.citations, card.persId};
    writeCardDocs(state, personDocsForm(), flag);
}

// The query takes the person's id as its parameter and lists references in PERS_SOUR_ID order.
void writeSourSection(PersonCard& card, int flag)
{
    CardState state{card.context, card.file, card.cited, card.citations, card.persId};
    writeCardSour(state, QStringLiteral("<p ALIGN=\"left\"><b>"),
                  QStringLiteral("SELECT PS.SOUR_ID, PS.PAGE, PS.SOUR_TEXT, S.MEDIA_TYPE FROM PERS_SOUR AS PS INNER "
                                 "JOIN SOUR AS S ON PS.SOUR_ID = S.SOUR_ID WHERE PS.PERS_ID = ? ORDER BY "
                                 "PS.PERS_SOUR_ID"),
                  flag);
}

} // namespace kl
