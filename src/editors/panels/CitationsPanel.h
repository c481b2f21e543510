#pragma once

#include "editors/EditorServices.h"

#include <QVariant>
#include <QWidget>

#include <vector>

class QTableWidget;
class QToolButton;

namespace kl {

// Where a record kind keeps its citations: the link table, its key column,
// and the column naming the owning record ("PERS_SOUR", "PERS_SOUR_ID", "PERS_ID").
struct CitationLink {
    QString table;
    QString keyColumn;
    QString ownerColumn;
};

// The citations of one record while its editor is open: a list in memory with
// the keys of removed stored rows, written by save() inside the editor's
// transaction. Adding and editing go through the citation dialog (hidden when
// the program has none).
class CitationsPanel : public QWidget {
    Q_OBJECT
public:
    CitationsPanel(CitationLink link, QWidget* parent = nullptr);

    struct Row {
        QVariant key; // null for a citation added here
        CitationValues values;
    };

    void load(int ownerId);
    // Inserts new rows (all rows for a new owner), updates the others, deletes the removed ones.
    void save(int ownerId, bool ownerIsNew);

    void addCitation(const CitationValues& values);
    void editCitation(int row);
    // Asks, then removes the row (a stored one is recorded for the save).
    void deleteCitation(int row, bool ask = true);
    void Localize();

    std::vector<Row> dxSour;
    std::vector<int> dxSourDelete;

    QTableWidget* grdSour = nullptr;
    QToolButton* bnAddSour = nullptr;
    QToolButton* bnEditSour = nullptr;
    QToolButton* bnDelSour = nullptr;

Q_SIGNALS:
    void changed();

private:
    void refresh();
    CitationLink link_;
};

} // namespace kl
