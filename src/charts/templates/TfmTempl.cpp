/*
 * Lists the templates of one chart family in a tree, grouped by category, and lets the user open,
 * copy or delete one. reload fills the tree from the master database and stores each template's
 * id, name and built-in flag on its row, where the button handlers pick them up. Editing and
 * copying are handed to the host's callbacks, deleting to deleteTemplate, and the list is then
 * read again so that it shows what the database holds. A host kind of 4 selects the fan templates
 * throughout.
 */
#include "charts/templates/TfmTempl.h"

#include "charts/templates/TemplateStore.h"
#include "common/MainState.h"
#include "common/strings/UIStrings.h"
#include "common/utils/LangCodes.h"
#include "database/TdmMain.h"
#include "platform/db/Statement.h"
#include "platform/text/Format.h"
#include "platform/image/DataImage.h"
#include "platform/ui/Dialogs.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSet>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kl::charts {

namespace {

enum Column { ColName, ColImage, ColMain };
// The three roles are stored on ColName. Asking another column for them gives an empty value,
// which would read as id 0 and as not built in.
constexpr int kIdRole = Qt::UserRole + 1;
constexpr int kNameRole = Qt::UserRole + 2; // TEMPL_NAME, used in the messages
constexpr int kMainRole = Qt::UserRole + 3;

} // namespace

