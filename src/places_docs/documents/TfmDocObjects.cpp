// The linked objects of the document editor: persons, families, events and
// comments, each optionally a marked area of the picture.
#include "places_docs/documents/TfmDoc.h"

#include "common/strings/UIStrings.h"
#include "common/ui/TScaleImage.h"
#include "platform/text/Format.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ThemeIcon.h"

#include <QAction>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace kl {

namespace {

// Keeps the grid of linked objects, the list dxDocObj and the marking frame on the picture in
// step. Grid row n shows element n of dxDocObj, so code here edits the list first, then redraws
// the grid and reports the change through changed(). Moving to another row puts that link's area
// into imgSource; moving the frame writes its edges and a new cut-out back to the link. While the
// grid is being filled, filling_ silences its signals, so code that refreshes it must update the
// frame separately. The frame belongs to the objects tab and to picture documents (fDocKind 1).
constexpr int kObjectsTab = 1;
constexpr int kPictureRowHeight = 50;

QIcon icon(const QStringList& names, const QString& mark, const QColor& colour = QColor(0x3a, 0x6e, 0xa5))
{
    return ui::themedIcon(names, ui::badgeIcon(mark, colour));
}

} // namespace

// Builds the button bar and the grid and wires them to the handlers below. The grid starts empty;
// refreshLinks() gives it its rows.
QWidget* TfmDoc::buildObjectsPage()
{
    auto* page = new QWidget(lcDocumentGroup2);
    page->setObjectName(QStringLiteral("lcDocumentGroup7"));
    auto* box = new QVBoxLayout(page);
    auto* bar = new QHBoxLayout;
    bnAddObj = new QToolButton(page);
    bnAddObj->setObjectName(QStringLiteral("bnAddObj"));
    bnAddObj->setIcon(icon({QStringLiteral("list-add")}, QStringLiteral("+"), Qt::darkGreen));
    bnAddObj->setPopupMode(QToolButton::InstantPopup);
    pmObj = new QMenu(bnAddObj);
    pmObj->setObjectName(QStringLiteral("pmObj"));
    auto addType = [this](const char* name, int kind, const QStringList& icons, const QString& mark) {
        QAction* a = pmObj->addAction(icon(icons, mark), QString());
        a->setObjectName(QString::fromLatin1(name));
        a->setData(kind);
        // Captures kind by value because the action fires long after addType has returned. A
        // comment has no record to search for, so it is added directly.
        connect(a, &QAction::triggered, this, [this, kind] {
            if (kind == kDocObjComment)
                addTextComment();
            else
                pickLinks(kind);
        });
        return a;
    };
    bnTypePers = addType("bnTypePers", kDocObjPerson, {QStringLiteral("avatar-default"), QStringLiteral("user-info")},
                         QStringLiteral("P"));
    bnTypeFam = addType("bnTypeFam", kDocObjFamily, {QStringLiteral("system-users")}, QStringLiteral("F"));
    bnTypeEven = addType("bnTypeEven", kDocObjEvent, {QStringLiteral("x-office-calendar")}, QStringLiteral("E"));
    pmObj->addSeparator();
    bnTypeText = addType("bnTypeText", kDocObjComment, {QStringLiteral("accessories-text-editor"), QStringLiteral("text-x-generic")},
                         QStringLiteral("T"));
    bnAddObj->setMenu(pmObj);

    bnDelObj = new QToolButton(page);
    bnDelObj->setObjectName(QStringLiteral("bnDelObj"));
    bnDelObj->setIcon(icon({QStringLiteral("list-remove")}, QStringLiteral("-"), Qt::darkRed));
    // The lambda drops the bool that clicked carries. Connected directly, that false would arrive
    // as ask and the link would go without a question.
    connect(bnDelObj, &QToolButton::clicked, this, [this] { removeCurrentLink(); });

    bnSelObj = new QToolButton(page);
    bnSelObj->setObjectName(QStringLiteral("bnSelObj"));
    bnSelObj->setIcon(icon({QStringLiteral("edit-select-all"), QStringLiteral("zoom-select")}, QStringLiteral("[]")));
    bnSelObj->setCheckable(true);
    // A click on the button itself toggles the mark, while its arrow opens the aspect menu.
    bnSelObj->setPopupMode(QToolButton::MenuButtonPopup);
    pmAspect = new QMenu(bnSelObj);
    pmAspect->setObjectName(QStringLiteral("pmAspect"));
    auto* aspects = new QActionGroup(pmAspect);
    auto addAspect = [&](const char* name, MarkAspect aspect, const QString& mark) {
        QAction* a = pmAspect->addAction(ui::badgeIcon(mark, QColor(0x3a, 0x6e, 0xa5)), QString());
        a->setObjectName(QString::fromLatin1(name));
        a->setCheckable(true);
        aspects->addAction(a);
        // Reacts to triggered, which a user's choice emits and setChecked() does not, so
        // setAspect() can check the action without calling itself again.
        connect(a, &QAction::triggered, this, [this, aspect] { setAspect(aspect); });
        return a;
    };
    bnAB = addAspect("bnAB", MarkAspect::AB, QStringLiteral("AB"));
    bnAA = addAspect("bnAA", MarkAspect::AA, QStringLiteral("AA"));
    bn34 = addAspect("bn34", MarkAspect::R34, QStringLiteral("34"));
    bn43 = addAspect("bn43", MarkAspect::R43, QStringLiteral("43"));
    // Matches the initial value of fAspect.
    bnAB->setChecked(true);
    bnSelObj->setMenu(pmAspect);
    connect(bnSelObj, &QToolButton::clicked, this, [this](bool down) { bnSelObjClick(down); });

    bar->addWidget(bnAddObj);
    bar->addWidget(bnDelObj);
    bar->addWidget(bnSelObj);
    bar->addStretch(1);
    box->addLayout(bar);

    grdDocObjects = new QTableWidget(0, 3, page);
    grdDocObjects->setObjectName(QStringLiteral("grdDocObjects"));
    grdDocObjects->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdDocObjects->setSelectionMode(QAbstractItemView::SingleSelection);
    grdDocObjects->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    grdDocObjects->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    grdDocObjects->setColumnWidth(0, 70);
    grdDocObjects->setIconSize(QSize(64, kPictureRowHeight - 4));
    grdDocObjects->verticalHeader()->hide();
    box->addWidget(grdDocObjects, 1);
    // Refilling the grid also moves the current cell; without the filling_ test the frame would
    // follow half-built rows.
    connect(grdDocObjects, &QTableWidget::currentCellChanged, this, [this] {
        if (!filling_)
            dsDocObjDataChange();
    });
    // Column 1 holds the text, the one column a user can edit. Replacing the items of a row raises
    // this signal too, hence the filling_ test.
    connect(grdDocObjects, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!filling_ && item->column() == 1)
            setCommentText(item->row(), item->text());
    });

    return page;
}

