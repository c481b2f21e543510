#pragma once

namespace kl {

class TfmMain;
class RecordDocsPanel;

// Lays the documents panels into the persons and families pages' panels, the
// battle's documents box and the place card's tabs. The battles and places
// sub-pages call syncOwner() when their current record changes.
void installRecordDocPanels(TfmMain& main);

// The persons page's panel (with the category tabs), nullptr before installation.
RecordDocsPanel* persDocPanel(const TfmMain& main);
RecordDocsPanel* famDocPanel(const TfmMain& main);
RecordDocsPanel* battleDocPanel(const TfmMain& main);
RecordDocsPanel* placeDocPanel(const TfmMain& main);

} // namespace kl
