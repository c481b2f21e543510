#include "database/documents/PreviewImages.h"

#include "database/datasets/DatasetTexts.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/Statement.h"

#include <QHash>

namespace kl {

bool isPreviewPictureExt(const QString& ext)
{
    static const QStringList kExts = {QStringLiteral("PNG"), QStringLiteral("BMP"),  QStringLiteral("JPG"),
                                      QStringLiteral("JPEG"), QStringLiteral("GIF"), QStringLiteral("TIF"),
                                      QStringLiteral("TIFF"), QStringLiteral("ICO"), QStringLiteral("EMF"),
                                      QStringLiteral("WMF")};
    return kExts.contains(ext.trimmed().toUpper());
}

QList<TImageData> readPreviewImages(db::Connection& project, const QList<int>& docIds)
{
    // One statement for the whole list (a read transaction and its locks
    // once, not once per document), the ids bound as one JSON array.
    QByteArray ids = "[";
    for (const int id : docIds) {
        if (ids.size() > 1)
            ids += ',';
        ids += QByteArray::number(id);
    }
    ids += ']';
    db::Statement st(project,
                     QStringLiteral("SELECT D.DOC_ID, D.FILE_PATH, D.FILE_EXT, D.FILE_PATH_BACK, D.DOC_NAME, "
                                    "DA.DATE_STR, %1, D.NOTES, D.ROTATE FROM (DOC AS D "
                                    "LEFT OUTER JOIN DATES AS DA ON D.DATE_ID = DA.DATE_ID) "
                                    "LEFT OUTER JOIN PLACE AS PL ON D.PLACE_ID = PL.PLACE_ID "
                                    "WHERE D.DOC_ID IN (SELECT value FROM json_each(?))")
                         .arg(datasets::placeNameExpr(QStringLiteral("PL"))));
    st.bind(1, QString::fromLatin1(ids));
    QHash<int, TImageData> byId;
    while (st.step()) {
        if (!isPreviewPictureExt(st.text(2)))
            continue;
        TImageData d;
        d.docId = static_cast<int>(st.int64(0));
        d.filePath = st.text(1);
        d.fileExt = st.text(2);
        d.filePathBack = st.text(3);
        d.title = st.text(4);
        d.dateText = st.text(5);
        d.placeName = st.text(6);
        d.notes = st.text(7);
        d.rotate = static_cast<int>(st.int64(8));
        byId.insert(d.docId, d);
    }
    QList<TImageData> list;
    list.reserve(byId.size());
    for (const int id : docIds) {
        const auto it = byId.constFind(id);
        if (it != byId.constEnd())
            list.append(*it);
    }
    return list;
}

QList<TImageData> readPreviewImages(const db::Dataset& documents)
{
    QList<TImageData> list;
    if (!documents.isActive())
        return list;
    const auto column = [&](const char* name) { return documents.fieldIndex(QString::fromLatin1(name)); };
    const int cId = column("DOC_ID"), cPath = column("FILE_PATH"), cExt = column("FILE_EXT"),
              cBack = column("FILE_PATH_BACK"), cName = column("DOC_NAME"), cDate = column("DATE_STR"),
              cPlace = column("PLACE_NAME"), cNotes = column("NOTES"), cRotate = column("ROTATE");
    if (cId < 0 || cExt < 0)
        return list;
    const auto text = [&](int stored, int c) { return c < 0 ? QString() : documents.valueAt(stored, c).toString(); };
    for (int row = 0; row < documents.recordCount(); ++row) {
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
        list.append(d);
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
    return QStringLiteral("DOC") + when.toString(QStringLiteral("yyMMdd-HHmmss")) + QLatin1Char('_')
        + QString::number(docId) + QStringLiteral(".jpg");
}

} // namespace kl