// Returns -1 when no row is current or when the row lies beyond dxDocObj. The second case arises
// in refreshLinks() after a removal, when the grid still has one row more than the list.
int TfmDoc::currentLink() const
{
    const int row = grdDocObjects->currentRow();
    return row >= 0 && row < static_cast<int>(dxDocObj.size()) ? row : -1;
}

void TfmDoc::setCurrentLink(int row)
{
    grdDocObjects->setCurrentCell(row, 1);
}

// Puts new items into the row. The table owns them and deletes the ones they replace, so item
// pointers must not be kept across this call. The row must exist in both the grid and dxDocObj.
void TfmDoc::refreshLinkRow(int row)
{
    const DocObjRow& r = dxDocObj[row];
    // Restores the former value at the end instead of setting false, because refreshLinks() calls
    // this with filling_ already true and still has rows to fill.
    const bool was = filling_;
    filling_ = true;
    auto* image = new QTableWidgetItem;
    image->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (!r.IMAGE.isNull())
        image->setIcon(QIcon(QPixmap::fromImage(r.IMAGE)));
    grdDocObjects->setItem(row, 0, image);
    auto* name = new QTableWidgetItem(r.OBJ_NAME);
    // Only a comment's text is edited in the grid.
    name->setFlags(r.TYPE_ID == kDocObjComment ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                                               : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    grdDocObjects->setItem(row, 1, name);
    static const LocRes kinds[4] = {LocRes::sPerson, LocRes::sFamily, LocRes::sPersEvent, LocRes::sComment};
    // TYPE_ID counts from 1 and the array from 0: type 2 reads kinds[1], the family caption. The
    // clamp keeps an unexpected type inside the array.
    auto* kind = new QTableWidgetItem(GetUIString(kinds[std::clamp(r.TYPE_ID, 1, 4) - 1]));
    kind->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    grdDocObjects->setItem(row, 2, kind);
    if (fDocKind == 1)
        grdDocObjects->setRowHeight(row, kPictureRowHeight);
    filling_ = was;
}

// Rebuilds the grid from dxDocObj and keeps the current row where possible. The frame is not
// updated, since filling_ blocks the row signal.
void TfmDoc::refreshLinks()
{
    const int current = currentLink();
    const bool was = filling_;
    filling_ = true;
    grdDocObjects->setRowCount(static_cast<int>(dxDocObj.size()));
    for (int row = 0; row < static_cast<int>(dxDocObj.size()); ++row)
        refreshLinkRow(row);
    // After removing row 1 of 3, row 1 stays current and is the link that followed. After removing
    // row 2 of 3, currentLink() gives -1 and the clamp selects row 0.
    if (!dxDocObj.empty())
        setCurrentLink(std::clamp(current, 0, static_cast<int>(dxDocObj.size()) - 1));
    filling_ = was;
}

void TfmDoc::pickLinks(int kind)
{
    TPersParam param;
    if (kind == kDocObjPerson) {
        param.Role = QStringLiteral("ALL");
    }
    SearchResult picked;
    // Events have their own search kind; the other kinds are passed on unchanged.
    const int searchKind = kind == kDocObjEvent ? SearchKindId::Event : kind;
    if (ShowSearch(searchKind, -1, param, picked, true))
        addLinks(kind, picked);
}

void TfmDoc::addLinks(int kind, const SearchResult& picked)
{
    bool added = false;
    for (auto it = picked.cbegin(); it != picked.cend(); ++it) {
        // The test takes kind and id together, so a person and a family with the same id can both
        // be linked. OBJ_DOC_ID stays unset on new rows, which tells removeCurrentLink() that they
        // are not stored yet.
        if (hasDocumentLink(dxDocObj, kind, it.key()))
            continue;
        DocObjRow row;
        row.TYPE_ID = kind;
        row.OBJ_ID = it.key();
        row.OBJ_NAME = it.value();
        dxDocObj.push_back(row);
        added = true;
    }
    refreshLinks();
    if (added) {
        setCurrentLink(static_cast<int>(dxDocObj.size()) - 1);
        changed();
    }
}

// Comments are not checked for duplicates, so a document can hold several. OBJ_ID is -1 because no
// record stands behind the text.
void TfmDoc::addTextComment()
{
    DocObjRow row;
    row.TYPE_ID = kDocObjComment;
    row.OBJ_ID = -1;
    row.OBJ_NAME = GetUIString(LocRes::sTextComment);
    dxDocObj.push_back(row);
    refreshLinks();
    setCurrentLink(static_cast<int>(dxDocObj.size()) - 1);
    changed();
}

// Ignores rows out of range, links to records and unchanged text. The row is not refreshed: during
// itemChanged that would delete the very item being reported.
void TfmDoc::setCommentText(int row, const QString& text)
{
    if (row < 0 || row >= static_cast<int>(dxDocObj.size()) || dxDocObj[row].TYPE_ID != kDocObjComment ||
        dxDocObj[row].OBJ_NAME == text)
        return;
    dxDocObj[row].OBJ_NAME = text;
    changed();
}

void TfmDoc::removeCurrentLink(bool ask)
{
    const int row = currentLink();
    if (row < 0)
        return;
    const DocObjRow& r = dxDocObj[row];
    if (ask) {
        static const LocRes questions[4] = {LocRes::sWarnDelLinkPers, LocRes::sWarnDelLinkFam2, LocRes::sWarnDelLinkEven,
                                            LocRes::sWarnDelLinkComment};
        const QString name = r.TYPE_ID == kDocObjComment ? QString() : QStringLiteral("(") + r.OBJ_NAME + QStringLiteral(")");
        const QString text = text::Format(GetUIString(questions[std::clamp(r.TYPE_ID, 1, 4) - 1]), {name});
        if (ui::messageBox(text, GetUIString(LocRes::sConfirmation), ui::Button::Yes | ui::Button::No, ui::Icon::Question,
                           ui::Button::No, this) != ui::Button::Yes)
            return;
    }
    // A link added since opening was never stored: nothing to delete.
    if (!r.OBJ_DOC_ID.isNull())
        dxDocObjDelete.push_back({r.OBJ_DOC_ID.toInt(), r.TYPE_ID});
    dxDocObj.erase(dxDocObj.begin() + row);
    refreshLinks();
    // refreshLinks() ran silently, so the frame and the mark button still show the removed link
    // until this call.
    dsDocObjDataChange();
    changed();
}

void TfmDoc::bnSelObjClick(bool down)
{
    const int row = currentLink();
    if (row < 0 || fDocKind != 1) {
        // The click has already toggled the button, so a refused mark has to be undone by hand.
        const QSignalBlocker block(bnSelObj);
        bnSelObj->setChecked(false);
        return;
    }
    DocObjRow& r = dxDocObj[row];
    // Unmarking drops the cut-out but keeps the edges, so marking the link again brings back its
    // former frame.
    r.SELECT = down;
    if (down) {
        if (r.noEdges()) {
            // At the visible top left of the picture, in picture pixels.
            const double scale = imgSource->scale();
            // Scroll positions are in screen pixels: a scroll of 300 at scale 0.5 is picture
            // column 600.
            const QPoint scroll(static_cast<int>(std::nearbyint(sbSource->horizontalScrollBar()->value() / scale)),
                                static_cast<int>(std::nearbyint(sbSource->verticalScrollBar()->value() / scale)));
            const QRect frame = defaultMarkFrame(fAspect, picture().size(), scroll);
            r.SEL_LEFT = frame.left();
            r.SEL_TOP = frame.top();
            // Right and bottom lie one past the last pixel, unlike QRect::right(). A frame at left
            // 10 with width 100 stores 110, and the width is later recovered as 110 - 10.
            r.SEL_RIGHT = frame.left() + frame.width();
            r.SEL_BOTTOM = frame.top() + frame.height();
        }
        r.IMAGE = markCutOut(picture(), QRect(r.SEL_LEFT, r.SEL_TOP, r.SEL_RIGHT - r.SEL_LEFT, r.SEL_BOTTOM - r.SEL_TOP));
    } else {
        r.IMAGE = QImage();
    }
    refreshLinkRow(row);
    dsDocObjDataChange();
    changed();
}

// Affects the next default frame and the ratio held by imgSource; edges already stored in links
// stay as they are.
void TfmDoc::setAspect(MarkAspect aspect)
{
    if (aspect == MarkAspect::None)
        return;
    fAspect = aspect;
    imgSource->Aspect = markAspectRatio(aspect);
    // Indexed by the value of MarkAspect, so the order must match the enum. None has no action and
    // is turned away above.
    const QAction* checked[4] = {bnAB, bnAA, bn34, bn43};
    const_cast<QAction*>(checked[static_cast<int>(aspect)])->setChecked(true);
}

void TfmDoc::dsDocObjDataChange()
{
    if (fDocKind != 1)
        return;
    const int row = currentLink();
    {
        // The button follows the link even while another tab is open, so this comes before the tab
        // test.
        const QSignalBlocker block(bnSelObj);
        bnSelObj->setChecked(row >= 0 && dxDocObj[row].SELECT);
    }
    if (lcDocumentGroup2->currentIndex() != kObjectsTab)
        return;
    // Clears the previous link's edges first; an unmarked link then leaves an empty frame, which
    // imgSourceSelectChange() ignores.
    imgSource->setSelectedRight(0);
    imgSource->setSelectedLeft(0);
    imgSource->setSelectedBottom(0);
    imgSource->setSelectedTop(0);
    if (row < 0 || !dxDocObj[row].SELECT) {
        imgSource->setNoSelect(true);
        imgSource->update();
        return;
    }
    const DocObjRow& r = dxDocObj[row];
    imgSource->setSelectedRight(r.SEL_RIGHT);
    imgSource->setSelectedLeft(r.SEL_LEFT);
    imgSource->setSelectedBottom(r.SEL_BOTTOM);
    imgSource->setSelectedTop(r.SEL_TOP);
    imgSource->setNoSelect(false);
    imgSource->update();
}

void TfmDoc::imgSourceSelectChange()
{
    imgSource->update();
    if (lcDocumentGroup2->currentIndex() != kObjectsTab)
        return;
    const int left = imgSource->SelectedLeft(), right = imgSource->SelectedRight();
    const int top = imgSource->SelectedTop(), bottom = imgSource->SelectedBottom();
    // An empty or reversed frame, such as left 50 and right 50, must not overwrite the stored
    // area.
    if (!(left < right && top < bottom))
        return;
    const int row = currentLink();
    if (row < 0 || !dxDocObj[row].SELECT)
        return;
    DocObjRow& r = dxDocObj[row];
    r.SEL_LEFT = left;
    r.SEL_RIGHT = right;
    r.SEL_TOP = top;
    r.SEL_BOTTOM = bottom;
    r.IMAGE = markCutOut(picture(), QRect(left, top, right - left, bottom - top));
    refreshLinkRow(row);
    // A moved frame is a change like any other: OK writes it, closing asks.
    changed();
}

void TfmDoc::tabChange()
{
    if (fDocKind != 1)
        return;
    if (lcDocumentGroup2->currentIndex() == kObjectsTab) {
        dsDocObjDataChange();
        return;
    }
    // Away from the objects tab the edges span the whole picture, 0 to 800 by 0 to 600 for an 800
    // x 600 one. The links keep their own edges, and returning to the tab loads them again.
    imgSource->setNoSelect(true);
    imgSource->setSelectedRight(picture().width());
    imgSource->setSelectedBottom(picture().height());
    imgSource->setSelectedLeft(0);
    imgSource->setSelectedTop(0);
    imgSource->update();
}

} // namespace kl
