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
    // Keys typed within the input interval extend the text, as Qt's own
    // search does. The interval counts from the end of the previous search:
    // a key the user typed while the program searched waited for it, and
    // still belongs to the same word.
    if (!lastKey_.isValid() || lastKey_.elapsed() > QApplication::keyboardInputInterval())
        typed_.clear();
    typed_ += search;
    search_(typed_);
    lastKey_.start();
}

} // namespace kl
