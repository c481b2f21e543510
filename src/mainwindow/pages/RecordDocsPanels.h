#pragma once

namespace kl {

class TfmMain;
class RecordDocsPanel;

// Lays the documents panels into the persons and families pages' panels.
// The reference pages add theirs the same way: a RecordDocsPanel with their
// configuration (BATTLE_DOC or PLACE_DOC, marks off, referKind 8 or 3) placed
// in their panel, and syncOwner() called when their current record changes.
void installRecordDocPanels(TfmMain& main);

// The persons page's panel (with the category tabs), nullptr before installation.
RecordDocsPanel* persDocPanel(const TfmMain& main);
RecordDocsPanel* famDocPanel(const TfmMain& main);

} // namespace kl
