#include "mainwindow/pages/RecordGrid.h"

#include <QApplication>

namespace kl {

RecordGrid::RecordGrid(QWidget* parent)
    : QTableView(parent)
{
}

void RecordGrid::keyboardSearch(const QString& search)
{
    if (!search_) {
        QTableView::keyboardSearch(search);
        return;
    }
    if (search.isEmpty() || !model())
        return;
    // Keys typed within the input interval extend the text, as Qt's own search does.
    if (!lastKey_.isValid() || lastKey_.elapsed() > QApplication::keyboardInputInterval())
        typed_.clear();
    typed_ += search;
    lastKey_.start();
    search_(typed_);
}

} // namespace kl
