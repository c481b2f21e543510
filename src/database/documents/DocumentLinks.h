#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVariant>

#include <vector>

namespace kl {

namespace db {
class Connection;
}

// The kinds of record a document links to, with an optional marked area of
// its picture: PERS_DOC, FAM_DOC, PERS_EVEN_DOC and the text comments DOC_TXT.
enum DocObjKind { kDocObjPerson = 1, kDocObjFamily = 2, kDocObjEvent = 3, kDocObjComment = 4 };

// One link of the document being edited (a row of the editor's dxDocObj).
struct DocObjRow {
    QVariant OBJ_DOC_ID; // key of the stored link; null for a link added since loading
    int TYPE_ID = kDocObjPerson;
    int OBJ_ID = -1; // PERS_ID, FAM_ID or PERS_EVEN_ID; -1 for a comment
    QString OBJ_NAME; // shown name; a comment's text
    int SEL_LEFT = 0, SEL_RIGHT = 0, SEL_TOP = 0, SEL_BOTTOM = 0;
    bool SELECT = false; // the link marks an area
    QImage IMAGE; // the cut-out of the marked area; null when not marked

    QRect rect() const { return QRect(QPoint(SEL_LEFT, SEL_TOP), QPoint(SEL_RIGHT - 1, SEL_BOTTOM - 1)); }
    bool noEdges() const { return SEL_LEFT == 0 && SEL_RIGHT == 0 && SEL_TOP == 0 && SEL_BOTTOM == 0; }
};

// A stored link removed in the editor (a row of dxDocObjDelete).
struct DocObjDeleteRow {
    int OBJ_DOC_ID = 0;
    int TYPE_ID = kDocObjPerson;
};

// The links of a document in the order persons, families, events, comments.
// Any non-zero SEL_DOC reads as marked (older files store -1), null edges as 0.
std::vector<DocObjRow> loadDocumentLinks(db::Connection& project, int docId);

// Writes the links inside the caller's transaction: rows without a key are
// inserted (all rows when `docIsNew`), stored rows get their mark, rectangle
// and (comments) text, and the removed ones are deleted. SEL_DOC is 1 or 0.
// The new rows' keys are written back into `rows`.
void saveDocumentLinks(db::Connection& project, int docId, bool docIsNew, std::vector<DocObjRow>& rows,
                       const std::vector<DocObjDeleteRow>& removed);

// Whether `rows` already links the object `objId` of kind `typeId`.
bool hasDocumentLink(const std::vector<DocObjRow>& rows, int typeId, int objId);

// The aspect choices of a marked area's frame.
enum class MarkAspect { None = -1, AB = 0, AA = 1, R34 = 2, R43 = 3 };
// The width-to-height ratio the frame keeps for an aspect (0: free).
double markAspectRatio(MarkAspect aspect);

// The frame given to a link marked for the first time: the aspect's default
// size, narrowed to a narrower picture and then lowered to a lower one keeping
// its proportions (half to even), placed at `topLeft` (picture pixels) and
// moved back inside the picture where it would overhang.
QRect defaultMarkFrame(MarkAspect aspect, QSize picture, QPoint topLeft);

// The marked area cut out of the picture at actual size (null for an empty one).
QImage markCutOut(const QImage& picture, const QRect& area);

} // namespace kl
