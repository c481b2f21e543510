#pragma once

#include "exchange/copy/CopyRows.h"

#include <QSet>
#include <QString>
#include <QVariant>

namespace kl::copy {

// The documents of a copy: their rows, and their files copied from inside
// the source's documents folder into the target's under free names.
class DocumentCopy {
public:
    explicit DocumentCopy(CopyRows& rows) : r_(rows) {}
    // Its steps, in order.
    void run();

private:
    void documents();
    // The documents folder's names, read once: a name is never probed on disk per document.
    QString freeName(const QString& fileName);
    // Copies one document file: only a regular file (no folder, device or
    // pipe), never through a symbolic link, and only from inside the source's
    // documents folder; any other is listed and its row keeps no file.
    QVariant copyFile(const QVariant& path, qint64 key);

    CopyRows& r_;
    QSet<QString> takenNames_;
    bool sourceWayChecked_ = false;
    bool sourceBehindLink_ = false;
    bool namesRead_ = false;
};

} // namespace kl::copy