TfmTempl::TfmTempl(TemplateManagerHost host, QWidget* parent)
    : QDialog(parent)
    , host_(std::move(host))
{
    setObjectName(QStringLiteral("TfmTempl"));
    auto* layout = new QVBoxLayout(this);
    lblTemplateList = new QLabel(this);
    lblTemplateList->setObjectName(QStringLiteral("lblTemplateList"));
    layout->addWidget(lblTemplateList);
    grdTempl = new QTreeWidget(this);
    grdTempl->setObjectName(QStringLiteral("grdTempl"));
    grdTempl->setColumnCount(3);
    grdTempl->setIconSize(QSize(100, 65));
    grdTempl->setRootIsDecorated(true);
    grdTempl->setUniformRowHeights(false);
    grdTempl->setSortingEnabled(false);
    grdTempl->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdTempl->setTextElideMode(Qt::ElideRight);
    grdTempl->header()->setSectionResizeMode(ColName, QHeaderView::Stretch);
    grdTempl->header()->setSectionResizeMode(ColImage, QHeaderView::Fixed);
    grdTempl->header()->setSectionResizeMode(ColMain, QHeaderView::Fixed);
    // The last column keeps its fixed 98 pixels this way, and spare width goes to the name column.
    grdTempl->header()->setStretchLastSection(false);
    grdTempl->header()->resizeSection(ColImage, 124);
    grdTempl->header()->resizeSection(ColMain, 98);
    grdTempl->header()->setSectionsClickable(false);
    layout->addWidget(grdTempl, 1);
    auto* row = new QHBoxLayout;
    bnCreateCopy = new QPushButton(this);
    bnCreateCopy->setObjectName(QStringLiteral("bnCreateCopy"));
    bnCreateCopy->setIcon(QIcon::fromTheme(QStringLiteral("edit-copy")));
    bnEdit = new QPushButton(this);
    bnEdit->setObjectName(QStringLiteral("bnEdit"));
    bnEdit->setIcon(QIcon::fromTheme(QStringLiteral("document-properties")));
    bnDelete = new QPushButton(this);
    bnDelete->setObjectName(QStringLiteral("bnDelete"));
    bnDelete->setIcon(QIcon::fromTheme(QStringLiteral("edit-delete")));
    for (QPushButton* b : {bnCreateCopy, bnEdit, bnDelete}) {
        // Buttons in a QDialog are auto-default, so a focused one would take over the Enter key;
        // this leaves it with bnClose.
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    row->addStretch();
    layout->addLayout(row);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    auto* closeRow = new QHBoxLayout;
    bnClose = new QPushButton(this);
    bnClose->setObjectName(QStringLiteral("bnClose"));
    bnClose->setDefault(true);
    closeRow->addStretch();
    closeRow->addWidget(bnClose);
    closeRow->addStretch();
    layout->addLayout(closeRow);

    connect(bnEdit, &QPushButton::clicked, this, &TfmTempl::bnEditClick);
    connect(bnCreateCopy, &QPushButton::clicked, this, &TfmTempl::bnCreateCopyClick);
    connect(bnDelete, &QPushButton::clicked, this, &TfmTempl::bnDeleteClick);
    connect(bnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(grdTempl, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        // Category rows have no parent item, so double-clicking one does not open the settings.
        if (item && item->parent())
            bnEditClick();
    });

    LocalizeCaptions();
    applyMainFont(this);
    resize(557, 549);
    reload();
}

void TfmTempl::LocalizeCaptions()
{
    setWindowTitle(GetUIString(LocRes::sTemplateManage));
    lblTemplateList->setText(GetUIString(LocRes::sTemplateList));
    bnCreateCopy->setText(GetUIString(LocRes::sDublicate));
    bnEdit->setText(GetUIString(LocRes::sProperties));
    bnDelete->setText(GetUIString(LocRes::sDel));
    bnClose->setText(GetUIString(LocRes::sClose));
    grdTempl->setHeaderLabels(
        {GetUIString(LocRes::sTemplName), GetUIString(LocRes::sImage), GetUIString(LocRes::sStandart)});
}

void TfmTempl::reload()
{
    // Open categories and the selection survive the reload.
    QSet<QString> open;
    // Categories are remembered by their caption, the one thing a category row stores.
    for (int i = 0; i < grdTempl->topLevelItemCount(); ++i)
        if (grdTempl->topLevelItem(i)->isExpanded())
            open.insert(grdTempl->topLevelItem(i)->text(ColName));
    const bool first = grdTempl->topLevelItemCount() == 0;
    // Must be read before clear(), which deletes the items it looks at. An empty tree gives -1.
    const int selected = selectedTemplId();
    grdTempl->clear();
    if (!dmMain || !dmMain->ADOConnectionM.isOpen())
        return;
    const QString lang = GetLangCode();
    const bool ru = lang == QLatin1String("RU") || lang == QLatin1String("UA");
    const bool fan = host_.kind == 4;
    // The rows and order of the chart window's template gallery.
    const QString sql =
        QStringLiteral("SELECT T.TEMPL_ID, %1, T.TEMPL_NAME, T.TEMPL_IMAGE, T.IS_MAIN, %2 FROM %3 AS T INNER JOIN "
                       "CATEGORY AS C ON T.CAT_ID = C.CAT_ID ORDER BY %4")
            .arg(ru ? QStringLiteral("T.TEMPL_NAME") : QStringLiteral("T.TEMPL_NAME_EN"),
                 ru ? QStringLiteral("C.CAT_NAME") : QStringLiteral("C.CAT_NAME_EN"),
                 fan ? QStringLiteral("TEMPL_C") : QStringLiteral("TEMPL"),
                 templateListOrder(dmMain->ADOConnectionM, fan));
    // Result columns count from 0: id, shown name, TEMPL_NAME, image, IS_MAIN, category. The inner
    // join leaves out a template whose CAT_ID has no category row.
    db::Statement st(dmMain->ADOConnectionM, sql);
    QTreeWidgetItem* group = nullptr;
    while (st.step()) {
        const QString category = st.text(5);
        // A new group starts whenever the category differs from the previous row's, so this relies
        // on the query's order: A, A, B makes two groups, but A, B, A would make three.
        if (!group || group->text(ColName) != category) {
            group = new QTreeWidgetItem(grdTempl);
            group->setText(ColName, category);
            group->setFirstColumnSpanned(true);
            QFont f = group->font(ColName);
            f.setBold(true);
            group->setFont(ColName, f);
            group->setFlags(Qt::ItemIsEnabled);
            group->setExpanded(first || open.contains(category));
        }
        auto* item = new QTreeWidgetItem(group);
        const int id = static_cast<int>(st.int64(0));
        item->setData(ColName, kIdRole, id);
        item->setData(ColName, kNameRole, st.text(2));
        item->setData(ColName, kMainRole, st.int64(4) != 0);
        item->setText(ColName, st.text(1)); // item texts are plain text
        // Qt shows a tooltip that looks like markup as rich text, so the name is escaped here.
        item->setToolTip(ColName, st.text(1).toHtmlEscaped());
        // An image that decodes to nothing leaves the cell empty. Others are fitted into 100 x 65
        // with their proportions kept: 200 x 200 becomes 65 x 65.
        const QImage thumb = image::decodeDataImage(st.blob(3));
        if (!thumb.isNull())
            item->setData(ColImage, Qt::DecorationRole,
                          QPixmap::fromImage(thumb.scaled(100, 65, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        item->setCheckState(ColMain, st.int64(4) != 0 ? Qt::Checked : Qt::Unchecked);
        // Without ItemIsUserCheckable the check mark is display only and cannot be toggled by a
        // click.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setSizeHint(ColName, QSize(-1, 69));
    }
    // If the former selection is gone, for example just deleted, the first template of the first
    // category is selected instead.
    if (!selectTemplate(selected) && grdTempl->topLevelItemCount() > 0
        && grdTempl->topLevelItem(0)->childCount() > 0)
        grdTempl->setCurrentItem(grdTempl->topLevelItem(0)->child(0));
    grdTempl->setFocus();
}

// Gives -1 both for no current row and for a category row; the button handlers test for a negative
// id.
int TfmTempl::selectedTemplId() const
{
    const QTreeWidgetItem* item = grdTempl->currentItem();
    return item && item->parent() ? item->data(ColName, kIdRole).toInt() : -1;
}

// Opens the category of the match even if it was collapsed. Without a match the selection is left
// as it was.
bool TfmTempl::selectTemplate(int templId)
{
    for (int i = 0; i < grdTempl->topLevelItemCount(); ++i) {
        QTreeWidgetItem* g = grdTempl->topLevelItem(i);
        for (int j = 0; j < g->childCount(); ++j)
            if (g->child(j)->data(ColName, kIdRole).toInt() == templId) {
                g->setExpanded(true);
                grdTempl->setCurrentItem(g->child(j));
                return true;
            }
    }
    return false;
}

void TfmTempl::bnEditClick()
{
    const int id = selectedTemplId();
    if (id < 0 || !host_.openSettings)
        return;
    // The first argument sets the purpose: 1 edits the template itself, 0 in bnCreateCopyClick
    // starts a copy of it. The list is read again whether or not anything was saved.
    host_.openSettings(1, id);
    reload();
}

void TfmTempl::bnCreateCopyClick()
{
    const int id = selectedTemplId();
    if (id < 0 || !host_.openSettings)
        return;
    host_.openSettings(0, id);
    reload();
}

void TfmTempl::bnDeleteClick()
{
    const QTreeWidgetItem* item = grdTempl->currentItem();
    if (!item || !item->parent() || !dmMain)
        return;
    const int id = item->data(ColName, kIdRole).toInt();
    const QString name = item->data(ColName, kNameRole).toString();
    // The flag dates from the last reload and spares the user a pointless question. deleteTemplate
    // can still answer BuiltIn, which is why the same message appears again below.
    if (item->data(ColName, kMainRole).toBool()) {
        ui::messageBox(text::Format(GetUIString(LocRes::sWarnTempl2), {name}), GetUIString(LocRes::sInfo),
                       static_cast<int>(ui::Button::Ok), ui::Icon::Information, ui::Button::None, this);
        return;
    }
    if (ui::messageBox(text::Format(GetUIString(LocRes::sWarnDelTemp), {name}), GetUIString(LocRes::sConfirmation),
                       ui::Button::Yes | ui::Button::No, ui::Icon::Question, ui::Button::No, this)
        != ui::Button::Yes)
        return;
    // A closed project is passed as null, and the template is deleted from the master database
    // alone.
    db::Connection* project = dmMain->ADOConnection.isOpen() ? &dmMain->ADOConnection : nullptr;
    const DeleteResult result = deleteTemplate(dmMain->ADOConnectionM, project, host_.kind == 4, id);
    if (result == DeleteResult::BuiltIn) {
        ui::messageBox(text::Format(GetUIString(LocRes::sWarnTempl2), {name}), GetUIString(LocRes::sInfo),
                       static_cast<int>(ui::Button::Ok), ui::Icon::Information, ui::Button::None, this);
        return;
    }
    // Reached for Missing as well as Deleted: in both cases the template no longer exists, so the
    // host is told and the reload drops the stale row.
    if (host_.templateDeleted)
        host_.templateDeleted(id);
    reload();
}

} // namespace kl::charts
