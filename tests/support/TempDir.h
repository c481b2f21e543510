#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>

namespace kl::test {

// A temporary folder for one test, removed afterwards.
class TempDir {
public:
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};

} // namespace kl::test
