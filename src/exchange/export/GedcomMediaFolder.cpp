#include "exchange/export/GedcomMediaFolder.h"

#include "platform/core/Error.h"
#include "platform/core/FolderFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace kl::exchange::gedcomout {

QString MediaFolder::document(const QString& fileName, const QString& source)
{
    QString name = fileName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.section(QLatin1Char('/'), -1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return {};
    const QString key = source.isEmpty() ? QString() : QFileInfo(source).absoluteFilePath();
    if (!key.isEmpty()) {
        auto it = copies_.constFind(key);
        if (it != copies_.constEnd())
            return relative_ + *it;
    }
    // Gone from disk, a link, or outside the project's documents: nothing
    // is copied.
    std::unique_ptr<QFile> in = key.isEmpty() || behindLink_ ? nullptr : openInsideFolder(key, docFolder_);
    if (!in)
        return {};
    const QString copy = unique(name);
    const QString target = folder_ + QLatin1Char('/') + copy;
    makeFolder();
    QFile out(target);
    // Holes stay holes; a file over the copy limit or without room on the disk stops the export.
    FileRefusal why = FileRefusal::Unreadable;
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered) || !copyFileData(*in, out, folder_, &why)) {
        out.remove();
        if (why == FileRefusal::TooLarge)
            throw Error(QStringLiteral("The file %1 is larger than the %2 MB the program copies")
                            .arg(key)
                            .arg(documentCopyLimit() / (1024 * 1024)));
        throw Error(QStringLiteral("The file %1 cannot be copied to %2: %3").arg(key, target, QString::fromLatin1(refusalName(why))));
    }
    used_.insert(copy);
    copies_.insert(key, copy);
    return relative_ + copy;
}

bool MediaFolder::available(const QString& fileName, const QString& source) const
{
    const QString name = QString(fileName).replace(QLatin1Char('\\'), QLatin1Char('/')).section(QLatin1Char('/'), -1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || source.isEmpty() || behindLink_)
        return false;
    return checkInsideFolder(QFileInfo(source).absoluteFilePath(), docFolder_) == FileRefusal::None;
}

QString MediaFolder::bytes(const QString& name, const QByteArray& content)
{
    const QString copy = unique(name);
    makeFolder();
    QFile f(folder_ + QLatin1Char('/') + copy);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        throw Error(QStringLiteral("The file %1 cannot be written: %2").arg(f.fileName(), f.errorString()));
    used_.insert(copy);
    return relative_ + copy;
}

void MediaFolder::makeFolder()
{
    if (!made_ && !QDir().mkpath(folder_))
        throw Error(QStringLiteral("The folder %1 cannot be created").arg(folder_));
    made_ = true;
}

QString MediaFolder::unique(const QString& name) const
{
    if (!used_.contains(name))
        return name;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString ext = dot > 0 ? name.mid(dot) : QString();
    for (int n = 1;; ++n) {
        const QString candidate = base + QStringLiteral("(Copy ") + QString::number(n) + QLatin1Char(')') + ext;
        if (!used_.contains(candidate))
            return candidate;
    }
}

} // namespace kl::exchange::gedcomout
