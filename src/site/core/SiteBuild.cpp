/*
 * Holds what one site build shares among its page writers: lookups and hidden-record sets read
 * once from the project database, page models kept in memory, and notes of the documents, photos
 * and reference records already dealt with. prepare() has to run first, since until then the
 * hidden sets are empty and no record counts as hidden. A page goes through copyModel, which only
 * notes its target, then fillModel, which substitutes the values and writes it. Documents and
 * photos are written by the first page that meets them and only linked by later ones. Four mutexes
 * guard these notes; the places, dictionaries and hidden sets have none, being only read after
 * prepare().
 */
#include "site/core/SiteBuild.h"

#include "common/strings/UIStrings.h"
#include "database/datasets/CalcLookups.h"
#include "database/datasets/DatasetTexts.h"
#include "database/dates/DateCacheSync.h"
#include "database/documents/DocumentThumbnail.h"
#include "database/documents/PreviewImages.h"
#include "database/relations/PrivacySets.h"
#include "platform/core/Error.h"
#include "platform/core/FolderFile.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/image/ImageFile.h"
#include "platform/text/Numbers.h"
#include "platform/text/PageValue.h"
#include "site/core/SiteFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QCoreApplication>

namespace kl::site {

// The options, their texts, both connections and the progress callbacks are held by reference, so
// the caller's objects must outlive the build. The name and switches are copied into SetupSite,
// which is what switches() and common() read, so a change made there reaches the pages and leaves
// the caller's options alone.
SiteBuild::SiteBuild(db::Connection& projectConnection, db::Connection& masterConnection, const SiteOptions& options,
                     const SiteProgress& progress)
    : opt(options), tx(options.texts), project(projectConnection), master(masterConnection), progress_(progress),
      lookups_(std::make_unique<datasets::CalcLookups>(projectConnection))
{
    SetupSite.SiteName = opt.SiteName;
    SetupSite.HeaderShow = opt.HeaderShow;
    SetupSite.FooterShow = opt.FooterShow;
    SetupSite.SetupShow = opt.SetupShow;
    SetupSite.ShowPageMain = opt.ShowPageMain;
    SetupSite.ShowPagePers = opt.ShowPagePers;
    SetupSite.ShowPageFam = opt.ShowPageFam;
    SetupSite.ShowPageEven = opt.ShowPageEven;
    SetupSite.ShowPageDoc = opt.ShowPageDoc;
    SetupSite.ShowPageTree = opt.ShowPageTree;
    SetupSite.ShowPageInfo = opt.ShowPageInfo;
}

SiteBuild::~SiteBuild() = default;

// Runs before any writer thread starts: it fills the containers that place(), date(), dict() and
// the hidden checks later read without a lock.
void SiteBuild::prepare()
{
    LoadDateCache(project, dates_);
    Rows p(project, QStringLiteral("SELECT PLACE_ID, %1 AS PLACE_NAME FROM PLACE").arg(datasets::placeNameExpr({})));
    while (p.next())
        places_.insert(p.num("PLACE_ID"), p.str("PLACE_NAME"));
    // SORT_NO decides which row comes first when an id repeats within a type: rows 5 "A" then 5
    // "B" leave "A".
    Rows d(project, QStringLiteral("SELECT DICT_TYPE, DICT_ID, DICT_VALUE FROM DICT_VAL ORDER BY DICT_TYPE, SORT_NO"));
    while (d.next()) {
        QHash<int, QString>& m = dicts_[d.num("DICT_TYPE")];
        const int v = d.num("DICT_ID");
        if (!m.contains(v)) // the first entry of a value wins, as the lists show it
            m.insert(v, d.str("DICT_VALUE"));
    }
    loadPrivacy();
}

// Which records are hidden depends on opt.hideLiving as well as the project's data. An id absent
// from its set counts as shown.
void SiteBuild::loadPrivacy()
{
    PrivacySets sets = loadPrivacySets(project, opt.hideLiving);
    hiddenPersons_ = std::move(sets.persons);
    hiddenFamilies_ = std::move(sets.families);
    hiddenEvents_ = std::move(sets.events);
    hiddenDocs_ = std::move(sets.docs);
}

// Leaves by throwing Cancelled, so the caller's remaining work is skipped by unwinding. A build
// given no cancelled callback never stops here.
void SiteBuild::checkCancel() const
{
    if (progress_.cancelled && progress_.cancelled())
        throw Cancelled();
}

// A part that is shown gives an empty string, a part that is off gives the hiding text. Header,
// footer and setup take the bare word, the seven menu entries a whole class attribute, so a model
// page has to place the two kinds differently.
Placeholders SiteBuild::switches() const
{
    const QString hidden = QStringLiteral("hidden");
    const QString hiddenClass = QStringLiteral("class=\"hidden\"");
    const TSetupSite& s = SetupSite;
    Placeholders p;
    p.markup(QStringLiteral("HEADER_SHOW"), s.HeaderShow ? QString() : hidden)
        .markup(QStringLiteral("FOOTER_SHOW"), s.FooterShow ? QString() : hidden)
        .markup(QStringLiteral("SETUP_SHOW"), s.SetupShow ? QString() : hidden)
        .markup(QStringLiteral("MENU_MAIN"), s.ShowPageMain ? QString() : hiddenClass)
        .markup(QStringLiteral("MENU_PERS"), s.ShowPagePers ? QString() : hiddenClass)
        .markup(QStringLiteral("MENU_FAM"), s.ShowPageFam ? QString() : hiddenClass)
        .markup(QStringLiteral("MENU_EVEN"), s.ShowPageEven ? QString() : hiddenClass)
        .markup(QStringLiteral("MENU_DOC"), s.ShowPageDoc ? QString() : hiddenClass)
        .markup(QStringLiteral("MENU_TREE"), s.ShowPageTree ? QString() : hiddenClass)
        .markup(QStringLiteral("MENU_INFO"), s.ShowPageInfo ? QString() : hiddenClass);
    return p;
}

Placeholders SiteBuild::common() const
{
    Placeholders p = switches();
    p.text(QStringLiteral("SITE_NAME"), SetupSite.SiteName);
    return p;
}

void SiteBuild::status(const QString& text) const
{
    if (progress_.status)
        progress_.status(text);
}

// Reports the finished page before looking for a cancel, so it is counted even when this call ends
// in Cancelled.
void SiteBuild::step() const
{
    if (progress_.step)
        progress_.step();
    checkCancel();
}

void SiteBuild::stepped(int pages) const
{
    if (progress_.step)
        for (int i = 0; i < pages; ++i)
            progress_.step();
}

// Asks what checkCancel() asks but returns the answer, so a caller can wind down its own work
// instead of being unwound.
bool SiteBuild::cancelRequested() const
{
    return progress_.cancelled && progress_.cancelled();
}

// Zero or less means no place, which is also how a null PLACE_ID reads through Rows. An id that
// was not loaded gives an empty string too.
QString SiteBuild::place(int placeId) const
{
    return placeId > 0 ? places_.value(placeId) : QString();
}

QString SiteBuild::date(int dateId) const
{
    return dateId > 0 ? dates_.text(dateId) : QString();
}

// An unknown type and an unknown value both fall back to an empty string. value() adds no entry,
// unlike operator[], so threads can look up at the same time.
QString SiteBuild::dict(int dictType, int value) const
{
    return dicts_.value(dictType).value(value);
}

// Position n counts from 1 in a string of '1' and other characters: for "101", n = 1 and 3 give
// true, n = 2 gives false, and n = 0 or 4 is out of range and gives false.
bool SiteBuild::character(const QString& choice, int n) const
{
    return n >= 1 && n <= choice.size() && choice.at(n - 1) == QLatin1Char('1');
}

// Only a project in Russian gets words; for other languages the stored code is returned as it is.
// In Russian, anything but M or F, an empty value included, reads as unknown.
QString SiteBuild::sexText(const QString& sex) const
{
    if (opt.projectLang.compare(QLatin1String("RU"), Qt::CaseInsensitive) != 0)
        return sex;
    if (sex == QLatin1String("M"))
        return QStringLiteral("Муж.");
    if (sex == QLatin1String("F"))
        return QStringLiteral("Жен.");
    return QStringLiteral("Неизв.");
}

// Writes nothing to disk: it makes sure the model's text is in memory and notes which model the
// target is waiting for. A target named here but never passed to fillModel leaves no file.
QString SiteBuild::copyModel(const QString& model, const QString& target) const
{
    const QString source = templFolder + model;
    // Held across the load as well, so two threads asking for the same model cannot both read it.
    const std::lock_guard<std::mutex> lock(pagesMutex_);
    if (!models_.contains(source)) {
        if (!QFileInfo(source).isFile())
            throw Error(QStringLiteral("Cannot copy the page %1 to %2.").arg(source, siteFolder + target));
        models_.insert(source, loadPage(source));
    }
    const QString to = siteFolder + target;
    pendingPages_.insert(to, source);
    return to;
}

// Takes the target's note away under the lock, then substitutes and writes outside it, so threads
// hold each other up only for the lookup. A second call for the same file finds no note and goes
// to fillPage, which works on the page already written.
void SiteBuild::fillModel(const QString& file, const Placeholders& values) const
{
    QString model;
    bool pending = false;
    {
        const std::lock_guard<std::mutex> lock(pagesMutex_);
        const auto at = pendingPages_.constFind(file);
        if (at != pendingPages_.constEnd()) {
            pending = true;
            model = models_.value(*at);
            // The model is fetched through the iterator first, because erasing invalidates it.
            pendingPages_.erase(at);
        }
    }
    if (!pending) {
        fillPage(file, values);
        return;
    }
    // A page written before under this name (a link among them) is replaced.
    // A failed build removes its folder, so the pages need no sync to disk.
    writeNewPage(file, substitute(model, values));
}

void SiteBuild::writeBytes(const QString& file, const QByteArray& bytes) const
{
    writeNewFile(file, bytes);
}

// The outcome is settled once for each DOC_ID and remembered, failures included. The row must
// stand on a document selected with the columns of documentsSql(), and it is not advanced here.
bool SiteBuild::CopySiteDocument(Rows& row, bool replace)
{
    // One document at a time: a document linked from pages on two threads
    // is brought in once.
    const std::lock_guard<std::mutex> lock(documentsMutex_);
    const int docId = row.num("DOC_ID");
    const QString ext = copyExtension(row.str("FILE_EXT2"));
    const QString target = siteFolder + QStringLiteral("/doc/doc_%1.%2").arg(docId).arg(ext);
    const QString thumb = siteFolder + QStringLiteral("/doc/doc_%1_sm.jpg").arg(docId);
    // Comes before the test of `replace`, so that flag matters only at a document's first call in
    // the build; later calls get the remembered answer.
    if (const auto done = documentsDone_.constFind(docId); done != documentsDone_.constEnd())
        return *done;
    // A file already in the folder is accepted as it stands and not added to result.documents,
    // which counts only documents written by this build.
    if (!replace && QFileInfo::exists(target)) {
        documentsDone_.insert(docId, true);
        return true;
    }
    // A document's file is read only from inside the project's documents
    // folder and never through a link; a document kept in the database alone
    // gives its stored picture. A file that cannot be read that way (gone,
    // on another machine, a link), an empty stored picture or a picture that
    // does not decode leaves the document off the site, listed: the rest of
    // the site is still built.
    const QString path = row.str("FILE_PATH");
    bool copied = false;
    if (!path.isEmpty()) {
        copied = copyInsideFolder(path, opt.docFolder, target);
    } else {
        const QByteArray stored = row.blob("IMAGE_FOTO");
        if (!stored.isEmpty()) {
            writeBytes(target, stored);
            copied = true;
        }
    }
    bool ok = copied;
    if (ok && isPreviewPictureExt(ext)) {
        try {
            // The thumbnail is made from the copy in the site, so the copy has to exist by now. A
            // failure to decode is caught here and costs this one document, not the build.
            PictureToJpegThumb(thumb, target, opt.JpegQuality);
        } catch (const Error&) {
            ok = false;
        }
    } else if (ok) {
        // Other kinds of file get a picture drawn for their extension; the icons are looked up by
        // the extension in capitals.
        writeIconThumb(thumb, ext, opt.fileIcons.value(ext.toUpper()));
    }
    documentsDone_.insert(docId, ok);
    if (!ok) {
        // The copy may have succeeded before the thumbnail failed, so both are removed and no
        // unlinked file stays in the site. Removing a file that was never made does nothing.
        QFile::remove(target);
        QFile::remove(thumb);
        leftOut_.emplace(docId, row.str("DOC_NAME"));
        return false;
    }
    ++result.documents;
    return true;
}

// The map is ordered by DOC_ID, which gives the names their fixed order. No lock is taken, so call
// it once the writers' threads have finished.
QStringList SiteBuild::leftOutNames() const
{
    QStringList names;
    for (const auto& [id, name] : leftOut_)
        names << name;
    return names;
}

// Builds links for a page one folder below the site's root. Call it only after CopySiteDocument
// returned true for the row, or the links lead nowhere.
QString SiteBuild::galleryItem(Rows& row, const QString& gallery, bool closingBreak) const
{
    const QString crlf = QStringLiteral("\r\n");
    const int docId = row.num("DOC_ID");
    // Worked out as in CopySiteDocument, so the link and the file's name agree: document 7 with
    // "jpg" is doc_7.jpg, its thumbnail doc_7_sm.jpg.
    const QString ext = copyExtension(row.str("FILE_EXT2"));
    const QString name = html(row.str("DOC_NAME"));
    const QString dateStr = row.str("DATE_STR");
    const QString placeName = row.str("PLACE_NAME");
    const QString dateText = dateStr.isEmpty() ? QStringLiteral("&nbsp;") : QStringLiteral("<span>") + html(dateStr) + QStringLiteral("</span> ");
    const QString placeText =
        placeName.isEmpty() ? QStringLiteral("&nbsp;") : QStringLiteral("<span>") + html(placeName) + QStringLiteral("</span> ");
    QString s;
    s += QStringLiteral("<div class=\"portfolio-item item\"> ") + crlf;
    s += QStringLiteral("  <div class=\"portfolio-border\"> ") + crlf;
    s += QStringLiteral("    <div class=\"portfolio-thumb\"> ") + crlf;
    // arg() is applied to each literal before the name is joined on, so a name containing "%1" is
    // left alone.
    s += QStringLiteral("      <a data-lightbox-gallery=\"%1\" data-fancybox=\" %1\" class=\"lightbox\" title=\"").arg(gallery)
        + name + QStringLiteral("\" href=\"../doc/doc_%1.%2\"> ").arg(docId).arg(ext) + crlf;
    s += QStringLiteral("        <div class=\"thumb-overlay\"><i class=\"fa fa-arrows-alt\"></i></div> ") + crlf;
    s += QStringLiteral("        <img alt=\"\" src=\"../doc/doc_%1_sm.jpg\" /> ").arg(docId) + crlf;
    s += QStringLiteral("      </a> ") + crlf;
    s += QStringLiteral("    </div> ") + crlf;
    s += QStringLiteral("    <div class=\"portfolio-details\"> ") + crlf;
    s += QStringLiteral("      <a href=\"#\"> ") + crlf;
    s += QStringLiteral("        <h4>") + name + QStringLiteral("</h4> ") + crlf;
    s += dateText + crlf;
    s += placeText + crlf;
    s += QStringLiteral("      </a> ") + crlf;
    s += QStringLiteral("    </div> ") + crlf;
    s += QStringLiteral("  </div> ") + crlf;
    s += QStringLiteral("</div> ");
    if (closingBreak)
        s += crlf;
    return s;
}

// The table and column names become part of the SQL text, so they must be fixed names from the
// code; only the owner is bound. A link without its document yields no row, while a document
// without a date or place stays and reads as "" there.
QString SiteBuild::documentsSql(const char* linkTable, const char* ownerColumn, const char* orderColumn)
{
    return QStringLiteral("SELECT D.DOC_ID, D.FILE_PATH, D.DOC_NAME, UPPER(D.FILE_EXT) AS FILE_EXT2, D.IMAGE_FOTO, "
                          "DA.DATE_STR, %1 AS PLACE_NAME FROM %2 AS L INNER JOIN DOC AS D ON L.DOC_ID = D.DOC_ID LEFT "
                          "OUTER JOIN DATES AS DA ON D.DATE_ID = DA.DATE_ID LEFT OUTER JOIN PLACE AS PL ON D.PLACE_ID = "
                          "PL.PLACE_ID WHERE L.%3 = ? ORDER BY L.%4")
        .arg(datasets::placeNameExpr(QStringLiteral("PL")), QLatin1String(linkTable), QLatin1String(ownerColumn),
             QLatin1String(orderColumn));
}

// The statement is reused from owner to owner, so it is reset and bound again each time. An owner
// with no document to show gives an empty string.
QString SiteBuild::documentSection(Rows& docs, int ownerId, const QString& gallery, bool closingBreak)
{
    QString items;
    docs.reset().bind(1, ownerId);
    while (docs.next()) {
        // Tested before the copy, so a hidden document's file does not enter the site from here.
        if (docHidden(docs.num("DOC_ID")))
            continue;
        if (CopySiteDocument(docs))
            items += galleryItem(docs, gallery, closingBreak);
    }
    return items;
}

// Files go to the person folder whatever the page; `prefix` only changes how the page reaches
// them. Person 12 with a main photo and two avatars gets 12_1.jpg to 12_3.jpg, count 3, flag1
// "true" and flag2 "false".
void SiteBuild::photos(Placeholders& p, Rows& avatars, const QByteArray& mainPhoto, int persId, bool female,
                       const QString& prefix, const QString& list, const QString& flag1, const QString& flag2)
{
    auto item = [](const QString& src) {
        return QStringLiteral("<div class=\"item\"><img alt=\"\" width=\"250\" height=\"333\" src=\"%1\"></div>").arg(src);
    };
    QString items;
    int count = 1;
    if (persId <= 0 || mainPhoto.isEmpty()) {
        items = item(prefix + (female ? QStringLiteral("images/miss.png") : QStringLiteral("images/men.png")));
    } else {
        // A photo the persons writer wrote is not written again.
        const QString dir = siteFolder + QStringLiteral("/person/images/");
        const QString first = dir + QStringLiteral("%1_1.jpg").arg(persId);
        // Two threads may both find the file missing; the claim then lets just one of them write
        // it.
        if (!QFileInfo::exists(first) && claimPhoto(first))
            writeBytes(first, mainPhoto);
        items = item(prefix + QStringLiteral("images/%1_1.jpg").arg(persId));
        avatars.reset().bind(1, persId);
        while (avatars.next()) {
            ++count;
            const QString file = dir + QStringLiteral("%1_%2.jpg").arg(persId).arg(count);
            if (!QFileInfo::exists(file) && claimPhoto(file))
                writeBytes(file, avatars.blob("IMAGE_FOTO"));
            items += item(prefix + QStringLiteral("images/%1_%2.jpg").arg(persId).arg(count));
        }
    }
    p.markup(list, items);
    // One picture, the sex picture included, leaves count at 1, so flag1 is "false" and flag2
    // "true".
    p.markup(flag1, count < 2 ? QStringLiteral("false") : QStringLiteral("true"));
    p.markup(flag2, count < 2 ? QStringLiteral("true") : QStringLiteral("false"));
}

// The test and the insert share one lock; apart, two threads could both be told to write.
bool SiteBuild::claimPhoto(const QString& file)
{
    const std::lock_guard<std::mutex> lock(photosMutex_);
    if (photosWritten_.contains(file))
        return false;
    photosWritten_.insert(file);
    return true;
}

// Keys look like "kind_5". The number follows the last underscore, so a kind with underscores of
// its own cannot collide with another. Repeated mentions leave one key.
void SiteBuild::referRecord(const QString& kind, int id)
{
    const std::lock_guard<std::mutex> lock(referencesMutex_);
    referenceKeys_.insert(kind + QLatin1Char('_') + QString::number(id));
}

// A false answer is final only once the event pages are done, since their writers may still add
// keys.
bool SiteBuild::referred(const QString& kind, int id) const
{
    const std::lock_guard<std::mutex> lock(referencesMutex_);
    return referenceKeys_.contains(kind + QLatin1Char('_') + QString::number(id));
}

} // namespace kl::site
