/*
 * Moves a document's links between four database tables and one flat list of rows, and works out
 * the frame and cut-out of a marked picture area. The kind in TYPE_ID ties both sides together:
 * loading stamps it on each row, and saving looks up the table and key column by it. Loading runs
 * one query per kind through a shared reader that relies on the column order of the SQL. Saving
 * tells new rows from stored ones by their key and writes fresh keys back, so the same list can
 * later be saved as updates.
 */
#include "database/documents/DocumentLinks.h"

#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

#include <algorithm>
#include <cmath>

namespace kl {

namespace {

// Rounds by the current floating-point mode, which by default takes halves to the even neighbour:
// 2.5 gives 2 and 3.5 gives 4.
int N(double v)
{
    return static_cast<int>(std::nearbyint(v));
}

// The link tables by kind: table, key column, object column (none for comments).
struct LinkTable {
    const char* table;
    const char* key;
    // A null here also tells saveDocumentLinks to write the row's text to TXT instead of an object
    // id.
    const char* object;
};

// The array order must follow the DocObjKind values, since kind 1 reads entry 0. A kind outside 1
// to 4 is pulled to the nearer end: 0 gives PERS_DOC, 9 gives DOC_TXT.
const LinkTable& linkTable(int kind)
{
    static const LinkTable tables[4] = {{"PERS_DOC", "PERS_DOC_ID", "PERS_ID"},
                                        {"FAM_DOC", "FAM_DOC_ID", "FAM_ID"},
                                        {"PERS_EVEN_DOC", "PERS_EVEN_DOC_ID", "PERS_EVEN_ID"},
                                        {"DOC_TXT", "DOC_TXT_ID", nullptr}};
    return tables[std::clamp(kind, 1, 4) - 1];
}

// Trimming removes the separating space when one side is empty, so "" and "Ann" give "Ann".
QString joined(const QString& a, const QString& b)
{
    return QString(a + QLatin1Char(' ') + b).trimmed();
}

// Reads one link query whose last five columns are SEL_DOC and the four edges.
void readLinks(db::Connection& project, const QString& sql, int docId, int kind, std::vector<DocObjRow>& out)
{
    db::Statement st(project, sql);
    st.bind(1, docId);
    while (st.step()) {
        // The queries return 8 columns for persons, 9 for families and events and 7 for comments,
        // so the shared tail is counted back from the end: SEL_DOC sits at index 3, 4 or 2.
        const int n = st.columnCount();
        DocObjRow row;
        row.OBJ_DOC_ID = st.int64(0);
        row.TYPE_ID = kind;
        switch (kind) {
        case kDocObjPerson:
            row.OBJ_ID = static_cast<int>(st.int64(1));
            row.OBJ_NAME = st.text(2);
            break;
        case kDocObjFamily:
        case kDocObjEvent:
            row.OBJ_ID = static_cast<int>(st.int64(1));
            row.OBJ_NAME = joined(st.text(2), st.text(3));
            break;
        default:
            row.OBJ_ID = -1;
            row.OBJ_NAME = st.text(1);
            break;
        }
        row.SELECT = st.int64(n - 5) != 0;
        row.SEL_LEFT = static_cast<int>(st.int64(n - 4));
        row.SEL_RIGHT = static_cast<int>(st.int64(n - 3));
        row.SEL_TOP = static_cast<int>(st.int64(n - 2));
        row.SEL_BOTTOM = static_cast<int>(st.int64(n - 1));
        out.push_back(std::move(row));
    }
}

} // namespace

std::vector<DocObjRow> loadDocumentLinks(db::Connection& project, int docId)
{
    std::vector<DocObjRow> rows;
    // The inner join leaves out a link whose person row no longer exists. Sorting by the link key
    // keeps the list order stable between loads.
    readLinks(project,
              QStringLiteral("SELECT PD.PERS_DOC_ID, P.PERS_ID, P.DISPLAY_NAME, PD.SEL_DOC, PD.S_LEFT, PD.S_RIGHT, PD.S_TOP, "
                             "PD.S_BOTTOM FROM PERS_DOC AS PD INNER JOIN PERS AS P ON PD.PERS_ID = P.PERS_ID "
                             "WHERE PD.DOC_ID = ? ORDER BY PD.PERS_DOC_ID"),
              docId, kDocObjPerson, rows);
    // The partners are outer joined, so a family with one partner or none is still listed.
    readLinks(project,
              QStringLiteral("SELECT FD.FAM_DOC_ID, F.FAM_ID, P1.DISPLAY_NAME AS P1_NAME, P2.DISPLAY_NAME AS P2_NAME, "
                             "FD.SEL_DOC, FD.S_LEFT, FD.S_RIGHT, FD.S_TOP, FD.S_BOTTOM "
                             "FROM ((FAM_DOC AS FD INNER JOIN FAM AS F ON FD.FAM_ID = F.FAM_ID) "
                             "LEFT OUTER JOIN PERS AS P1 ON F.PERS1_ID = P1.PERS_ID) "
                             "LEFT OUTER JOIN PERS AS P2 ON F.PERS2_ID = P2.PERS_ID WHERE FD.DOC_ID = ? ORDER BY FD.FAM_DOC_ID"),
              docId, kDocObjFamily, rows);
    // An event without a main person is still listed, so that its link can be seen and removed.
    readLinks(project,
              QStringLiteral("SELECT PED.PERS_EVEN_DOC_ID, PE.PERS_EVEN_ID, ET.EVEN_TYPE_NAME, P.DISPLAY_NAME, PED.SEL_DOC, "
                             "PED.S_LEFT, PED.S_RIGHT, PED.S_TOP, PED.S_BOTTOM "
                             "FROM ((PERS_EVEN_DOC AS PED INNER JOIN PERS_EVEN AS PE ON PED.PERS_EVEN_ID = PE.PERS_EVEN_ID) "
                             "LEFT OUTER JOIN EVEN_TYPE AS ET ON PE.EVEN_TYPE_ID = ET.EVEN_TYPE_ID) "
                             "LEFT OUTER JOIN PERS AS P ON PE.PERS_ID = P.PERS_ID WHERE PED.DOC_ID = ? "
                             "ORDER BY PED.PERS_EVEN_DOC_ID"),
              docId, kDocObjEvent, rows);
    readLinks(project,
              QStringLiteral("SELECT DOC_TXT_ID, TXT, SEL_DOC, S_LEFT, S_RIGHT, S_TOP, S_BOTTOM FROM DOC_TXT "
                             "WHERE DOC_ID = ? ORDER BY DOC_TXT_ID"),
              docId, kDocObjComment, rows);
    return rows;
}

void saveDocumentLinks(db::Connection& project, int docId, bool docIsNew, std::vector<DocObjRow>& rows,
                       const std::vector<DocObjDeleteRow>& removed)
{
    for (DocObjRow& row : rows) {
        const LinkTable& t = linkTable(row.TYPE_ID);
        const QString table = QString::fromLatin1(t.table);
        // This order must match the SEL_DOC, S_LEFT, S_RIGHT, S_TOP, S_BOTTOM placeholders of both
        // statements below, as the values are bound by position.
        const db::Params edges{{{}, row.SELECT ? 1 : 0},
                               {{}, row.SEL_LEFT},
                               {{}, row.SEL_RIGHT},
                               {{}, row.SEL_TOP},
                               {{}, row.SEL_BOTTOM}};
        // For a new document a key already in the row is ignored: an update by that key would
        // change the link it came from and leave the new document without one.
        if (docIsNew || row.OBJ_DOC_ID.isNull()) {
            db::Params p{{{}, t.object ? QVariant(row.OBJ_ID) : QVariant(row.OBJ_NAME)}, {{}, docId}};
            p.insert(p.end(), edges.begin(), edges.end());
            project.exec(QStringLiteral("INSERT INTO %1 (%2, DOC_ID, SEL_DOC, S_LEFT, S_RIGHT, S_TOP, S_BOTTOM) "
                                        "VALUES (?, ?, ?, ?, ?, ?, ?)")
                             .arg(table, t.object ? QString::fromLatin1(t.object) : QStringLiteral("TXT")),
                         p);
            // The key is fetched right after its own insert, before the next row adds another.
            // With it set, a later save with `docIsNew` false updates this row instead of
            // inserting it twice.
            row.OBJ_DOC_ID = project.lastInsertIdFor(table);
            continue;
        }
        // The object of a stored link never changes: only its mark, rectangle and comment.
        db::Params p;
        // The comment text comes first because its placeholder stands at the head of the SET list;
        // the key goes last, for the WHERE clause.
        if (!t.object)
            p.push_back({{}, row.OBJ_NAME});
        p.insert(p.end(), edges.begin(), edges.end());
        p.push_back({{}, row.OBJ_DOC_ID});
        project.exec(QStringLiteral("UPDATE %1 SET %2SEL_DOC = ?, S_LEFT = ?, S_RIGHT = ?, S_TOP = ?, S_BOTTOM = ? "
                                    "WHERE %3 = ?")
                         .arg(table, t.object ? QString() : QStringLiteral("TXT = ?, "), QString::fromLatin1(t.key)),
                     p);
    }
    // Keys are unique per table only, so TYPE_ID has to be the kind the link was loaded with, or a
    // different link with the same number would go.
    for (const DocObjDeleteRow& d : removed) {
        const LinkTable& t = linkTable(d.TYPE_ID);
        project.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(QString::fromLatin1(t.table), QString::fromLatin1(t.key)),
                     {{{}, d.OBJ_DOC_ID}});
    }
}

