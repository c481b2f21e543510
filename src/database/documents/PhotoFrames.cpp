/*
 * Gathers the frames of one document by running a table of four fixed queries, one for each kind
 * of link, through a single reading loop. Each table entry gives the loop the kind number and the
 * count of caption columns, and the loop walks the selected columns with a running index. The
 * SELECT lists, the counts and the loop therefore have to change together.
 */
#include "database/documents/PhotoFrames.h"

#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

namespace kl {

namespace {

struct LinkQuery {
    int kind;
    const char* sql; // columns: link key, object id, caption parts..., SEL_DOC, S_LEFT, S_RIGHT, S_TOP, S_BOTTOM
    // Count of text columns between the object id and SEL_DOC. With 1 instead of 2 for families,
    // the second name would be read as the mark and the rectangle would shift by one column.
    int captionParts;
};

// A family's persons are outer joined, so a family with one partner missing still gives its frame.
// Text comments have no linked object and select -1 in its place, which keeps the column layout
// the same.
const LinkQuery kQueries[] = {
    {1,
     "SELECT PD.PERS_DOC_ID, P.PERS_ID, P.DISPLAY_NAME, PD.SEL_DOC, PD.S_LEFT, PD.S_RIGHT, PD.S_TOP, PD.S_BOTTOM "
     "FROM PERS_DOC AS PD INNER JOIN PERS AS P ON PD.PERS_ID = P.PERS_ID WHERE PD.DOC_ID = ? "
     "ORDER BY PD.PERS_DOC_ID",
     1},
    {2,
     "SELECT FD.FAM_DOC_ID, F.FAM_ID, P1.DISPLAY_NAME AS P1_NAME, P2.DISPLAY_NAME AS P2_NAME, FD.SEL_DOC, "
     "FD.S_LEFT, FD.S_RIGHT, FD.S_TOP, FD.S_BOTTOM "
     "FROM ((FAM_DOC AS FD INNER JOIN FAM AS F ON FD.FAM_ID = F.FAM_ID) "
     "LEFT OUTER JOIN PERS AS P1 ON F.PERS1_ID = P1.PERS_ID) "
     "LEFT OUTER JOIN PERS AS P2 ON F.PERS2_ID = P2.PERS_ID WHERE FD.DOC_ID = ? ORDER BY FD.FAM_DOC_ID",
     2},
    {3,
     "SELECT PED.PERS_EVEN_DOC_ID, PE.PERS_EVEN_ID, ET.EVEN_TYPE_NAME, P.DISPLAY_NAME, PED.SEL_DOC, "
     "PED.S_LEFT, PED.S_RIGHT, PED.S_TOP, PED.S_BOTTOM "
     "FROM ((PERS_EVEN_DOC AS PED INNER JOIN PERS_EVEN AS PE ON PED.PERS_EVEN_ID = PE.PERS_EVEN_ID) "
     "INNER JOIN EVEN_TYPE AS ET ON PE.EVEN_TYPE_ID = ET.EVEN_TYPE_ID) "
     "INNER JOIN PERS AS P ON PE.PERS_ID = P.PERS_ID WHERE PED.DOC_ID = ? ORDER BY PED.PERS_EVEN_DOC_ID",
     2},
    {4,
     "SELECT DOC_TXT_ID, -1, TXT, SEL_DOC, S_LEFT, S_RIGHT, S_TOP, S_BOTTOM FROM DOC_TXT WHERE DOC_ID = ? "
     "ORDER BY DOC_TXT_ID",
     1},
};

} // namespace

QList<TFotoRect> loadPhotoFrames(db::Connection& project, qint64 docId, bool markedOnly)
{
    QList<TFotoRect> frames;
    for (const LinkQuery& q : kQueries) {
        db::Statement st(project, QString::fromLatin1(q.sql));
        st.bind(1, docId);
        while (st.step()) {
            int c = 0;
            const qint64 linkId = st.int64(c++);
            const qint64 objectId = st.int64(c++);
            QStringList parts;
            for (int i = 0; i < q.captionParts; ++i)
                parts << st.text(c++);
            const bool marked = st.int64(c++) != 0;
            // Leaving before the rectangle is read does no harm, as the column index starts again
            // at 0 for each row.
            if (markedOnly && !marked)
                continue;
            TFotoRect frame;
            frame.kind = q.kind;
            frame.objectId = static_cast<int>(objectId);
            frame.caption = parts.join(QLatin1Char(' '));
            // The stored order is left, right, top, bottom; the reads must follow it.
            frame.left = static_cast<int>(st.int64(c++));
            frame.right = static_cast<int>(st.int64(c++));
            frame.top = static_cast<int>(st.int64(c++));
            frame.bottom = static_cast<int>(st.int64(c++));
            // Comments all carry object id -1, so their link id tells them apart: comment 12 gets
            // the key "12", not "-1".
            frame.key = QString::number(q.kind == 4 ? linkId : objectId);
            frames.append(frame);
        }
    }
    return frames;
}

} // namespace kl
