#pragma once

#include <QObject>

#include <functional>
#include <vector>

class QTableView;
class QTimer;

namespace kl {

class PagedListModel;

// Sizes the rows in view of a paged list to their pictures (the stored height
// at the photo zoom) while a picture column is in view; other rows keep the
// grid's own height. Only rows in view whose page is read are sized: sizing
// every row would read every picture header of a large project, and sizing
// rows by fetching them would read pages that the cache then drops again.
class PhotoRowHeights : public QObject {
    Q_OBJECT
public:
    // `zoom` gives the photo zoom (percent) each time the rows are sized.
    PhotoRowHeights(QTableView* view, PagedListModel* model, std::function<int()> zoom);

    // Sizes the rows in view now.
    void apply();
    // Puts every sized row back to the grid's height.
    void reset();
    // Pages the model has read so far, and whether the rows were sized after
    // the last of them with nothing left waiting: a caller that reloads the
    // list knows the sizing work ended once a later page read is settled.
    int pagesSeen() const { return pagesSeen_; }
    bool settled() const;

private:
    bool photoColumnInView() const;
    QTableView* view_;
    PagedListModel* model_;
    std::function<int()> zoom_;
    QTimer* timer_;
    std::vector<int> sized_; // rows apply() resized, set back on a reload
    int pagesSeen_ = 0;
    int pagesApplied_ = 0;
};

} // namespace kl
