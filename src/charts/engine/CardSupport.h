#pragma once

#include "charts/engine/ChartContext.h"
#include "charts/engine/NodeTables.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

// What every card chart shares: the person data and texts of its cards, the
// stock pictures, the kinship terms of ancestors and the text block of a card.
namespace kl::charts {

class ProjectReader;

// Fills the person data, card texts and (withPhotos) photo files of the rows
// of `tables.dxPers`, reading the project for those persons only.
void loadCardData(ChartContext& ctx, ProjectReader& reader, NodeTables& tables, const std::vector<int>& rows,
                  const QList<int>& tags, bool withPhotos);
// The seven stock pictures in the tab folder's "images".
void writeStockPictures(const QString& tabFolder);

// The stock picture of a card without a photo, by the person's age and sex.
QString stockPicture(const PersNode& n);
// Stock pictures are drawn once each, as patterns that the picture shapes of
// the cards without a photo are filled with: a chart of thousands of cards
// then loads a handful of pictures, not one per card. The pattern of
// "images\\men.png" is "pic_men", sized as the template's card picture.
QString stockPatternId(const QString& picture);
QStringList stockPicturePatterns(const TemplateRow& t, const QStringList& pictures);

// The text lines of a card: one tspan per line that has a text, centred on the
// text area. Lines follow each other (empty ones take no room) unless
// `keepGaps`, where each line stays at its own number's place.
QStringList cardTextLines(const std::vector<TField>& fields, const PersNode& node, int fontSize, double tx, double ty,
                          double tw, bool keepGaps);

// The kinship term of an ancestor at `depth` (1 the parents) of sex `sex`: the
// direct line's terms, or for the parents of the root's partner (`partnerSex`
// the partner's sex) the in-law terms; empty elsewhere.
QString ancestorKinshipTerm(int depth, const QString& sex, bool direct, const QString& partnerSex);

} // namespace kl::charts
