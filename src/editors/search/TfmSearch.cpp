#include "editors/search/TfmSearch.h"

#include "common/MainState.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "editors/search/SearchKinds.h"
#include "editors/search/SearchListModel.h"
#include "platform/core/Error.h"
#include "platform/db/Statement.h"
#include "platform/image/ImageFile.h"
#include "platform/ui/Dialogs.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace kl {

namespace {

constexpr int kThumb = 40;

// Enter on the list confirms, as a double-click does.
class PickTable : public QTableView {
public:
    using QTableView::QTableView;
    std::function<void()> onEnter;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && onEnter) {
            onEnter();
            return;
        }
        QTableView::keyPressEvent(e);
    }
};

} // namespace

TfmSearch::TfmSearch(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmSearch"));
    resize(1042, 598);
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    edFind = new QLineEdit(this);
    edFind->setObjectName(QStringLiteral("edFind"));
    edFind->setClearButtonEnabled(true);
    edFind->setPlaceholderText(GetUIString(LocRes::sFindInfoPanelText));
    top->addWidget(edFind, 1);
    cbOnlyPers = new QCheckBox(this);
    cbOnlyPers->setObjectName(QStringLiteral("cbOnlyPers"));
    cbOnlyPers->setText(GetUIString(LocRes::sOnlyPersPhoto));
    cbOnlyPers->setVisible(false);
    top->addWidget(cbOnlyPers);
    layout->addLayout(top);

    auto* table = new PickTable(this);
    table->onEnter = [this] { done(QDialog::Accepted); };
    grdList = table;
    grdList->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdList->setSortingEnabled(true);
    grdList->verticalHeader()->setVisible(false);
    grdList->horizontalHeader()->setStretchLastSection(true);
    grdList->setWordWrap(false);
    layout->addWidget(grdList, 1);
    connect(grdList, &QTableView::doubleClicked, this, [this] { done(QDialog::Accepted); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    bnOk = new QPushButton(GetUIString(LocRes::sSelect), this);
    bnOk->setObjectName(QStringLiteral("bnOk"));
    bnOk->setDefault(true);
    bnCancel = new QPushButton(GetUIString(LocRes::sCancel), this);
    bnCancel->setObjectName(QStringLiteral("bnCancel"));
    buttons->addWidget(bnOk);
    buttons->addWidget(bnCancel);
    layout->addLayout(buttons);
    connect(bnOk, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(bnCancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });

    // Filtering a long list on every key would lag; it waits for a pause.
    findTimer_ = new QTimer(this);
    findTimer_->setSingleShot(true);
    findTimer_->setInterval(200);
    connect(findTimer_, &QTimer::timeout, this, [this] { setFilterText(edFind->text()); });
    connect(edFind, &QLineEdit::textEdited, findTimer_, qOverload<>(&QTimer::start));
    connect(cbOnlyPers, &QCheckBox::toggled, this, [this] { reload(); });
    applyMainFont(this);
}

TfmSearch::~TfmSearch() = default;

void TfmSearch::PrepareKind(int kind, int currentID, const TPersParam& param, bool multiSelect)
{
    kind_ = searchKind(kind);
    if (!kind_)
        throw Error(QStringLiteral("The pick dialog has no list of records of kind %1").arg(kind));
    param_ = param;
    multiSelect_ = multiSelect && kind_->multiSelectAllowed;
    setWindowTitle(kind_->caption(param_));
    grdList->setObjectName(kind_->listName);
    grdList->setSelectionMode(multiSelect_ ? QAbstractItemView::ExtendedSelection
                                           : QAbstractItemView::SingleSelection);
    cbOnlyPers->setVisible(kind == SearchKindId::Document && param_.ID1 >= 1);

    delete proxy_;
    delete model_;
    model_ = new SearchListModel(*kind_, this);
    if (kind == SearchKindId::Document) {
        model_->setDecoration([](const QVariant& key) {
            QPixmap pm;
            const QByteArray bytes = dmMain->ADOConnection
                                         .scalar(QStringLiteral("SELECT IMAGE_FOTO FROM DOC WHERE DOC_ID = ?"),
                                                 {{{}, key}})
                                         .toByteArray();
            const QImage img = image::decode(bytes);
            if (!img.isNull())
                pm = QPixmap::fromImage(img.scaled(kThumb, kThumb, Qt::KeepAspectRatio, Qt::SmoothTransformation));
            return pm;
        });
        grdList->setIconSize(QSize(kThumb, kThumb));
    }
    proxy_ = new QSortFilterProxyModel(this);
    proxy_->setSourceModel(model_);
    proxy_->setFilterCaseSensitivity(Qt::CaseInsensitive);
    proxy_->setFilterKeyColumn(-1);
    proxy_->setSortCaseSensitivity(Qt::CaseInsensitive);
    proxy_->setSortLocaleAware(true);
    grdList->setModel(proxy_);
    grdList->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    reload();
    if (kind_->positionOnCurrent && currentID > 0 && selectKey(currentID) >= 0)
        return;
    if (visibleRowCount() > 0)
        grdList->setCurrentIndex(proxy_->index(0, 0));
}

void TfmSearch::reload()
{
    if (!kind_)
        return;
    db::Params params;
    const QString sql = kind_->sql(dmMain->ADOConnection, param_, cbOnlyPers->isChecked(), params);
    model_->load(dmMain->ADOConnection, sql, params);
    for (int c = 0; c < model_->columnCount(); ++c)
        grdList->resizeColumnToContents(c);
}

void TfmSearch::setFilterText(const QString& text)
{
    if (edFind->text() != text)
        edFind->setText(text);
    if (proxy_)
        proxy_->setFilterFixedString(text.trimmed());
    if (proxy_ && !grdList->currentIndex().isValid() && proxy_->rowCount() > 0)
        grdList->setCurrentIndex(proxy_->index(0, 0));
}

int TfmSearch::visibleRowCount() const
{
    return proxy_ ? proxy_->rowCount() : 0;
}

int TfmSearch::selectKey(int key, bool addToSelection)
{
    if (!model_)
        return -1;
    const int sourceRow = model_->rowOfKey(key);
    if (sourceRow < 0)
        return -1;
    const QModelIndex index = proxy_->mapFromSource(model_->index(sourceRow, 0));
    if (!index.isValid())
        return -1;
    const auto flags = (addToSelection && multiSelect_ ? QItemSelectionModel::Select
                                                       : QItemSelectionModel::ClearAndSelect) |
                       QItemSelectionModel::Rows;
    grdList->selectionModel()->setCurrentIndex(index, flags);
    grdList->scrollTo(index);
    return index.row();
}

int TfmSearch::currentKey() const
{
    const QModelIndex index = grdList->currentIndex();
    if (!index.isValid() || !model_)
        return -1;
    return model_->value(proxy_->mapToSource(index).row(), kind_->keyField).toInt();
}

SearchResult TfmSearch::chosen() const
{
    SearchResult result;
    if (!model_)
        return result;
    auto add = [&](const QModelIndex& proxyIndex) {
        const int row = proxy_->mapToSource(proxyIndex).row();
        result.insert(model_->value(row, kind_->keyField).toInt(), model_->value(row, kind_->nameField).toString());
    };
    if (multiSelect_) {
        for (const QModelIndex& index : grdList->selectionModel()->selectedRows())
            add(index);
        if (!result.isEmpty())
            return result;
    }
    if (grdList->currentIndex().isValid())
        add(grdList->currentIndex());
    return result;
}

bool TfmSearch::validateOk()
{
    if (visibleRowCount() > 0 && !chosen().isEmpty())
        return true;
    ui::messageBox(kind_ ? kind_->warning() : QString(), GetUIString(LocRes::sWarning),
                   static_cast<int>(ui::Button::Ok), ui::Icon::Warning, ui::Button::None, this);
    return false;
}

void TfmSearch::done(int result)
{
    if (result == QDialog::Accepted && !validateOk())
        return;
    QDialog::done(result);
}

} // namespace kl
