/*
 * Builds the image viewer's picture list, either from document ids or from the rows of an open
 * dataset, and reads what belongs to a single picture. The id route fills in just id and
 * extension, and readPreviewDetails completes an entry later; the dataset route fills in the texts
 * at once. The detailsRead flag in each entry joins the two routes, telling readPreviewDetails
 * whether there is still something to read. Small helpers fetch a thumbnail or an event type and
 * form file names for written copies.
 */
#include "database/documents/PreviewImages.h"

#include "database/datasets/DatasetTexts.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/Statement.h"

#include <QHash>

namespace kl {

bool isPreviewPictureExt(const QString& ext)
{
    // Extensions are held without a dot: " jpg " matches after trimming and upper-casing, ".jpg"
    // does not.
    static const QStringList kExts = {QStringLiteral("PNG"), QStringLiteral("BMP"),  QStringLiteral("JPG"),
                                      QStringLiteral("JPEG"), QStringLiteral("GIF"), QStringLiteral("TIF"),
                                      QStringLiteral("TIFF"), QStringLiteral("ICO"), QStringLiteral("EMF"),
                                      QStringLiteral("WMF")};
    return kExts.contains(ext.trimmed().toUpper());
}

QList<TImageData> readPreviewImages(db::Connection& project, const QList<int>& docIds)
{
    // One statement for the whole list (a read transaction and its locks
    // once, not once per document), the ids bound as one JSON array. Only
    // what picks the pictures is read here: a list of thousands of documents
    // opens at once, and each picture's texts are read as it is shown.
    QByteArray ids = "[";
    // Ids 3 and 7 give "[3,7]". The size test is true once something follows the bracket, so no
    // comma leads; an empty list gives "[]", which matches no row.
    for (const int id : docIds) {
        if (ids.size() > 1)
            ids += ',';
        ids += QByteArray::number(id);
    }
    ids += ']';
    // The id-and-extension index answers without touching the rows (each
    // row's page is mostly its thumbnail); a project not yet given the index
    // reads the rows, and so does one whose index of that name is another
    // (other columns or a partial one could not answer).
    const bool covered =
        project
            .scalar(QStringLiteral("SELECT COUNT(*) FROM pragma_index_list('DOC') WHERE name = 'IX_DOC_ID_FILE_EXT' "
                                   "AND partial = 0 AND (SELECT group_concat(name, ',') FROM "
                                   "pragma_index_info('IX_DOC_ID_FILE_EXT')) = 'DOC_ID,FILE_EXT'"))
            .toInt()
        > 0;
    // INDEXED BY makes SQLite refuse the statement when the named index is missing or unusable, so
    // it is added only after the check above. The trailing blank in the inserted text keeps it
    // apart from WHERE.
    db::Statement st(project, QStringLiteral("SELECT DOC_ID, FILE_EXT FROM DOC %1"
                                             "WHERE DOC_ID IN (SELECT value FROM json_each(?))")
                                  .arg(covered ? QStringLiteral("INDEXED BY IX_DOC_ID_FILE_EXT ") : QString()));
    st.bind(1, QString::fromLatin1(ids));
    // The query promises no row order, so the hits are collected by id here and put into the
    // caller's order below.
    QHash<int, QString> extById;
    while (st.step()) {
        const QString ext = st.text(1);
        if (isPreviewPictureExt(ext))
            extById.insert(static_cast<int>(st.int64(0)), ext);
    }
    QList<TImageData> list;
    list.reserve(extById.size());
    // Walking the caller's list also keeps repeats: an id given twice yields two entries, though
    // the query returns its row once.
    for (const int id : docIds) {
        const auto it = extById.constFind(id);
        if (it == extById.constEnd())
            continue;
        TImageData d;
        d.docId = id;
        d.fileExt = *it;
        list.append(std::move(d));
    }
    return list;
}

void readPreviewDetails(db::Connection& project, TImageData& image)
{
    if (image.detailsRead)
        return;
    // Set before the query, so a document without a row is not looked up again; its fields then
    // keep their defaults.
    image.detailsRead = true;
    // Both joins are outer, so a document without a date or place still returns its row.
    db::Statement st(project,
                     QStringLiteral("SELECT D.FILE_PATH, D.FILE_PATH_BACK, D.DOC_NAME, DA.DATE_STR, %1, D.ROTATE, D.NOTES "
                                    "FROM (DOC AS D LEFT OUTER JOIN DATES AS DA ON D.DATE_ID = DA.DATE_ID) "
                                    "LEFT OUTER JOIN PLACE AS PL ON D.PLACE_ID = PL.PLACE_ID WHERE D.DOC_ID = ?")
                         .arg(datasets::placeNameExpr(QStringLiteral("PL"))));
    st.bind(1, image.docId);
    if (!st.step())
        return;
    image.filePath = st.text(0);
    image.filePathBack = st.text(1);
    image.title = st.text(2);
    image.dateText = st.text(3);
    image.placeName = st.text(4);
    image.rotate = static_cast<int>(st.int64(5));
    image.notes = st.text(6);
}

QList<TImageData> readPreviewImages(const db::Dataset& documents)
{
    QList<TImageData> list;
    if (!documents.isActive())
        return list;
    // A negative index marks a column the dataset lacks.
    const auto column = [&](const char* name) { return documents.fieldIndex(QString::fromLatin1(name)); };
    const int cId = column("DOC_ID"), cPath = column("FILE_PATH"), cExt = column("FILE_EXT"),
              cBack = column("FILE_PATH_BACK"), cName = column("DOC_NAME"), cDate = column("DATE_STR"),
              cPlace = column("PLACE_NAME"), cNotes = column("NOTES"), cRotate = column("ROTATE");
    // Without an id or an extension no row can be identified or filtered; the other columns may be
    // missing and then give empty text or a turn of 0.
    if (cId < 0 || cExt < 0)
        return list;
    const auto text = [&](int stored, int c) { return c < 0 ? QString() : documents.valueAt(stored, c).toString(); };
    for (int row = 0; row < documents.recordCount(); ++row) {
        // The loop counts visible rows, while valueAt is asked by stored row, so each position is
        // translated first.
        const int stored = documents.storedRow(row);
        if (!isPreviewPictureExt(text(stored, cExt)))
            continue;
        TImageData d;
        d.docId = documents.valueAt(stored, cId).toInt();
        d.filePath = text(stored, cPath);
        d.fileExt = text(stored, cExt);
        d.filePathBack = text(stored, cBack);
        d.title = text(stored, cName);
        d.dateText = text(stored, cDate);
        d.placeName = text(stored, cPlace);
        d.notes = text(stored, cNotes);
        d.rotate = cRotate < 0 ? 0 : documents.valueAt(stored, cRotate).toInt();
        // Makes readPreviewDetails return at once for this entry, leaving the values taken from
        // the dataset in place.
        d.detailsRead = true;
        list.append(std::move(d));
    }
    return list;
}

QByteArray readDocThumbnail(db::Connection& project, int docId)
{
    return project.scalar(QStringLiteral("SELECT IMAGE_FOTO FROM DOC WHERE DOC_ID = ?"), {{{}, docId}}).toByteArray();
}

int eventTypeOfEvent(db::Connection& project, int persEvenId)
{
    return project.scalar(QStringLiteral("SELECT EVEN_TYPE_ID FROM PERS_EVEN WHERE PERS_EVEN_ID = ?"),
                          {{{}, persEvenId}})
        .toInt();
}

QString previewTempFileName(int docId, const QDateTime& when)
{
    // In the format MM is the month and mm the minute, so their case matters. Document 42 gets a
    // name ending in "_42.jpg".
    return QStringLiteral("DOC") + when.toString(QStringLiteral("yyMMdd-HHmmss")) + QLatin1Char('_')
        + QString::number(docId) + QStringLiteral(".jpg");
}

QString copyExtension(const QString& fileExt)
{
    // One leading dot is accepted: ".JPG" becomes "jpg", while "..jpg" keeps a dot and ends as
    // "bin".
    QString e = fileExt.trimmed().toLower();
    if (e.startsWith(QLatin1Char('.')))
        e.remove(0, 1);
    // Measured after the dot is gone, so a dot followed by ten letters still passes.
    if (e.isEmpty() || e.size() > 10)
        return QStringLiteral("bin");
    // Plain ASCII ranges are compared, so an accented letter, a separator or an inner dot as in
    // "tar.gz" gives "bin" for the whole extension rather than being dropped from it.
    for (const QChar c : e)
        if (!((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))))
            return QStringLiteral("bin");
    return e;
}

} // namespace kl
