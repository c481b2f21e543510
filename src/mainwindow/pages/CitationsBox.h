#pragma once

#include "database/panels/NamesCitations.h"

#include <QWidget>

#include <functional>

class QTableView;
class QToolButton;

namespace kl {

namespace db {
class DatasetModel;
class Query;
} // namespace db

// A record page's citations: the grid over the page's citations dataset
// (source, page, quoted text, certainty) with add, edit and delete beside it,
// through the shared RecordCitations of the owner kind. The buttons and the
// grid bear the names "bnAdd<prefix>Sour", "bnEdit<prefix>Sour",
// "bnDel<prefix>Sour" and the given grid name.
class CitationsBox : public QWidget {
    Q_OBJECT
public:
    CitationsBox(CitationOwner owner, db::Query* dataset, const QString& prefix, const QString& gridName,
                 std::function<int()> ownerId, QWidget* parent);

    void bnAddSourClick();
    void bnEditSourClick();
    void bnDelSourClick();
    void updateCommands();
    void localize();

    QToolButton* bnAddSour = nullptr;
    QToolButton* bnEditSour = nullptr;
    QToolButton* bnDelSour = nullptr;
    QTableView* grdSour = nullptr;

Q_SIGNALS:
    // A citation was added, changed or deleted.
    void citationsChanged();

private:
    void captionColumns();

    CitationOwner owner_;
    db::Query* dataset_;
    std::function<int()> ownerId_;
    db::DatasetModel* model_ = nullptr;
};

} // namespace kl
