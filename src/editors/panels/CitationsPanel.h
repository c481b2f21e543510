#pragma once

#include "common/strings/UIStrings.h"
#include "editors/EditorServices.h"

#include <QVariant>
#include <QWidget>

#include <vector>

class QLabel;
class QMenu;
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

// The record kinds whose editors carry the citations panel.
enum class CitationKind { PersEven, Doc, Place, Pers, Fam };

// How the panel behaves for one record kind.
struct CitationKindSpec {
    CitationKind kind;
    CitationLink link;
    // An inner join leaves out citations whose source row is gone.
    bool innerJoin = false;
    // The UPDATE of a stored row writes the owner column too.
    bool updateRewritesOwner = true;
    LocRes groupCaption;
    // The number of citations under the grid.
    bool footer = false;
    // "Add", "Edit", "Delete" on the grid's cells.
    bool contextMenu = false;
    // Typing in the grid jumps to the matching source.
    bool search = false;
    // The grid's columns share its width (no layout is kept then).
    bool fillWidth = false;
    // The registry sub-key of the grid's layout under the editor's key; empty for none.
    QString layoutKey;
    // The owner shows "Changed" in its status bar after every change.
    bool changedStatus = false;
};

// The one table of the kinds.
const CitationKindSpec& citationKindSpec(CitationKind kind);
// The kind whose link table is `table` ("DOC_SOUR"); null for any other name.
const CitationKindSpec* citationKindSpec(const QString& table);

// The citations of one record while its editor is open: a list in memory with
// the keys of removed stored rows, written by save() inside the editor's
// transaction. Adding and editing go through the citation dialog (hidden when
// the program has none).
class CitationsPanel : public QWidget {
    Q_OBJECT
public:
    CitationsPanel(CitationKind kind, QWidget* parent = nullptr);
    // The kind named by its link table; throws std::invalid_argument for a
    // table that is no citation link table.
    CitationsPanel(const CitationLink& link, QWidget* parent = nullptr);

    const CitationKindSpec& kind() const { return *spec_; }

    struct Row {
        QVariant key; // null for a citation added here
        CitationValues values;
    };

    // Lists the record's citations, each page whole (the grid only elides it).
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
    QLabel* lbFooter = nullptr;  // kinds with a footer
    QMenu* pmSour = nullptr;     // kinds with a cell menu: bnmAddSour, bnmEditSour, bnmDelSour

    // Whether a page is shown and opened as a web link ("www.", "http://", "https://").
    static bool isLinkPage(const QString& page);
    // Opens a page's web link ("www." gains "http://"); false when it is none.
    static bool openPage(const QString& page);

Q_SIGNALS:
    void changed();

private:
    void build();
    void addClick();
    void refresh();
    void cellClicked(int row, int column);
    // Names the stored record and citation in the dialog's values.
    void markOwner(CitationValues& v, const QVariant& key) const;
    const CitationKindSpec* spec_;
    int ownerId_ = -1;
};

} // namespace kl
