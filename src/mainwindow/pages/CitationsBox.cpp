/*
 * Builds the grid with its three buttons and runs add, edit and delete through a RecordCitations
 * made for the moment over the shared dataset. The owner's id is not stored: ownerId_ is asked
 * anew each time, so the box follows the page from record to record. Each command ends in
 * updateCommands, and citationsChanged goes out only when the operation returns true.
 */
#include "mainwindow/pages/CitationsBox.h"

#include "common/strings/UIStrings.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/backstage/CommandIcons.h"
#include "mainwindow/pages/RecordCitations.h"
#include "platform/db/DatasetModel.h"
#include "platform/db/Query.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kl {

namespace {

// The order is the grid's column order and has to match the setColumns list in the constructor:
// headerData finds a caption by its section number, and section 3, QUAY, gets a width of its own.
const struct {
    const char* field;
    LocRes caption;
} kCitationColumns[] = {{"SOUR_NAME", sSour}, {"PAGE", sCitPage}, {"SOUR_TEXT", sText}, {"QUAY", sReliability}};

QString citationCaption(int column)
{
    // A doubled ampersand is the escape for labels that read a single one as a shortcut mark; the
    // header gets plain text, so "A && B" becomes "A & B".
    QString caption = GetUIString(kCitationColumns[column].caption);
    return caption.replace(QStringLiteral("&&"), QStringLiteral("&"));
}

// The captions stand in the current language also while the citations were
// never read (no record shown yet), when the dataset has no fields to label.
class CitationColumns : public db::DatasetModel {
public:
    using db::DatasetModel::DatasetModel;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Sections beyond the table, the vertical header and the other roles are left to the base
        // class.
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0
            && section < static_cast<int>(std::size(kCitationColumns)))
            return citationCaption(section);
        return db::DatasetModel::headerData(section, orientation, role);
    }
};

} // namespace

CitationsBox::CitationsBox(CitationOwner owner, db::Query* dataset, const QString& prefix, const QString& gridName,
                           std::function<int()> ownerId, QWidget* parent)
    : QWidget(parent), owner_(owner), dataset_(dataset), ownerId_(std::move(ownerId))
{
    setObjectName(QStringLiteral("lc%1Sour").arg(prefix));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* bar = new QHBoxLayout;
    // The prefix is captured by reference, as this lambda runs only inside the constructor; the
    // click handler outlives it and therefore copies the member pointer.
    auto button = [this, bar, &prefix](const char* verb, const char* icon, void (CitationsBox::*run)()) {
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("bn%1%2Sour").arg(QLatin1String(verb), prefix));
        b->setAutoRaise(true);
        b->setIcon(commandIcon(QString::fromLatin1(icon)));
        bar->addWidget(b);
        // The command runs after the click has finished, never inside it.
        connect(b, &QToolButton::clicked, this, [this, run] { QTimer::singleShot(0, this, [this, run] { (this->*run)(); }); });
        return b;
    };
    bnAddSour = button("Add", "bnNewPlace", &CitationsBox::bnAddSourClick);
    bnEditSour = button("Edit", "bnEditPlace", &CitationsBox::bnEditSourClick);
    bnDelSour = button("Del", "bnDelPlace", &CitationsBox::bnDelSourClick);
    bar->addStretch(1);
    column->addLayout(bar);
    grdSour = new QTableView(this);
    grdSour->setObjectName(gridName);
    grdSour->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdSour->setSelectionMode(QAbstractItemView::SingleSelection);
    grdSour->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdSour->verticalHeader()->setVisible(false);
    grdSour->verticalHeader()->setDefaultSectionSize(22);
    column->addWidget(grdSour, 1);
    // Without a dataset the grid gets no model, and updateCommands keeps all three buttons
    // disabled.
    if (dataset_) {
        model_ = new CitationColumns(dataset_, this);
        model_->setColumns({QStringLiteral("SOUR_NAME"), QStringLiteral("PAGE"), QStringLiteral("SOUR_TEXT"),
                            QStringLiteral("QUAY")});
        grdSour->setModel(model_);
        model_->bindView(grdSour);
        // Source, page and quoted text share the width; the certainty, a few
        // fixed words, keeps a width of its own that the user can change.
        QHeaderView* h = grdSour->horizontalHeader();
        h->setMinimumSectionSize(60);
        for (int c = 0; c < model_->columnCount(); ++c)
            h->setSectionResizeMode(c, c == 3 ? QHeaderView::Interactive : QHeaderView::Stretch);
        // Ten letters "m" in the header's font, so the starting width follows the font size.
        h->resizeSection(3, h->fontMetrics().horizontalAdvance(QLatin1Char('m')) * 10);
        showCitationLinks(grdSour, 1, 3);
        // A reopened dataset makes its fields afresh: the captions follow each reopening.
        connect(model_, &QAbstractItemModel::modelReset, this, [this] {
            captionColumns();
            updateCommands();
        });
        connect(grdSour, &QTableView::doubleClicked, this,
                [this] { QTimer::singleShot(0, this, [this] { bnEditSourClick(); }); });
    }
    // These two come last because they use the buttons and the model created above.
    localize();
    updateCommands();
}

void CitationsBox::bnAddSourClick()
{
    if (RecordCitations{owner_, dataset_}.add(ownerId_()))
        Q_EMIT citationsChanged();
    updateCommands();
}

void CitationsBox::bnEditSourClick()
{
    if (RecordCitations{owner_, dataset_}.edit(ownerId_()))
        Q_EMIT citationsChanged();
    updateCommands();
}

void CitationsBox::bnDelSourClick()
{
    if (RecordCitations{owner_, dataset_}.remove())
        Q_EMIT citationsChanged();
    updateCommands();
}

void CitationsBox::updateCommands()
{
    // The citation dialog is a hook that may be unset. Add and edit need it; delete does not and
    // stays available for an existing row.
    const bool dialog = static_cast<bool>(mainHooks().editors.TfmSourCitat);
    const bool owner = ownerId_ && ownerId_() > 0 && dataset_ && dataset_->isActive();
    // The row is asked for only once the owner is valid and the dataset is open, so hasRow is
    // never called over a null or closed dataset.
    const bool row = owner && RecordCitations{owner_, dataset_}.hasRow();
    bnAddSour->setEnabled(owner && dialog);
    bnEditSour->setEnabled(row && dialog);
    bnDelSour->setEnabled(row);
}

void CitationsBox::localize()
{
    bnAddSour->setToolTip(GetUIString(sAddLinkSour));
    bnEditSour->setToolTip(GetUIString(sEditLinkSour));
    bnDelSour->setToolTip(GetUIString(sDelLinkSour));
    captionColumns();
}

void CitationsBox::captionColumns()
{
    if (!dataset_)
        return;
    // The labels are set on the dataset's fields, so they are written again after each model reset
    // and each change of language.
    for (int c = 0; c < static_cast<int>(std::size(kCitationColumns)); ++c)
        dataset_->setDisplayLabel(QString::fromLatin1(kCitationColumns[c].field), citationCaption(c));
    // The view has to be told before it asks headerData again. With no columns yet, the last
    // section is held at 0 instead of -1.
    if (model_)
        Q_EMIT model_->headerDataChanged(Qt::Horizontal, 0, std::max(0, model_->columnCount() - 1));
}

} // namespace kl