// Both values are compared because ids of different kinds may coincide: person 5 is not family 5.
// Loaded comments share the id -1, so the test cannot tell one comment from another.
bool hasDocumentLink(const std::vector<DocObjRow>& rows, int typeId, int objId)
{
    return std::any_of(rows.begin(), rows.end(),
                       [&](const DocObjRow& r) { return r.TYPE_ID == typeId && r.OBJ_ID == objId; });
}

double markAspectRatio(MarkAspect aspect)
{
    switch (aspect) {
    case MarkAspect::AA:
        return 1.0;
    case MarkAspect::R34:
        return 0.75;
    case MarkAspect::R43:
        return 1.33;
    default:
        return 0;
    }
}

QRect defaultMarkFrame(MarkAspect aspect, QSize picture, QPoint topLeft)
{
    // This size holds for AB and None, which have no case of their own below.
    int w = 220, h = 293;
    switch (aspect) {
    case MarkAspect::AA:
        w = h = 200;
        break;
    case MarkAspect::R34:
        w = 200;
        h = 267;
        break;
    case MarkAspect::R43:
        w = 267;
        h = 200;
        break;
    default:
        break;
    }
    // The width is fitted first, then the height, and the second step can only shrink the width
    // further, so the result fits both ways. R43 in a 200 x 100 picture starts as 267 x 200,
    // becomes 200 x 150, then 133 x 100.
    if (picture.width() < w) {
        h = N(static_cast<double>(h) * picture.width() / w);
        w = picture.width();
    }
    if (picture.height() < h) {
        w = N(static_cast<double>(w) * picture.height() / h);
        h = picture.height();
    }
    // The furthest allowed left edge is the picture width less the frame width: 200 - 133 = 67, so
    // a wish of 150 becomes 67 and a negative one becomes 0.
    const int left = std::clamp(topLeft.x(), 0, std::max(0, picture.width() - w));
    const int top = std::clamp(topLeft.y(), 0, std::max(0, picture.height() - h));
    return QRect(left, top, w, h);
}

QImage markCutOut(const QImage& picture, const QRect& area)
{
    // QImage::copy fills pixels outside the picture with blanks, so the area is cut to the picture
    // first: 50 columns from x = 180 in a picture 200 wide yield 20.
    const QRect r = area.intersected(picture.rect());
    if (picture.isNull() || r.isEmpty())
        return {};
    return picture.copy(r);
}

} // namespace kl
