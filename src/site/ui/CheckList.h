/*
 * A list of checkable rows whose ticks are read and written as one string, the character at
 * position i standing for row i.
 */
#pragma once

#include <QListWidget>

namespace kl::site {

// A check list whose value is a string of "0" and "1", one per item.
class CheckList : public QListWidget {
public:
    explicit CheckList(QWidget* parent) : QListWidget(parent)
    {
        setSelectionMode(QAbstractItemView::NoSelection);
        setFrameShape(QFrame::StyledPanel);
    }
    // Swaps the rows but keeps the ticks by position, not by text: with "101" held and two new
    // texts, the rows come back as "10".
    void setItems(const QStringList& texts)
    {
        const QString v = value();
        clear();
        for (const QString& t : texts) {
            auto* item = new QListWidgetItem(t, this);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
        setValue(v);
        setFixedHeight(sizeHintForRow(0) * count() + 2 * frameWidth() + 4);
    }
    QString value() const
    {
        QString v;
        for (int i = 0; i < count(); ++i)
            v += item(i)->checkState() == Qt::Checked ? QLatin1Char('1') : QLatin1Char('0');
        return v;
    }
    // A string shorter than the list leaves the remaining rows unticked, and surplus characters
    // are ignored.
    void setValue(const QString& v)
    {
        for (int i = 0; i < count(); ++i)
            item(i)->setCheckState(i < v.size() && v.at(i) == QLatin1Char('1') ? Qt::Checked : Qt::Unchecked);
    }
};

} // namespace kl::site
