/*
 * Keeps the documents page in step with the focused album and the current document. An album
 * change rewrites lines of qryDoc's SQL, reopens it and nulls the DOC_ID parameter of qryDocSour.
 * That parameter doubles as the memory of which document is shown, so the null makes the next
 * document change rebuild everything. A document change builds a DocPreview from the current row,
 * reopens the citations, refills dxDocObj with the linked objects and hands the preview to the
 * main view, if there is one.
 */
#include "database/panels/DocPanel.h"

#include "common/MainState.h"
#include "common/strings/UIStrings.h"
#include "common/utils/ShellIconUtils.h"
#include "database/MainView.h"
#include "database/TdmMain.h"
#include "database/documents/PhotoFrames.h"
#include "platform/core/FolderFile.h"
#include "platform/db/Connection.h"
#include "platform/db/MemTable.h"
#include "platform/db/Query.h"
#include "platform/db/Statement.h"
#include "platform/image/ImageFile.h"
#include "platform/image/Metafile.h"
#include "platform/image/DataImage.h"
#include "platform/ui/WaitCursor.h"

#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QSet>

#include <functional>

namespace kl {

namespace {

// The statements yield the same nine columns in the same order: KEY_ID, OBJ_ID, N1, N2, SEL_DOC,
// then left, right, top and bottom. dsDocDataChange reads them by position in a single loop, so a
// different order in one statement would put wrong values into dxDocObj.
struct LinkQuery {
    int kind;
    const char* sql;
};

// The four kinds of linked objects in the order they are listed.
const LinkQuery kLinks[] = {
    {1, "SELECT PD.PERS_DOC_ID AS KEY_ID, P.PERS_ID AS OBJ_ID, P.DISPLAY_NAME AS N1, NULL AS N2, PD.SEL_DOC, "
        "PD.S_LEFT, PD.S_RIGHT, PD.S_TOP, PD.S_BOTTOM FROM PERS_DOC AS PD INNER JOIN PERS AS P ON PD.PERS_ID = "
        "P.PERS_ID WHERE PD.DOC_ID = ? ORDER BY PD.PERS_DOC_ID"},
    {2, "SELECT FD.FAM_DOC_ID AS KEY_ID, F.FAM_ID AS OBJ_ID, P1.DISPLAY_NAME AS N1, P2.DISPLAY_NAME AS N2, "
        "FD.SEL_DOC, FD.S_LEFT, FD.S_RIGHT, FD.S_TOP, FD.S_BOTTOM FROM ((FAM_DOC AS FD INNER JOIN FAM AS F ON "
        "FD.FAM_ID = F.FAM_ID) LEFT OUTER JOIN PERS AS P1 ON F.PERS1_ID = P1.PERS_ID) LEFT OUTER JOIN PERS AS P2 ON "
        "F.PERS2_ID = P2.PERS_ID WHERE FD.DOC_ID = ? ORDER BY FD.FAM_DOC_ID"},
    {3, "SELECT PED.PERS_EVEN_DOC_ID AS KEY_ID, PE.PERS_EVEN_ID AS OBJ_ID, ET.EVEN_TYPE_NAME AS N1, P.DISPLAY_NAME "
        "AS N2, PED.SEL_DOC, PED.S_LEFT, PED.S_RIGHT, PED.S_TOP, PED.S_BOTTOM FROM ((PERS_EVEN_DOC AS PED INNER "
        "JOIN PERS_EVEN AS PE ON PED.PERS_EVEN_ID = PE.PERS_EVEN_ID) INNER JOIN EVEN_TYPE AS ET ON PE.EVEN_TYPE_ID = "
        "ET.EVEN_TYPE_ID) INNER JOIN PERS AS P ON PE.PERS_ID = P.PERS_ID WHERE PED.DOC_ID = ? ORDER BY "
        "PED.PERS_EVEN_DOC_ID"},
    {4, "SELECT DOC_TXT_ID AS KEY_ID, -1 AS OBJ_ID, TXT AS N1, NULL AS N2, SEL_DOC, S_LEFT, S_RIGHT, S_TOP, "
        "S_BOTTOM FROM DOC_TXT WHERE DOC_ID = ? ORDER BY DOC_TXT_ID"},
};

// The 48 x 48 icon of a file type on a white ground.
QImage typeIcon(const QString& ext)
{
    // A new QImage holds uninitialised pixels, so the fill has to come before the icon, whose
    // transparent parts would otherwise show garbage.
    QImage image(48, 48, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    GetExtraLargeShellIcon(QStringLiteral("*.") + ext).paint(&p, QRect(0, 0, 48, 48));
    return image;
}

} // namespace

// The list is in upper case, so " jpg " matches after trimming and upper-casing; an extension
// passed with its leading dot does not.
bool isViewerPictureExt(const QString& ext)
{
    static const QStringList kPictures = {QStringLiteral("PNG"), QStringLiteral("BMP"),  QStringLiteral("JPG"),
                                          QStringLiteral("JPEG"), QStringLiteral("GIF"), QStringLiteral("TIF"),
                                          QStringLiteral("TIFF"), QStringLiteral("ICO"), QStringLiteral("EMF"),
                                          QStringLiteral("WMF")};
    return kPictures.contains(ext.trimmed().toUpper());
}

QString docTypeFilterText(bool photos, bool videoAudio, bool documents)
{
    QString list;
    if (photos)
        list += QStringLiteral("2, ");
    if (videoAudio)
        list += QStringLiteral("3, 4, ");
    if (documents)
        list += QStringLiteral("5, 6, 7, 8, 9, ");
    // The result goes inside an SQL IN (...), which needs a value, so no choice at all yields kind
    // 1 instead of an empty text.
    if (list.isEmpty())
        return QStringLiteral("1");
    // Each piece ends in a comma and a space: photos plus videoAudio builds "2, 3, 4, ", which is
    // cut to "2, 3, 4".
    list.chop(2);
    return list;
}

// The text of `kinds` enters the SQL unchanged, so it must be a comma-separated list of numbers.
// "2, 3" gives (FE.DOC_TYPE_ID IN (2, 3)), while "5, 6" gives (FE.DOC_TYPE_ID IN (5, 6, 1) OR
// FE.DOC_TYPE_ID IS NULL). The outer parentheses keep that OR together when the condition follows
// an AND in qryDoc.
QString docTypeCondition(const QString& kinds)
{
    bool documents = false;
    // The items are trimmed because docTypeFilterText puts a space after each comma, so "2, 5"
    // splits into "2" and " 5".
    for (const QString& k : kinds.split(QLatin1Char(',')))
        documents = documents || k.trimmed() == QLatin1String("5");
    // Files of no known kind - an extension registered as "Automatic" and not
    // classified yet, or none at all - are listed with the documents: an added
    // file of a new kind must not vanish from every list but the one with all
    // kind buttons up.
    return documents ? QStringLiteral("(FE.DOC_TYPE_ID IN (%1, 1) OR FE.DOC_TYPE_ID IS NULL)").arg(kinds)
                     : QStringLiteral("(FE.DOC_TYPE_ID IN (%1))").arg(kinds);
}

QImage readPreviewPicture(const QString& path, int rotate, QSize bound, QSize* fullSize)
{
    const QByteArray data = image::readPictureFile(path);
    // A quarter turn swaps width and height, which matters for both the bound and the reported
    // full size; a half turn changes neither.
    const bool turned = rotate == 90 || rotate == 270;
    const QSize stored = image::storedSize(data);
    QImage picture;
    if (stored.isValid() && !stored.isEmpty()) {
        // The bound applies to the picture as shown: turned back for the decode.
        const QSize box = bound.isEmpty() ? stored : (turned ? bound.transposed() : bound);
        // Example: a stored 4000 x 3000 picture with rotate 90 and bound 200 x 100 gets the box
        // 100 x 200, is decoded at 100 x 75 and ends up as 75 x 100 after the turn, inside the
        // bound.
        picture = image::decodeScaled(data, image::fitSize(stored, box));
    }
    // This also catches a picture whose size was readable but whose scaled decode failed.
    if (picture.isNull() && !data.isEmpty()) {
        // Formats without a readable header size are decoded whole.
        picture = image::loadData(data, false).image;
    }
    if (picture.isNull())
        return {};
    // Reached only with a picture in hand, so on failure the caller's fullSize keeps its former
    // value. The stored size is preferred because the decoded picture may already be reduced.
    if (fullSize) {
        const QSize whole = stored.isValid() && !stored.isEmpty() ? stored : picture.size();
        *fullSize = turned ? whole.transposed() : whole;
    }
    // Turning comes last, so only the reduced picture is rotated; a rotate of 0 or less returns it
    // as decoded.
    return rotate >= 1 ? image::rotated(picture, rotate) : picture;
}

bool isMetafileExt(const QString& ext)
{
    return ext.compare(QLatin1String("EMF"), Qt::CaseInsensitive) == 0
        || ext.compare(QLatin1String("WMF"), Qt::CaseInsensitive) == 0;
}

bool isMetafileDoc(const QString& ext, const QString& path)
{
    // The extension settles the usual case without opening the file; other names cost a read of
    // the first 64 bytes.
    if (isMetafileExt(ext))
        return true;
    const auto file = path.isEmpty() ? nullptr : openInsideFolder(path, mainState().fProjectDocPath);
    // A file that could not be opened inside the folder gives a null pointer and counts as no
    // metafile.
    return file && image::metafileKind(file->read(64)) != image::MetafileKind::None;
}

DocPreview ReadDocPreview(TdmMain& dm, QSize bound)
{
    DocPreview p;
    db::Query& q = *dm.qryDoc;
    // Without a current row the default preview goes back with docId -1; dsDocDataChange tests
    // docId > 0 to tell the two cases apart.
    if (!q.active() || q.isEmpty())
        return p;
    p.docId = q.fieldByName(QStringLiteral("DOC_ID")).asInteger();
    p.header = QStringLiteral("%1 - %2").arg(q.fieldByName(QStringLiteral("DOC_TYPE_NAME")).asString(),
                                             q.fieldByName(QStringLiteral("DOC_NAME")).asString());
    const QString ext = q.fieldByName(QStringLiteral("FILE_EXT")).asString();
    p.filePath = q.fieldByName(QStringLiteral("FILE_PATH")).asString();
    p.rotate = q.fieldByName(QStringLiteral("ROTATE")).asInteger();
    // Shown only from inside the project's documents folder, never through a link.
    p.fileExists = !p.filePath.isEmpty() && checkInsideFolder(p.filePath, mainState().fProjectDocPath) == FileRefusal::None;
    p.picture = isViewerPictureExt(ext);

    // The frames of the links with a marked area.
    p.frames = loadPhotoFrames(dm.ADOConnection, p.docId, true);

    // The frames are already loaded here, so a document that is no picture carries them too. Its
    // back side is not looked up, and hasBack stays false.
    if (!p.picture) {
        p.iconOnly = true;
        p.image = typeIcon(ext);
        return p;
    }
    // A metafile whose file is missing or refused skips this branch and falls through to the
    // stored thumbnail.
    if (p.fileExists && isMetafileDoc(ext, p.filePath)) {
        // Drawn by the view on a worker; the type's icon meanwhile, and for good
        // when the decoder refuses the file.
        p.iconOnly = true;
        p.image = typeIcon(ext);
        p.drawLater = true;
        // The bound travels with the preview because the drawing happens after this function has
        // returned.
        p.bound = bound;
    } else if (p.fileExists) {
        // Turned as stored: ROTATE already holds the EXIF turn.
        const QImage loaded = readPreviewPicture(p.filePath, p.rotate, bound, &p.fullSize);
        if (loaded.isNull()) {
            // Not readable as a picture (metafiles, damaged files): the type's icon.
            p.iconOnly = true;
            p.image = typeIcon(ext);
            p.fileExists = true;
            return p;
        }
        p.image = loaded;
    } else {
        // The stored thumbnail is shown unturned, as it was stored.
        p.image = image::decodeDataImage(q.fieldByName(QStringLiteral("IMAGE_FOTO")).asBlob());
        p.fullSize = p.image.size();
    }
    const QString back = q.fieldByName(QStringLiteral("FILE_PATH_BACK")).asString();
    // hasBack follows the stored path alone, so it can be true while `back` is null because the
    // file was refused or unreadable.
    p.hasBack = !back.isEmpty();
    if (p.hasBack && checkInsideFolder(back, mainState().fProjectDocPath) == FileRefusal::None)
        p.back = image::load(back, true).image;
    return p;
}

bool dsDocDataChange(TdmMain& dm)
{
    db::Query& q = *dm.qryDoc;
    db::Query& sour = *dm.qryDocSour;
    // Stays invalid when there is no current row. The test below then cannot match, so an empty
    // list goes through the full rebuild and clears the page.
    const QVariant current = q.active() && !q.isEmpty() ? q.fieldByName(QStringLiteral("DOC_ID")).value() : QVariant();
    if (!sour.paramIsNull(QStringLiteral("DOC_ID")) && current.isValid() && !current.isNull()
        && sour.param(QStringLiteral("DOC_ID")).toInt() == current.toInt())
        return false;
    MainView* view = mainView();
    const DocPreview preview = ReadDocPreview(dm, view ? view->docPreviewBound() : QSize());
    if (view && view->docPageShown())
        view->setDocHeader(preview.docId > 0 ? preview.header : QString());
    if (view) {
        // Counts the whole DOC table, so the caption does not depend on the album or the kind
        // filter.
        const int count = dm.ADOConnection.scalar(QStringLiteral("SELECT COUNT(*) FROM DOC")).toInt();
        view->setNavGroupCaption(MainView::NavGroup::Doc, navGroupCaption(GetUIString(LocRes::sFotoDocs), count));
    }
    ui::WaitScope wait;
    sour.disableControls();
    sour.close();
    // With no document the key is -1, which is not null and equals no positive DOC_ID, so the next
    // real document is still recognised as a change.
    sour.setParam(QStringLiteral("DOC_ID"), preview.docId > 0 ? QVariant(preview.docId) : QVariant(-1));
    sour.open();
    sour.first();
    sour.enableControls();

    db::MemTable& obj = dm.dxDocObj;
    obj.disableControls();
    // dxDocObj must be open and empty before the loop appends; otherwise the links of the previous
    // document would stay listed.
    if (obj.active())
        obj.emptyTable();
    else
        obj.open();
    if (preview.docId > 0) {
        for (const LinkQuery& link : kLinks) {
            auto st = dm.ADOConnection.prepare(QString::fromLatin1(link.sql));
            st->bind(1, preview.docId);
            while (st->step()) {
                // Families show both partners and events show the event type with its person, so
                // these two kinds join N1 and N2. The person and text links select NULL as N2 and
                // use N1 alone.
                const QString name = link.kind == 2 || link.kind == 3
                                         ? QStringLiteral("%1 %2").arg(st->text(2), st->text(3))
                                         : st->text(2);
                // The column numbers are those of the kLinks statements. SEL_DOC is column 4 there
                // but goes last in the record, after the four edges; KEY_ID is not carried over.
                obj.appendRecord({link.kind, static_cast<int>(st->int64(1)), name, static_cast<int>(st->int64(5)),
                                  static_cast<int>(st->int64(6)), static_cast<int>(st->int64(7)),
                                  static_cast<int>(st->int64(8)), st->int64(4) != 0});
            }
        }
    }
    obj.first();
    obj.enableControls();
    if (view)
        view->showDocPreview(preview);
    return true;
}

QString albumIdList(const db::Dataset& albums, int albumId)
{
    const int idCol = albums.fieldIndex(QStringLiteral("ALBUM_ID"));
    const int parentCol = albums.fieldIndex(QStringLiteral("PARENT_ID"));
    // Without both columns no tree can be built, so the list is just the album itself.
    if (idCol < 0 || parentCol < 0)
        return QString::number(albumId);
    QHash<int, std::vector<int>> byParent;
    for (int r = 0; r < albums.storedRowCount(); ++r) {
        const int id = albums.valueAt(r, idCol).toInt();
        const int parent = albums.valueAt(r, parentCol).toInt();
        // An album that names itself as parent is not entered as its own child.
        if (id != parent)
            byParent[parent].push_back(id);
    }
    // Starting with the album itself keeps the list from ever being empty, as the IN (...) in
    // dsAlbumDataChange requires. Example: with the rows (2, parent 1), (3, parent 2) and (4,
    // parent 1), album 1 gives "1,2,3,4".
    QStringList ids{QString::number(albumId)};
    QSet<int> seen{albumId};
    // Depth first, parents before their children; a damaged tree with a
    // cycle is walked once.
    std::function<void(int)> walk = [&](int parent) {
        for (int child : byParent.value(parent)) {
            if (seen.contains(child))
                continue;
            seen.insert(child);
            ids << QString::number(child);
            walk(child);
        }
    };
    walk(albumId);
    return ids.join(QLatin1Char(','));
}

bool dsAlbumDataChange(TdmMain& dm, int albumId)
{
    const QString text = QString::number(albumId);
    // fShownAlbumID is kept as text, hence the comparison of strings.
    if (mainState().fShownAlbumID == text)
        return false;
    mainState().fShownAlbumID = text;
    ui::WaitScope wait;
    MainView* view = mainView();
    const QString ids = albumIdList(*dm.qryAlbum, albumId);
    db::Query& q = *dm.qryDoc;
    q.disableControls();
    q.close();
    q.replaceLine(23, QStringLiteral("((((DOC AS D"));
    q.replaceLine(30, QStringLiteral("(D.ALBUM_ID IN (%1)) AND").arg(ids));
    // Without a main view the filter falls back to kind 2, the one docTypeFilterText uses for
    // photos.
    q.replaceLine(31, docTypeCondition(view ? view->docTypeFilter() : QStringLiteral("2")));
    // The citations follow the first document of the new list.
    dm.qryDocSour->setParam(QStringLiteral("DOC_ID"), QVariant());
    q.open();
    q.first();
    q.enableControls();
    // Called after the query is open and on its first row, so the view refills from the new list.
    if (view)
        view->docListReloaded();
    return true;
}

} // namespace kl
