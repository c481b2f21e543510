// The documents of the import: files found, copied or fetched, their
// documents and pictures, and a person's portrait.
#include "exchange/import/MediaCopier.h"

#include "exchange/import/RecordKeys.h"

#include "common/strings/Localizer.h"
#include "common/strings/UIStrings.h"
#include "common/utils/ValueText.h"
#include "database/documents/DocumentFiles.h"
#include "database/documents/DocumentThumbnail.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/image/ImageFile.h"
#include "platform/text/Format.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QUrl>

#include <cmath>

namespace kl::gedcom {

namespace {

// The pictures that get a document thumbnail.
bool isPictureExt(const QString& ext)
{
    return isThumbnailExt(ext.toUpper());
}

// Loads a picture turned upright by its EXIF orientation.
QImage loadUpright(const QString& file)
{
    return image::load(file, true).image;
}

QByteArray jpegBytes(const QImage& picture, int quality)
{
    return image::encodeJpeg(picture, quality);
}

// A file name from a downloaded address: letters, digits and "._-" only.
QString safeFileName(const QString& url)
{
    QString last = QUrl(url).path(QUrl::FullyEncoded).section(QLatin1Char('/'), -1);
    last = QUrl::fromPercentEncoding(last.toUtf8());
    QString out;
    for (const QChar c : last)
        out += (c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('_') || c == QLatin1Char('-'))
                   ? c
                   : QLatin1Char('_');
    if (out.isEmpty() || out.count(QLatin1Char('.')) == out.size())
        out = QStringLiteral("download");
    return out;
}

} // namespace

QString MediaCopier::resolveFile(const QString& reference, int line, bool* refused)
{
    if (refused)
        *refused = false;
    const QString ref = reference.trimmed();
    if (ref.isEmpty())
        return {};
    auto failed = [&](const QString& shown, const QString& why) {
        notes_.push_back({line, text::Format(GetUIString(sImportRecordFailed), {line, QStringLiteral("FILE"), shown, why})});
        return QString();
    };
    // A file that is not there: counted apart in the finish list.
    auto missing = [&](const QString& why) {
        failed(ref, why);
        notes_.back().missingFile = true;
        return QString();
    };
    auto notTaken = [&](LocRes why) {
        // The file names something the receiver did not choose to give: the
        // document keeps the reference, without a file.
        if (refused)
            *refused = true;
        return failed(ref, GetUIString(why));
    };
    const MediaLookup m = lookUpMedia({o_.gedcomPath, o_.mediaFolder, o_.outsideFolder, &mediaContent_}, ref);
    switch (m.status) {
    case MediaLookup::Empty: return {};
    case MediaLookup::Web: break;
    case MediaLookup::Missing: return missing(GetUIString(sWarnFileNotExist));
    case MediaLookup::NotFoundIn: {
        QStringList shown;
        for (const QString& f : m.lookedIn)
            shown << QDir::toNativeSeparators(f);
        return missing(text::Format(GetUIString(sImportFileNotFoundIn), {shown.join(QStringLiteral(", "))}));
    }
    case MediaLookup::Refused:
        return notTaken(m.why == MediaLookup::Hidden     ? sImportHiddenFile
                        : m.why == MediaLookup::NotMedia ? sImportNotMediaFile
                                                         : sImportOutsideFolder);
    case MediaLookup::Found:
        // A file that did not come with the GEDCOM is taken only when the
        // user saw it listed before the run, and the report names it again
        // with its full path, as it names a file found elsewhere than its path.
        if (m.outside && o_.outsideApproved && !o_.outsideApproved->contains(m.path))
            return notTaken(sImportOutsideDeclined);
        // Files from the media folder the user chose are named too: it
        // may hold more of the user's own files than the file's pictures.
        if (m.outside || m.byName || m.inChosenFolder)
            notes_.push_back({line, text::Format(GetUIString(m.byName ? sImportFileFoundByName : sImportFileTakenFrom),
                                                 {line, ref, QDir::toNativeSeparators(m.path)})});
        return m.path;
    }
    const QString lower = ref.toLower();
    const QString url = lower.startsWith(QLatin1String("www.")) ? QStringLiteral("https://") + ref : ref;
    if (!o_.download || o_.downloadFolder.isEmpty())
        return missing(GetUIString(sWarnFileNotExist));
    QDir().mkpath(o_.downloadFolder);
    QString target = QDir(o_.downloadFolder).filePath(documentSafeName(safeFileName(url)));
    const QFileInfo t(target);
    for (int k = 1; QFileInfo::exists(target); ++k)
        target = QDir(o_.downloadFolder).filePath(QStringLiteral("%1(%2).%3").arg(t.completeBaseName()).arg(k).arg(t.suffix()));
    const QString got = o_.download(url, target);
    if (got.isEmpty())
        return missing(GetUIString(sWarnFileNotExist));
    recordFiles_ << got;
    // What a site sends is taken only when it is a picture, sound, video or document too.
    if (mediaContentOf(got) == MediaContent::None)
        return notTaken(sImportNotMediaFile);
    return got;
}

MediaCopier::Copy MediaCopier::copyToDocuments(const QString& source)
{
    // A file several records name is copied once per run.
    if (const auto it = copyBySource_.constFind(source); it != copyBySource_.constEnd())
        return it.value();
    const QFileInfo src(source);
    if (copyCapReached_)
        return {};
    if (copiedBytes_ + src.size() > o_.maxCopyBytes) {
        copyCapReached_ = true;
        notes_.push_back({0, text::Format(GetUIString(sImportCopyCap), {FileSizeText(o_.maxCopyBytes)})});
        return {};
    }
    // The copy waits in the run's scratch folder under the name it gets in the
    // documents folder; the run moves it there when it commits.
    const QString scratch = o_.scratchFolder.isEmpty() ? o_.docPath : o_.scratchFolder;
    QDir().mkpath(scratch);
    auto taken = [&](const QString& name) {
        return QFileInfo::exists(QDir(o_.docPath).filePath(name)) || reservedNames_.contains(name.toLower());
    };
    // A file named as a database or its side file gets a name of the program's.
    const QFileInfo named(documentSafeName(src.fileName()));
    QString name = named.fileName();
    for (int n = 1; taken(name); ++n)
        name = named.completeBaseName() + QStringLiteral("(Copy %1)").arg(n)
               + (named.suffix().isEmpty() ? QString() : QLatin1Char('.') + named.suffix());
    Copy c;
    c.final = QDir(o_.docPath).filePath(name);
    db::Connection& conn = db();
    try {
        // A new file of default rights: a copy never carries the source's
        // execute bits.
        c.local = copyDocumentFile(conn, source, scratch, name);
    } catch (const Error&) {
        return {};
    }
    copiedBytes_ += src.size();
    const QString key = name.toLower();
    reservedNames_.insert(key);
    copyBySource_.insert(source, c);
    localByFinal_.insert(c.final, c.local);
    const qint64 size = src.size();
    undo_.push_back([this, key, source, c, size] {
        reservedNames_.remove(key);
        copyBySource_.remove(source);
        localByFinal_.remove(c.final);
        copiedBytes_ -= size;
    });
    recordFiles_ << c.local;
    recordMoves_.push_back({c.local, c.final});
    return c;
}

qint64 MediaCopier::insertDoc(const Copy& copy, const QString& title, const QString& notes, const QString& reference,
                               const QString& missing, const QString& form, const QString& changed)
{
    QString name, ext;
    qint64 size = 0;
    QDateTime date = QDateTime::currentDateTime();
    if (!copy.local.isEmpty()) {
        const QFileInfo fi(copy.local);
        name = QFileInfo(copy.final).fileName();
        ext = fi.suffix().toLower();
        size = fi.size();
        date = fi.lastModified();
    } else {
        if (!reference.isEmpty()) {
            name = reference;
        } else {
            // The file is missing: the document keeps the name the file
            // gives it, so that it is listed and can be found again.
            name = QDir::fromNativeSeparators(missing.trimmed()).section(QLatin1Char('/'), -1);
            ext = QFileInfo(name).suffix().toLower();
            if (ext.isEmpty())
                ext = form.trimmed().toLower();
        }
    }
    const qint64 id = insert(QStringLiteral("INSERT INTO DOC (ALBUM_ID, FILE_NAME, FILE_DATE, FILE_SIZE, FILE_PATH, FILE_EXT, "
                                            "DOC_NAME, CREATE_DATE, NOTES, MODIFY_DATE) VALUES (1, ?, ?, ?, ?, ?, ?, now(), ?, ?)"),
                             {name, date.toString(Qt::ISODate), size, copy.final, ext, title, notes,
                              changed.isEmpty() ? QVariant() : QVariant(changed)});
    exec(QStringLiteral("INSERT INTO DOC_HIST (DOC_ID, ACTION_ID, ACTION_DATE) VALUES (?, 0, now())"), {id});
    return id;
}

void MediaCopier::setThumbnail(const QString& file, qint64 docId, int line)
{
    if (!isPictureExt(QFileInfo(file).suffix()))
        return;
    if (!SetDocumentThumbnail(db(), file, docId, o_.jpegQuality, ThumbnailRule::Import)) {
        // The document stays, without a picture.
        notes_.push_back({line, text::Format(GetUIString(sImportRecordFailed),
                                             {line, QStringLiteral("FILE"), QFileInfo(file).fileName(),
                                              GetUIString(sNoImage)})});
    }
}

void MediaCopier::setPortrait(const QString& file, qint64 persId, const QString& area, int line)
{
    QImage img = loadUpright(file);
    if (img.isNull())
        return;
    const QStringList w = area.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (w.size() >= 4) {
        double v[4];
        bool all = true;
        for (int i = 0; i < 4; ++i) {
            bool ok = false;
            v[i] = w[i].toDouble(&ok);
            all = all && ok;
        }
        if (all) {
            const int left = static_cast<int>(std::nearbyint(img.width() * v[0]));
            const int top = static_cast<int>(std::nearbyint(img.height() * v[1]));
            const int right = static_cast<int>(std::nearbyint(img.width() * v[2]));
            const int bottom = static_cast<int>(std::nearbyint(img.height() * v[3]));
            if (right > left && bottom > top)
                img = img.copy(left, top, right - left, bottom - top);
        }
    }
    if (img.width() > 200 || img.height() > 300) {
        if (img.height() < img.width())
            img = img.scaled(200, img.height() * 200 / img.width(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        else
            img = img.scaled(img.width() * 300 / img.height(), 300, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    const QByteArray bytes = jpegBytes(img, o_.jpegQuality);
    if (!bytes.isEmpty()) {
        writePending(); // the person's row may still wait
        exec(QStringLiteral("UPDATE PERS SET IMAGE_FOTO = ? WHERE PERS_ID = ?"), {bytes, persId});
    }
    Q_UNUSED(line);
}

qint64 MediaCopier::mediaLink(const TMultimediaLink& link, bool reuse, bool defaultTitle, int line, QString* fileOut)
{
    if (link.ObjeIndex >= 0)
        return keys_.objeDocId(link.ObjeIndex);
    if (link.ObjeIndex == -2)
        return -1; // a pointer to a record the file does not define
    bool refused = false;
    const QString file = resolveFile(link.File, link.FileLine > 0 ? link.FileLine : line, &refused);
    if (reuse && !file.isEmpty()) {
        const QString key = QFileInfo(file).absoluteFilePath();
        if (const auto it = docBySource_.constFind(key); it != docBySource_.constEnd()) {
            if (fileOut)
                *fileOut = it.value().second;
            return it.value().first;
        }
    }
    const Copy copy = file.isEmpty() ? Copy() : copyToDocuments(file);
    QString title = link.Titl;
    if (defaultTitle && title.isEmpty())
        // The title is the project's data: in the project's language.
        title = QLatin1Char('<') + GetUIStringIn(LocRes::sNoTitle, o_.langCode) + QLatin1Char('>');
    const qint64 id = insertDoc(copy, title, keys_.resolveNote(link.NoteText, link.NoteIndex), refused ? link.File.trimmed() : QString(),
                                link.File, link.Form);
    if (!copy.local.isEmpty())
        setThumbnail(copy.local, id, line);
    else
        keepDocumentWithoutFile(link.Held, id);
    if (reuse && !file.isEmpty()) {
        const QString key = QFileInfo(file).absoluteFilePath();
        docBySource_.insert(key, {id, copy.local});
        undo_.push_back([this, key] { docBySource_.remove(key); });
    }
    if (fileOut)
        *fileOut = copy.local;
    return id;
}

void MediaCopier::writePersonMedia(const TIndi& indi, qint64 persId)
{
    for (const TMultimediaLink& link : indi.Media) {
        // Our own files write documents as media records; a link in place
        // marked primary is the person's portrait alone.
        if (producer_ == QLatin1String("KINLOOM") && link.ObjeIndex == -1
            && link.Prim.trimmed().toUpper() == QLatin1String("Y")) {
            const QString file = resolveFile(link.File, link.FileLine > 0 ? link.FileLine : indi.line);
            if (!file.isEmpty() && isPictureExt(QFileInfo(file).suffix()))
                setPortrait(file, persId, link.Area, indi.line);
            continue;
        }
        QString file;
        const qint64 docId = mediaLink(link, true, true, indi.line, &file);
        if (docId <= 0)
            continue;
        exec(QStringLiteral("INSERT INTO PERS_DOC (PERS_ID, DOC_ID) VALUES (?, ?)"), {persId, docId});
        if (link.ObjeIndex < 0) {
            if (file.isEmpty() || !isPictureExt(QFileInfo(file).suffix()))
                continue;
            if (link.Prim.trimmed().toUpper() == QLatin1String("Y"))
                setPortrait(file, persId, link.Area, indi.line);
            else if (producer_ == QLatin1String("FAMILIO"))
                setPortrait(file, persId, QString(), indi.line);
        } else if (link.Prim.trimmed().toUpper() == QLatin1String("Y")) {
            db::Statement& s = st(QStringLiteral("SELECT FILE_PATH, FILE_EXT FROM DOC WHERE DOC_ID = ?"));
            s.bind(1, docId);
            if (s.step()) {
                const QString path = s.text(0);
                const QString ext = s.text(1);
                s.reset();
                // A copy of this run still waits in the scratch folder.
                const QString local = localByFinal_.value(path, path);
                if (isPictureExt(ext) && QFileInfo(local).isFile())
                    setPortrait(local, persId, link.Area, indi.line);
            }
            s.reset();
        }
    }
}

} // namespace kl::gedcom
