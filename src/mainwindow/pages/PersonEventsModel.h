#pragma once

#include "mainwindow/pages/EventColumnSets.h"

#include <QAbstractTableModel>
#include <QPixmap>

#include <optional>
#include <vector>

namespace kl {



// The current person's events (grdPersEvenDBTableView1): the rows of
// qryPersEven in the event order (fEventOrder: undated events where the user
// put them, dated ones by date), with the columns of the event tab's column
// set. A snapshot, taken after the events or their order were reloaded.
class PersonEventsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Row {
        int persEvenId = 0;
        int evenTypeId = 0;
        int persId = 0;
        int persId2 = 0;
        bool dated = false;
        QString typeName;
        QString info;
        QString dateText;
        QString placeName;
        bool hasPlace = false;
        QVariant latitude;
        QVariant longitude;
        QString notes;
        QString resn;
        QString str1;
        QString str2;
        bool bool1 = false;
        bool rewardImage = false;
        QPixmap photo;
    };

    explicit PersonEventsModel(QObject* parent = nullptr);

    // Columns of the set (none: the columns stay as they are).
    void setColumnSet(const EventColumnSet* set);
    const EventColumnSet* columnSet() const { return set_ ? &*set_ : nullptr; }
    // Reads qryPersEven's rows in the data module's event order.
    void load();
    void clear();
    const std::vector<Row>& rows() const { return rows_; }
    int rowOfEvent(int persEvenId) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::optional<EventColumnSet> set_; // a copy: the sets are rebuilt on a language switch
    std::vector<Row> rows_;
};

} // namespace kl
