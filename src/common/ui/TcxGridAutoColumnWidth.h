#pragma once

#include <QAbstractItemView>
#include <QAction>
#include <QPointer>

namespace kl {

// The header-menu command that switches a grid's automatic column width on
// and off. On, the columns share the grid's width; off, each column is fitted
// to its content plus 5 pixels. Checked while automatic width is on. Works on
// table and tree views.
class TcxGridAutoColumnWidth : public QAction {
    Q_OBJECT
public:
    TcxGridAutoColumnWidth(QAbstractItemView* view, QObject* parent = nullptr);

    // Inverts the grid's automatic width (the command).
    void execute();
    // Shows the grid's current state; for a menu about to be shown.
    void updateChecked();

    static bool isColumnAutoWidth(const QAbstractItemView* view);
    static void setColumnAutoWidth(QAbstractItemView* view, bool on);
    // A stored switch read back: on shares the width as the command does; off
    // only ends the sharing, so that the columns keep their stored widths.
    static void restoreColumnAutoWidth(QAbstractItemView* view, bool on);

private:
    QPointer<QAbstractItemView> view_;
};

} // namespace kl
