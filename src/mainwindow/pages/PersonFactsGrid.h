#pragma once

#include <QTreeView>

class QStandardItemModel;

namespace kl {

// The current person's facts (`grdFact` over qryPersFact): grouped by their
// category in the categories' order, every group expanded, each fact with its
// value, date and place. The facts are read only while the grid is shown: a
// person passed while it is hidden (another page, a hidden panel, the list
// moved through from the documents page) is read when the grid shows again.
class PersonFactsGrid : public QTreeView {
    Q_OBJECT
public:
    explicit PersonFactsGrid(QWidget* parent = nullptr);

    // The person whose facts the grid stands for (-1: none, the grid empties).
    void setPerson(int persId);
    // Reads the person's facts again (after the person was edited).
    void reload();
    int person() const { return wanted_; }
    // The person whose facts were read last (-1: none).
    int personRead() const { return read_; }
    void localize();
    // The field of each column, for the stored layout.
    static QStringList fields();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void fill();

    QStandardItemModel* model_ = nullptr;
    int wanted_ = -1;
    int read_ = -1;
};

} // namespace kl
