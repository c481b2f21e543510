/*
 * Adds a row or column of OK and Cancel buttons to a dialog's layout, wires them to accept and
 * reject, and returns both so that the caller can adjust them.
 */
#include "platform/ui/OkCancel.h"

#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>

namespace kl::ui {

OkCancel addOkCancel(QDialog* dialog, QBoxLayout* into, Qt::Orientation orientation)
{
    QBoxLayout* row = orientation == Qt::Horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout)
                                                    : static_cast<QBoxLayout*>(new QVBoxLayout);
    // The stretch goes first in a row, pushing the buttons right, but last in a column, keeping
    // them at the top.
    if (orientation == Qt::Horizontal)
        row->addStretch(1);
    OkCancel b;
    b.ok = new QPushButton(QStringLiteral("OK"), dialog);
    b.ok->setObjectName(QStringLiteral("bnOk"));
    b.ok->setDefault(true);
    b.cancel = new QPushButton(dialog);
    b.cancel->setObjectName(QStringLiteral("bnCancel"));
    row->addWidget(b.ok);
    row->addWidget(b.cancel);
    if (orientation == Qt::Vertical)
        row->addStretch(1);
    // The parent layout takes ownership of row; the buttons belong to the dialog.
    into->addLayout(row);
    // accept() and reject() are virtual: a dialog's own versions run.
    QObject::connect(b.ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(b.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return b;
}

} // namespace kl::ui
