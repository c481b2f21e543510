#pragma once

#include "exchange/ui/ExportPerson.h"

#include <QDialog>
#include <QSet>

class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace kl {

// Picks the persons of an export: every person of the project on the left
// (grdPersAll), the chosen ones on the right (grdPersExp), in the order they
// were added, each once.
class TfmExportSelectINDI : public QDialog {
    Q_OBJECT
public:
    explicit TfmExportSelectINDI(QWidget* parent = nullptr);

    void LocalizeCaptions();
    // Loads every person of the open project and starts from `chosen`.
    void Load(const ExportPersonList& chosen);
    ExportPersonList chosen() const;

    void bnIncludeClick();
    void bnIncludeAllClick();
    void bnExcludeClick();
    void bnExcludeAllClick();

    QTableView *grdPersAll, *grdPersExp;
    QStandardItemModel *qryPersonAll, *dxPersons;
    QPushButton *bnInclude, *bnIncludeAll, *bnExclude, *bnExcludeAll;
    QPushButton *bnSelect, *bnUnSelect, *bnSelectExp, *bnUnSelectExp;
    QPushButton *bnOk, *bnCancel;

private:
    void append(const ExportPerson& p);
    ExportPerson personAt(int row) const;
    QLabel *lblAll_, *lblExp_;
    QSet<qint64> chosenIds_;
};

// Shows the chooser seeded from `selection`; on OK writes the choice back and
// returns true, otherwise leaves `selection` as it was.
bool SelectExportPersons(ExportPersonList& selection, QWidget* parent = nullptr);

} // namespace kl
