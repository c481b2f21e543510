#pragma once

#include "platform/db/DatasetModel.h"

#include <QHash>
#include <QPixmap>

namespace kl {

// The families page's children grid (grdFamChldDBTableView1 over
// qryFamChild): the child's name, birth date, kinship (natural or adopted),
// sex, death date, whether alive, photo, length of life and notes, in the
// current language.
class FamilyChildrenModel : public db::DatasetModel {
    Q_OBJECT
public:
    explicit FamilyChildrenModel(db::Dataset* children, QObject* parent = nullptr);

    // The fields of the columns, in their design order.
    static QStringList fields();
    // Values of a row of the grid (-1 or empty when the row is gone).
    int childId(int row) const;
    int persId(int row) const;
    QString childName(int row) const;
    // Column captions follow the language.
    void localize();

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QVariant stored(int row, const char* field) const;
    QString dateText(const QVariant& dateId) const;

    mutable QHash<int, QString> dates_;
    mutable QHash<int, QPixmap> photos_;
};

} // namespace kl
