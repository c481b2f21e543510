// Files of the chart folder: the page, its script, photos and pictures.
#include "charts/engine/ChartFiles.h"

#include "common/utils/ResUnit.h"
#include "platform/core/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <QRandomGenerator>

#include <atomic>

#include <cstdio>
#include <cstring>

namespace kl::charts {

bool writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    static std::atomic<quint32> counter{0};
    const QString part = QStringLiteral("%1.part-%2-%3")
                             .arg(path)
                             .arg(QCoreApplication::applicationPid())
                             .arg(counter.fetch_add(1) ^ QRandomGenerator::global()->generate());
    QFile tmp(part);
    // Unbuffered: the bytes are handed to the system in one call.
    if (!tmp.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        return false;
    const bool written = tmp.write(bytes) == bytes.size();
    tmp.close();
    // rename() replaces the target in one step; QFile::rename refuses an existing one.
    if (!written
        || std::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(part);
        return false;
    }
    return true;
}

void writePageFile(const QString& path, const QStringList& lines)
{
    qsizetype size = 3;
    for (const QString& line : lines)
        size += line.size() * 3 + 2;
    // Copied into one buffer of the largest size the text can take: appending
    // to a growing byte array copies what it holds again and again.
    QByteArray bytes(size, Qt::Uninitialized);
    char* out = bytes.data();
    std::memcpy(out, "\xEF\xBB\xBF", 3);
    out += 3;
    for (const QString& line : lines) {
        const QByteArray utf8 = line.toUtf8();
        std::memcpy(out, utf8.constData(), static_cast<size_t>(utf8.size()));
        out += utf8.size();
        *out++ = '\r';
        *out++ = '\n';
    }
    bytes.truncate(out - bytes.constData());
    if (!writeFileAtomically(path, bytes))
        throw Error(QStringLiteral("Cannot write the file %1.").arg(QDir::toNativeSeparators(path)));
}

void writePageScript(const QString& folder)
{
    const QString script = QDir(folder).filePath(QStringLiteral("draggingNodesV2.min.js"));
    const QByteArray scriptBytes = ResourceBytes(QStringLiteral("DRAG_NODE_TREE"));
    QFile existing(script);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == scriptBytes)
        return;
    existing.close();
    if (!writeFileAtomically(script, scriptBytes))
        throw Error(QStringLiteral("Cannot write the file %1.").arg(QDir::toNativeSeparators(script)));
}

QSet<int> personPhotoIds(const QString& tabFolder)
{
    QSet<int> ids;
    if (tabFolder.isEmpty())
        return ids;
    const QDir images(QDir(tabFolder).filePath(QStringLiteral("images")));
    const QStringList files =
        images.entryList({QStringLiteral("pers_*.jpg")}, QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QString& name : files) {
        bool ok = false;
        const int id = QStringView(name).sliced(5, name.size() - 9).toInt(&ok);
        // Only the exact form the writer uses: "pers_12.jpg", not "pers_012.jpg".
        if (ok && name == QStringLiteral("pers_%1.jpg").arg(id))
            ids.insert(id);
    }
    return ids;
}

} // namespace kl::charts
