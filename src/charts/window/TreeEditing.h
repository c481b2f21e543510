#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

namespace kl::charts {

class TfmTree;
struct ChartTab;

// Drag editing of the chart window's cards: edit mode and the chain that
// stores the moved cards, the reset, and places typed in the node grids.
class TreeEditing {
public:
    explicit TreeEditing(TfmTree& w) : w_(w) {}

    // Edit mode on, or off with the store chain; `done` runs when the chain ends.
    void bnEditModeClick(bool down, std::function<void()> done);
    void bnResetClick();
    // Moves a card to a typed place and redraws (the node grid's X and Y).
    void setCardPlace(int persId, int x2, int y2);
    // The same for a butterfly card (the node grid's page of kind 5).
    void setNodePlace(int nodeId, qint64 x, qint64 y);

    // A script reading the markup of `element` (a script expression) with
    // folded cards left out, and that markup with them put back.
    static QString markupScript(const QString& element);
    static QString withFoldedCards(const ChartTab& t, const QString& markup);

private:
    void redrawConnectors(ChartTab& t, std::function<void()> then);
    // Writes the page's body back to its file; `before` runs first, in the same script.
    void rewritePage(ChartTab& t, std::function<void()> then, const QString& before = QString());

    TfmTree& w_;
};

} // namespace kl::charts
