#include "common/utils/EditDrafts.h"

#include "platform/core/Paths.h"
#include "platform/core/RunFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QUuid>

#include <algorithm>

namespace kl {

namespace {

// A draft holds the typed texts of one window; anything larger was not
// written by this program.
constexpr qint64 kMaxDraft = 4 * 1024 * 1024;

QString draftsFolder()
{
    return dataDir() + QStringLiteral("drafts");
}

std::optional<EditDraft>& toRestore()
{
    static std::optional<EditDraft> draft;
    return draft;
}

std::optional<EditDraft> readDraft(const QFileInfo& info)
{
    if (!info.isFile() || info.isSymLink() || info.size() > kMaxDraft)
        return std::nullopt;
    QFile f(info.filePath());
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    EditDraft d;
    d.editor = o.value(QStringLiteral("editor")).toString();
    d.projectId = o.value(QStringLiteral("projectId")).toInt(-1);
    d.mode = o.value(QStringLiteral("mode")).toInt();
    d.recordId = o.value(QStringLiteral("recordId")).toInt(-1);
    d.subject = o.value(QStringLiteral("subject")).toString();
    d.fields = o.value(QStringLiteral("fields")).toObject();
    d.context = o.value(QStringLiteral("context")).toObject();
    d.file = info.filePath();
    if (d.editor.isEmpty())
        return std::nullopt;
    return d;
}

} // namespace

bool keepEditDraft(const EditDraft& d)
{
    if (!RunFolder::makePrivateFolder(draftsFolder()))
        return false;
    QJsonObject o;
    o.insert(QStringLiteral("editor"), d.editor);
    o.insert(QStringLiteral("projectId"), d.projectId);
    o.insert(QStringLiteral("mode"), d.mode);
    o.insert(QStringLiteral("recordId"), d.recordId);
    o.insert(QStringLiteral("subject"), d.subject);
    o.insert(QStringLiteral("fields"), d.fields);
    o.insert(QStringLiteral("context"), d.context);
    // Named by the time first, so that the drafts are offered in their order.
    const QString name = QStringLiteral("%1-%2.json")
                             .arg(QDateTime::currentMSecsSinceEpoch(), 16, 10, QLatin1Char('0'))
                             .arg(QUuid::createUuid().toString(QUuid::Id128));
    const QString file = QDir(draftsFolder()).filePath(name);
    const QString part = file + QStringLiteral(".part");
    // Written whole under another name first: a kill leaves no half draft.
    if (!RunFolder::writePrivateFile(part, QJsonDocument(o).toJson(QJsonDocument::Compact)))
        return false;
    if (QFile::rename(part, file))
        return true;
    QFile::remove(part);
    return false;
}

QList<EditDraft> editDraftsOf(int projectId)
{
    QList<EditDraft> out;
    const QFileInfo folder(draftsFolder());
    if (!folder.isDir() || folder.isSymLink())
        return out;
    QFileInfoList files = QDir(draftsFolder()).entryInfoList({QStringLiteral("*.json")}, QDir::Files | QDir::Hidden);
    std::sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) { return a.fileName() < b.fileName(); });
    for (const QFileInfo& f : files)
        if (const std::optional<EditDraft> d = readDraft(f); d && d->projectId == projectId)
            out << *d;
    return out;
}

void dropEditDraft(const EditDraft& d)
{
    const QFileInfo info(d.file);
    if (!d.file.isEmpty() && info.absolutePath() == QFileInfo(draftsFolder()).absoluteFilePath() && !info.isSymLink())
        QFile::remove(d.file);
}

void setEditDraftToRestore(std::optional<EditDraft> draft)
{
    toRestore() = std::move(draft);
}

std::optional<EditDraft> takeEditDraftToRestore(const QString& editor, int recordId)
{
    std::optional<EditDraft>& d = toRestore();
    if (!d || d->editor != editor || d->recordId != recordId)
        return std::nullopt;
    std::optional<EditDraft> out = std::move(d);
    d.reset();
    return out;
}

} // namespace kl
