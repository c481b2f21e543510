/*
 * Runs the desktop's side of a synchronization with phones in one tab, from choosing the direction
 * to sending a project or asking a phone for one. Opening the tab empties the client tables, fills
 * the choices and starts the server, which then reports back through this widget: clients to
 * accept, progress, errors and received projects. The choices are kept as keys (deskSource_,
 * deskTarget_, mobileSource_, mobileSourceProject_), not as combo box rows, because the lists are
 * refilled while clients come and go. After a refill reselect() puts the keys back into the boxes,
 * and reselecting_ stops the boxes from writing to the keys meanwhile.
 */
#include "sync/ui/SyncTabWidget.h"

#include "common/report/ShowTrace.h"
#include "common/strings/FormatText.h"
#include "common/strings/Localizer.h"
#include "common/strings/UIStrings.h"
#include "common/utils/SystemInfo.h"
#include "common/MainState.h"
#include "database/TdmMain.h"
#include "platform/db/Statement.h"
#include "mainwindow/TfmMain.h"
#include "mainwindow/backstage/Backstage.h"
#include "platform/core/Paths.h"
#include "platform/db/DatasetModel.h"
#include "platform/text/Format.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/WaitCursor.h"
#include "sync/ImportMobile.h"
#include "sync/SendProject.h"
#include "sync/HeldTexts.h"
#include "sync/ui/KnownPhonesPanel.h"
#include "sync/ui/SyncConflictsDialog.h"
#include "sync/ui/SyncQuestionsBox.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPointer>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QNetworkInterface>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace kl::sync {

namespace {

// Takes a stored row. Callers that start from a row of a model or a view turn it into a stored row
// first with storedRow(); callers that walk storedRowCount() pass their index as it is.
QVariant fieldAt(const db::Dataset& d, int storedRow, const char* field)
{
    return d.valueAt(storedRow, d.fieldIndex(QLatin1String(field)));
}

// The key of a combo box's current row over a dataset model.
std::optional<int> comboKey(const QComboBox* cb, const db::DatasetModel* m, const char* field)
{
    const int row = cb->currentIndex();
    // No current row, a row beyond the model's present count and, below, a null key field all give
    // "nothing chosen", so that callers test one std::nullopt instead of a special number. Key -1
    // is a real choice here (the new project of the desktop's list).
    if (row < 0 || row >= m->rowCount())
        return std::nullopt;
    const QVariant v = fieldAt(*m->dataset(), m->dataset()->storedRow(row), field);
    if (v.isNull())
        return std::nullopt;
    return v.toInt();
}

// A client project's name as the tab shows it.
QString projectNameAt(const db::Dataset& p, int storedRow)
{
    return p.displayTextAt(storedRow, p.fieldIndex(QStringLiteral("PROJECT_NAME")));
}

// Finds the key's row by a walk over the model. A key that is absent or not in the list leaves the
// box without a current row (-1), which reselect() reads as "this row is gone". The walk doesn't
// stop at the first match, so of two rows with the same key the later one is chosen.
void selectKey(QComboBox* cb, const db::DatasetModel* m, const char* field, const std::optional<int>& key)
{
    int index = -1;
    if (key)
        for (int r = 0; r < m->rowCount(); ++r)
            if (fieldAt(*m->dataset(), m->dataset()->storedRow(r), field).toInt() == *key)
                index = r;
    cb->setCurrentIndex(index);
}

// The grid's "Проект" cell: a list of the row's own client's projects.
class TargetDelegate : public QStyledItemDelegate {
public:
    // The tab is the delegate's parent and so deletes it: a view doesn't take ownership of its
    // delegates. Both references must stay valid while the grid can open an editor.
    TargetDelegate(SyncTabWidget& tab, db::Dataset& clients) : QStyledItemDelegate(&tab), tab_(tab), clients_(clients) {}

    // Each entry shows the project's name and carries its REC_ID as item data, which setEditorData
    // searches and setModelData reads back. The list is made when the editor opens, from the rows
    // the client has at that moment.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        auto* cb = new QComboBox(parent);
        cb->setObjectName(QStringLiteral("cbTargetEditor"));
        const int clientId = fieldAt(clients_, clients_.storedRow(index.row()), "CLIENT_ID").toInt();
        for (const auto& [recId, name] : tab_.targetChoices(clientId))
            cb->addItem(name, recId);
        return cb;
    }
    // A client without a target opens with nothing chosen. The same happens when its REC_ID isn't
    // among the entries, as findData then gives -1.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* cb = static_cast<QComboBox*>(editor);
        const QVariant rec = fieldAt(clients_, clients_.storedRow(index.row()), "REC_ID");
        cb->setCurrentIndex(rec.isNull() ? -1 : cb->findData(rec.toInt()));
    }
    // Writes through the tab by client id instead of through the model passed in. An editor closed
    // with nothing chosen leaves the client's target as it was, so a null REC_ID stays null and
    // bnStartSyncClick still warns about it.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        auto* cb = static_cast<QComboBox*>(editor);
        if (cb->currentIndex() < 0)
            return;
        const int clientId = fieldAt(clients_, clients_.storedRow(index.row()), "CLIENT_ID").toInt();
        tab_.setClientTarget(clientId, cb->currentData().toInt());
    }

private:
    SyncTabWidget& tab_;
    db::Dataset& clients_;
};

// Without an editor widget the view can't start editing, so the client's name stays as it is
// although gridModel_ is editable and the grid reacts to every edit trigger.
class ReadOnlyDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override { return nullptr; }
};

// The box's width comes from the fixed minimum of 24 characters and not from its entries, so a
// long project name doesn't widen the tab, and clients coming and going don't make the layout
// jump. The object name lets the box be found with findChild.
QComboBox* lookupCombo(QWidget* parent, const char* name, db::DatasetModel* model, const char* field)
{
    auto* cb = new QComboBox(parent);
    cb->setObjectName(QLatin1String(name));
    cb->setModel(model);
    cb->setModelColumn(model->columnOfField(QLatin1String(field)));
    cb->setMinimumContentsLength(24);
    cb->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return cb;
}

// A question that stays open beside the window without blocking it (not
// modal): `done` gets the button chosen, later, from the event loop. Deleting
// the returned object withdraws the question. Under scripted dialogs the
// test's queued answer comes, from the event loop as a real box answers.
QObject* openQuestion(QWidget* parent, const QString& caption, const QString& text,
                      std::function<void(ui::Button)> done)
{
    if (auto* scripted = dynamic_cast<ui::ScriptedDialogs*>(&ui::dialogs())) {
        // The handle is the timer's context object: deleting it before the timer fires drops the
        // call, which is how a scripted question is withdrawn.
        auto* handle = new QObject(parent);
        QTimer::singleShot(0, handle, [=] {
            const ui::Button b = scripted->message(parent, caption, text, ui::Button::Yes | ui::Button::No,
                                                   ui::Icon::Question, ui::Button::No);
            handle->deleteLater();
            done(b);
        });
        return handle;
    }
    auto* box = new QMessageBox(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, parent);
    box->setTextFormat(Qt::PlainText);
    box->setDefaultButton(QMessageBox::No);
    box->setWindowModality(Qt::NonModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Any end of the box other than a click on Yes counts as No, closing it by its title bar too.
    // The box is the connection's context, so a box deleted earlier never calls done.
    QObject::connect(box, &QMessageBox::finished, box, [box, done = std::move(done)] {
        done(box->clickedButton() == box->button(QMessageBox::Yes) ? ui::Button::Yes : ui::Button::No);
    });
    box->show();
    return box;
}

// Hands the port to the message as four separate arguments, all the same text. QString::number
// writes it without digit grouping, so 12345 doesn't turn into 12,345.
QString portBlockedText()
{
    const QString port = QString::number(mainState().PortNo);
    return text::Format(GetUIString(sSyncPortBlocked), {port, port, port, port});
}

} // namespace

// The order matters: buildChoices uses the three lookup models and the grid model, connectControls
// needs every widget to exist, and localize() comes last because it writes into all the labels and
// also refreshes the conflicts button and the address list. Nothing listens here yet; start() does
// that.
SyncTabWidget::SyncTabWidget(TfmMain& window, QWidget* parent) : QWidget(parent), w_(window)
{
    setObjectName(QStringLiteral("SyncTab"));
    // A language switch while the tab exists re-captions it.
    connect(&Localizer::instance(), &Localizer::translated, this, &SyncTabWidget::localize);
    TdmMain& dm = *dmMain;
    server_.reset(new SyncServer(dm, static_cast<SyncUi&>(*this), this));
    // A phone the user accepted once is known at the next opening and the next start.
    server_->handler().keepKnownClientsIn(kSyncClientsKey);

    // Every client's new-project row reads in the user's language, as the
    // desktop's own new-project choice does; the table keeps the stored name.
    dm.dxClientProj.setDisplayText(QStringLiteral("PROJECT_NAME"), [](const db::RowRef& row, const QVariant& v) {
        // Both conditions are needed: a phone's real project that happens to bear the same name,
        // say with PROJECT_ID 7, keeps its name, and only the row with PROJECT_ID 0 reads as the
        // translated choice.
        const QString name = v.toString();
        return name == newProjectRowName() && row.value(QStringLiteral("PROJECT_ID")).toInt() == 0
                   ? GetUIString(sCreateNewProj)
                   : name;
    });
    // The client-project lookup filters by the data module's filter inputs;
    // the grid's project column shows the target row's name.
    dm.dxClient.setDisplayText(QStringLiteral("REC_ID"), [&dm](const db::RowRef&, const QVariant& v) {
        // The client's row holds just the key of its target, so the name is looked up at display
        // time: REC_ID 4 shows the name of the dxClientProj row whose REC_ID is 4. A null key and
        // a key whose row is gone both show an empty cell.
        if (v.isNull())
            return QString();
        const db::MemTable& p = dm.dxClientProj;
        for (int r = 0; r < p.storedRowCount(); ++r)
            if (fieldAt(p, r, "REC_ID").toInt() == v.toInt())
                return projectNameAt(p, r);
        return QString();
    });

    serverProjModel_ = new db::DatasetModel(&dm.dxServerProj, this);
    serverProjModel_->setColumns({QStringLiteral("PROJECT_NAME")});
    clientModel_ = new db::DatasetModel(&dm.dxClient, this);
    clientModel_->setColumns({QStringLiteral("CLIENT_NAME")});
    clientProjModel_ = new db::DatasetModel(&dm.dxClientProj, this);
    clientProjModel_->setColumns({QStringLiteral("PROJECT_NAME")});
    // A second model over the same clients as clientModel_: the combo box needs one read-only
    // column, the grid needs the name and an editable target. Both follow changes of dxClient.
    gridModel_ = new db::DatasetModel(&dm.dxClient, this);
    gridModel_->setColumns({QStringLiteral("CLIENT_NAME"), QStringLiteral("REC_ID")});
    gridModel_->setEditable(true);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    auto* form = new QFormLayout;
    lblDirection_ = new QLabel(this);
    cbTypeSync = new QComboBox(this);
    cbTypeSync->setObjectName(QStringLiteral("cbTypeSync"));
    // The two entries are only places for the texts that localize() sets. Their order is fixed by
    // the code: index 0 sends a desktop project to the phones, index 1 fetches a project from a
    // phone, and the same numbers pick the pages of pcSource and pcTarget.
    cbTypeSync->addItems({QString(), QString()});
    // Adding the first entry makes it current, so the choice is taken back. start() sees -1 and
    // sets 0 itself, and that change runs cbTypeSyncPropertiesChange.
    cbTypeSync->setCurrentIndex(-1);
    form->addRow(lblDirection_, cbTypeSync);
    lblAddress_ = new QLabel(this);
    cbSyncAddress = new QComboBox(this);
    cbSyncAddress->setObjectName(QStringLiteral("cbSyncAddress"));
    form->addRow(lblAddress_, cbSyncAddress);
    root->addLayout(form);
    lblFirewall = new QLabel(this);
    lblFirewall->setObjectName(QStringLiteral("lblFirewall"));
    lblFirewall->setTextFormat(Qt::PlainText);
    lblFirewall->setWordWrap(true);
    lblFirewall->setStyleSheet(QStringLiteral("QLabel { background: #fff4ce; border: 1px solid #e0b400; padding: 6px; }"));
    lblFirewall->setVisible(false);
    root->addWidget(lblFirewall);

    buildChoices(*root);
    knownPhones_ = new KnownPhonesPanel(this);
    knownPhones_->forget = [this](const QString& no) { forgetPhoneClicked(no); };
    knownPhones_->setVisible(false);
    root->addWidget(knownPhones_);
    bnSyncConflicts = new QPushButton(this);
    bnSyncConflicts->setObjectName(QStringLiteral("bnSyncConflicts"));
    bnSyncConflicts->setVisible(false);
    connect(bnSyncConflicts, &QPushButton::clicked, this, [this] { bnSyncConflictsClick(); });
    root->addWidget(bnSyncConflicts, 0, Qt::AlignLeft);
    buildActions(*root);
    connectControls();
    localize();
}

// Builds the two stacks whose page number equals the direction's index. Page 0 pairs one desktop
// project as source with the grid of clients and their targets; page 1 pairs a client and one of
// its projects with one desktop project as target. Adding the pages in another order would show
// the wrong controls for a direction.
void SyncTabWidget::buildChoices(QVBoxLayout& root)
{
    TdmMain& dm = *dmMain;
    auto* groups = new QHBoxLayout;
    gbSource_ = new QGroupBox(this);
    gbSource_->setObjectName(QStringLiteral("gbSource"));
    pcSource = new QStackedWidget(gbSource_);
    {
        auto* page0 = new QWidget(pcSource);
        auto* f0 = new QFormLayout(page0);
        lblDeskSource_ = new QLabel(page0);
        cbDeskSourceProject = lookupCombo(page0, "cbDeskSourceProject", serverProjModel_, "PROJECT_NAME");
        f0->addRow(lblDeskSource_, cbDeskSourceProject);
        auto* page1 = new QWidget(pcSource);
        auto* f1 = new QFormLayout(page1);
        lblMobileSource_ = new QLabel(page1);
        cbMobileSource = lookupCombo(page1, "cbMobileSource", clientModel_, "CLIENT_NAME");
        lblMobileSourceProject_ = new QLabel(page1);
        cbMobileSourceProject = lookupCombo(page1, "cbMobileSourceProject", clientProjModel_, "PROJECT_NAME");
        f1->addRow(lblMobileSource_, cbMobileSource);
        f1->addRow(lblMobileSourceProject_, cbMobileSourceProject);
        pcSource->addWidget(page0);
        pcSource->addWidget(page1);
    }
    (new QVBoxLayout(gbSource_))->addWidget(pcSource);
    gbTarget_ = new QGroupBox(this);
    gbTarget_->setObjectName(QStringLiteral("gbTarget"));
    pcTarget = new QStackedWidget(gbTarget_);
    {
        grdMobileTargProj = new QTableView(pcTarget);
        grdMobileTargProj->setObjectName(QStringLiteral("grdMobileTargProj"));
        grdMobileTargProj->setModel(gridModel_);
        grdMobileTargProj->setItemDelegateForColumn(0, new ReadOnlyDelegate(grdMobileTargProj));
        grdMobileTargProj->setItemDelegateForColumn(1, new TargetDelegate(*this, dm.dxClient));
        // The project list opens on the first click or on moving to the cell, without a double
        // click.
        grdMobileTargProj->setEditTriggers(QAbstractItemView::AllEditTriggers);
        grdMobileTargProj->horizontalHeader()->setStretchLastSection(true);
        grdMobileTargProj->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
        grdMobileTargProj->verticalHeader()->hide();
        grdMobileTargProj->setMinimumHeight(110);
        auto* page1 = new QWidget(pcTarget);
        auto* f1 = new QFormLayout(page1);
        lblDeskTarget_ = new QLabel(page1);
        cbDeskTargetProject = lookupCombo(page1, "cbDeskTargetProject", serverProjModel_, "PROJECT_NAME");
        f1->addRow(lblDeskTarget_, cbDeskTargetProject);
        pcTarget->addWidget(grdMobileTargProj);
        pcTarget->addWidget(page1);
    }
    (new QVBoxLayout(gbTarget_))->addWidget(pcTarget);
    groups->addWidget(gbSource_, 1);
    groups->addWidget(gbTarget_, 1);
    grdMobileTargProj->setMaximumHeight(200);
    root.addLayout(groups);

}

// Builds the start button, the progress bar and the log. The range of 6 steps is a starting value:
// bnStartSyncClick sets 6 again for a receive and 8 for a send.
void SyncTabWidget::buildActions(QVBoxLayout& root)
{
    auto* actions = new QHBoxLayout;
    bnStartSync = new QPushButton(this);
    bnStartSync->setObjectName(QStringLiteral("bnStartSync"));
    bnStartSync->setIcon(QIcon::fromTheme(QStringLiteral("view-refresh")));
    pbSync = new QProgressBar(this);
    pbSync->setObjectName(QStringLiteral("pbSync"));
    pbSync->setRange(0, 6);
    pbSync->setValue(0);
    bnShowLog = new QPushButton(this);
    bnShowLog->setObjectName(QStringLiteral("bnShowLog"));
    bnShowLog->setCheckable(true);
    bnShowLog->setIcon(QIcon::fromTheme(QStringLiteral("text-x-generic")));
    actions->addWidget(bnStartSync);
    actions->addWidget(pbSync, 1);
    actions->addWidget(bnShowLog);
    root.addLayout(actions);
    edLog = new QPlainTextEdit(this);
    edLog->setObjectName(QStringLiteral("edLog"));
    edLog->setReadOnly(true);
    edLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Beyond 10000 lines the oldest are dropped, so a tab left open for long doesn't grow without
    // limit.
    edLog->setMaximumBlockCount(10000);
    edLog->setVisible(false);
    // The log takes the page's height while shown; else the controls stay on top.
    root.addWidget(edLog, 10);
    root.addStretch(1);

}

// Ties the controls to the stored keys. The handlers of the four lookup boxes do nothing while
// reselecting_ is set; otherwise refilling a list, which moves the current row by itself, would
// overwrite the user's choice with whatever row came up.
void SyncTabWidget::connectControls()
{
    connect(cbTypeSync, &QComboBox::currentIndexChanged, this, [this] { cbTypeSyncPropertiesChange(); });
    connect(cbMobileSource, &QComboBox::currentIndexChanged, this, [this] {
        if (reselecting_)
            return;
        // The key is stored before the filter is applied, because cbMobileSourcePropertiesChange
        // reads mobileSource_ and not the box.
        mobileSource_ = comboKey(cbMobileSource, clientModel_, "CLIENT_ID");
        cbMobileSourcePropertiesChange();
    });
    connect(cbMobileSourceProject, &QComboBox::currentIndexChanged, this, [this] {
        if (!reselecting_)
            mobileSourceProject_ = comboKey(cbMobileSourceProject, clientProjModel_, "REC_ID");
    });
    connect(cbDeskSourceProject, &QComboBox::currentIndexChanged, this, [this] {
        if (!reselecting_)
            deskSource_ = comboKey(cbDeskSourceProject, serverProjModel_, "PROJECT_ID");
    });
    connect(cbDeskTargetProject, &QComboBox::currentIndexChanged, this, [this] {
        if (!reselecting_)
            deskTarget_ = comboKey(cbDeskTargetProject, serverProjModel_, "PROJECT_ID");
    });
    // `activated` comes from the user's choice alone, not from changes made in code. start() calls
    // fillAddresses, which rebuilds this box, so with currentIndexChanged a rebuild could start
    // the server again from inside its own start.
    connect(cbSyncAddress, &QComboBox::activated, this, [this] {
        mainState().SyncAddress = cbSyncAddress->currentData().toString();
        // A new address takes effect at once while the tab is open.
        if (server_->isListening())
            start();
    });
    connect(bnStartSync, &QPushButton::clicked, this, [this] { bnStartSyncClick(); });
    connect(bnShowLog, &QPushButton::toggled, this, [this] { bnShowLogClick(); });
    // Clients come and go: the lists keep what was chosen.
    for (db::DatasetModel* m : {clientModel_, clientProjModel_})
        connect(m, &QAbstractItemModel::modelReset, this, [this] { QTimer::singleShot(0, this, [this] { reselect(); }); });
}

// The questions box is a child of the main window and would outlive the tab, so it is withdrawn
// here. The data module may already be gone when the tab is destroyed, hence the test of dmMain
// before its display function is removed.
SyncTabWidget::~SyncTabWidget()
{
    withdrawQuestion();
    if (dmMain)
        dmMain->dxClient.setDisplayText(QStringLiteral("REC_ID"), nullptr);
}

// Runs once at the end of the constructor and again at each language switch, so it must leave the
// state alone and change texts only. Texts that are composed, such as the count on the conflicts
// button, are made anew by the methods that own them.
void SyncTabWidget::localize()
{
    lblDirection_->setText(GetUIString(sSyncDirect) + QLatin1Char(':'));
    lblAddress_->setText(GetUIString(sSyncAddress));
    cbTypeSync->setItemText(0, GetUIString(sSyncType1));
    cbTypeSync->setItemText(1, GetUIString(sSyncType2));
    gbSource_->setTitle(GetUIString(sSyncSource));
    gbTarget_->setTitle(GetUIString(sReceiver));
    lblDeskSource_->setText(GetUIString(sProjOnServer) + QLatin1Char(':'));
    lblDeskTarget_->setText(GetUIString(sProjOnServer) + QLatin1Char(':'));
    lblMobileSource_->setText(GetUIString(sMobileClient) + QLatin1Char(':'));
    lblMobileSourceProject_->setText(GetUIString(sSyncProjOnClient) + QLatin1Char(':'));
    bnStartSync->setText(GetUIString(sStart));
    bnShowLog->setText(GetUIString(sShowLog));
    // isHidden() tells whether the note itself was hidden, whereas isVisible() would also be false
    // while the whole tab is not on screen, and a note in the old language would then remain.
    if (!lblFirewall->isHidden())
        lblFirewall->setText(portBlockedText());
    // These labels are kept in the dataset, not in the grid.
    dmMain->dxClient.setDisplayLabel(QStringLiteral("CLIENT_NAME"), GetUIString(sMobileClient));
    dmMain->dxClient.setDisplayLabel(QStringLiteral("REC_ID"), GetUIString(sProject));
    if (questions_)
        questions_->localize();
    knownPhones_->localize();
    refreshConflicts();
    // The first entry, for all addresses, is a translated text, so the list is rebuilt; the chosen
    // address is kept by its data.
    fillAddresses();
}

// Rebuilds the address list from the network interfaces and chooses the stored address again. The
// entry for all addresses comes first and carries an empty address.
void SyncTabWidget::fillAddresses()
{
    const QString chosen = mainState().SyncAddress;
    cbSyncAddress->clear();
    cbSyncAddress->addItem(GetUIString(sSyncAllAddresses), QString());
    QStringList seen;
    for (const QHostAddress& a : QNetworkInterface::allAddresses()) {
        if (a.protocol() != QAbstractSocket::IPv4Protocol && a.protocol() != QAbstractSocket::IPv6Protocol)
            continue;
        const QString text = a.toString();
        // The same address reported twice gets one entry.
        if (!seen.contains(text)) {
            seen << text;
            cbSyncAddress->addItem(text, text);
        }
    }
    // A stored address that no interface has at present, for example while a network adapter is
    // off, still gets an entry. The box then shows what the server will really be started with.
    if (!chosen.isEmpty() && cbSyncAddress->findData(chosen) < 0)
        cbSyncAddress->addItem(chosen, chosen);
    // If findData gives -1, max turns it into 0, the entry for all addresses.
    cbSyncAddress->setCurrentIndex(std::max(0, cbSyncAddress->findData(chosen)));
}

// Brings the tab to a fresh state and starts the server. It runs when the backstage opens the tab,
// when the tab is shown without that, and when the user picks another address while the server
// listens. Clients listed before are dropped from the tables first, so that those shown belong to
// the server's new run.
void SyncTabWidget::start()
{
    // Until the next stop: a port that cannot be bound is reported once.
    startTried_ = true;
    TdmMain& dm = *dmMain;
    // Closing and reopening both tables together keeps them in step: a client's REC_ID points into
    // dxClientProj.
    for (db::MemTable* t : {&dm.dxClient, &dm.dxClientProj}) {
        t->close();
        t->open();
    }
    progressReset();
    setBusy(false);
    withdrawQuestion();
    // Setting index 0 emits the change signal, which runs the handler. With a direction already
    // chosen no signal would come, so the handler is called directly and the project lists are
    // read anew.
    if (cbTypeSync->currentIndex() < 0)
        cbTypeSync->setCurrentIndex(0);
    else
        cbTypeSyncPropertiesChange();
    showFirewallNote();
    fillAddresses();
    refreshKnownPhones();
    try {
        // A failure is shown to the user and ends here. startTried_ stays true, so showing the tab
        // again doesn't repeat the message until StopSyncServer has cleared it.
        server_->start(mainState().SyncAddress, quint16(mainState().PortNo));
        log(QStringLiteral("Server: %1:%2").arg(server_->address().toString()).arg(server_->port()));
    } catch (const std::exception& e) {
        ShowTrace(e);
    }
}

void SyncTabWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimized window is
    // restored; the tab was not newly opened then.
    if (event->spontaneous())
        return;
    // The backstage can come back on this tab without choosing it again (it
    // keeps its last tab), and then nobody starts the server: it listens
    // whenever the tab is shown. Later, so that a tab change, which starts the
    // server itself, goes first.
    QTimer::singleShot(0, this, [this] {
        // Both conditions are tested when the timer fires, not when it is set: by then the tab may
        // be hidden again, or the tab change may have called start().
        if (isVisible() && !startTried_)
            start();
    });
}

void SyncTabWidget::showFirewallNote()
{
    // A note on the tab, not a box: the user may open the port later, and the
    // tab asks again each time it opens.
    const bool open = IsFirewallRuleEnabled(mainState().PortNo, firewallProbe_);
    lblFirewall->setText(open ? QString() : portBlockedText());
    lblFirewall->setVisible(!open);
}

// Clearing startTried_ lets the next showing of the tab start the server again. The controls are
// released here too, since a transfer under way may have left them disabled.
void SyncTabWidget::StopSyncServer()
{
    startTried_ = false;
    server_->StopSyncServer();
    setBusy(false);
    withdrawQuestion();
}

// Refills the desktop's project list. Emptying the table moves the boxes over it, so reselecting_
// guards deskSource_ and deskTarget_ throughout; the caller has to run reselect() afterwards to
// show them again.
void SyncTabWidget::fillServerProjects(bool withNewProject)
{
    TdmMain& dm = *dmMain;
    db::MemTable& sp = dm.dxServerProj;
    reselecting_ = true;
    sp.close();
    sp.open();
    sp.disableControls();
    // Key -1 stands for a project yet to be created, the same value that deskTarget_ gets by
    // default and that bnStartSyncClick takes as needing no confirmation. It is offered only as a
    // target.
    if (withNewProject)
        sp.appendRecord({-1, GetUIString(sCreateNewProj)});
    // With the master database closed the list just stays without stored projects. The order by
    // PROJ_ID makes row 0 the project with the lowest number, which serves as the default source.
    if (dm.ADOConnectionM.isOpen()) {
        db::Statement st(dm.ADOConnectionM,
                         QStringLiteral("SELECT PROJ_ID, PROJ_NAME FROM PROJ WHERE IS_EXAMPLE = 0 ORDER BY PROJ_ID"));
        while (st.step())
            sp.appendRecord({int(st.int64(0)), st.text(1)});
    }
    sp.enableControls();
    sp.first();
    reselecting_ = false;
}

// Sets up the tab for the chosen direction: pages, project list, default project, then the boxes.
// Defaults are given only where no key is stored, so switching the direction back and forth keeps
// earlier choices.
void SyncTabWidget::cbTypeSyncPropertiesChange()
{
    TdmMain& dm = *dmMain;
    // A client filter left from direction 1 is dropped first; direction 1 applies its own again at
    // the end of this method.
    dm.dxClientProj.setFiltered(false);
    const int type = cbTypeSync->currentIndex();
    if (type < 0)
        return;
    pcSource->setCurrentIndex(type);
    pcTarget->setCurrentIndex(type);
    fillServerProjects(type == 1);
    const int open = w_.fProjectID;
    if (type == 0) {
        // The open project is the default source, else the first one listed: with project 12 open
        // the key is 12, with none open and a list starting at 3 it is 3. An empty list leaves the
        // key unset, which bnStartSyncClick reports.
        if (!deskSource_ && dm.dxServerProj.storedRowCount() > 0)
            deskSource_ = open > 0 ? open : fieldAt(dm.dxServerProj, 0, "PROJECT_ID").toInt();
    } else if (!deskTarget_) {
        // As a target the open project is the default too, but without one a new project is
        // proposed, not an existing one that would be replaced.
        deskTarget_ = open > 0 ? open : -1;
    }
    reselect();
    if (type == 1)
        cbMobileSourcePropertiesChange();
}

// Narrows the project list to the chosen client and picks a project there. Without a chosen client
// it does nothing.
void SyncTabWidget::cbMobileSourcePropertiesChange()
{
    TdmMain& dm = *dmMain;
    if (!mobileSource_)
        return;
    // The filter reads FilterMode and FilterID, so it is switched off, given its new inputs and
    // switched on again; the rows are then judged by the new client.
    dm.dxClientProj.setFiltered(false);
    dm.FilterMode = QStringLiteral("TYPE2");
    dm.FilterID = *mobileSource_;
    dm.dxClientProj.setFiltered(true);
    dm.dxClientProj.first();
    reselect();
    // If the earlier project isn't among this client's rows, reselect() has just cleared the key
    // and the box has no current row. Choosing row 0 now, with reselecting_ false again, runs the
    // box's handler, which stores that row's REC_ID.
    if (!mobileSourceProject_ && cbMobileSourceProject->count() > 0)
        cbMobileSourceProject->setCurrentIndex(0);
}

// Puts the stored keys back into the four boxes. The phone's keys are cleared when their row is
// gone, since the client may have left, whereas the desktop's keys are kept: deskTarget_ may be
// -1, whose row exists only in direction 1, and clearing it would lose the choice when the
// direction changes.
void SyncTabWidget::reselect()
{
    reselecting_ = true;
    selectKey(cbDeskSourceProject, serverProjModel_, "PROJECT_ID", deskSource_);
    selectKey(cbDeskTargetProject, serverProjModel_, "PROJECT_ID", deskTarget_);
    selectKey(cbMobileSource, clientModel_, "CLIENT_ID", mobileSource_);
    if (cbMobileSource->currentIndex() < 0)
        mobileSource_.reset();
    selectKey(cbMobileSourceProject, clientProjModel_, "REC_ID", mobileSourceProject_);
    if (cbMobileSourceProject->currentIndex() < 0)
        mobileSourceProject_.reset();
    reselecting_ = false;
}

void SyncTabWidget::setDeskSource(int projectId)
{
    deskSource_ = projectId;
    reselect();
}

void SyncTabWidget::setDeskTarget(int projectId)
{
    deskTarget_ = projectId;
    reselect();
}

// The project key is cleared before the filter is applied, so that the new client starts with the
// first of its own projects instead of a key chosen for another one.
void SyncTabWidget::setMobileSource(int clientId)
{
    mobileSource_ = clientId;
    mobileSourceProject_.reset();
    cbMobileSourcePropertiesChange();
}

// Expects a row of the client chosen now: reselect() drops a REC_ID that the filtered list doesn't
// hold.
void SyncTabWidget::setMobileSourceProject(int recId)
{
    mobileSourceProject_ = recId;
    reselect();
}

// Compares CLIENT_ID itself over the stored rows, so the answer doesn't depend on which client the
// lookup filter is set to. The number in each pair is the REC_ID, the key within dxClientProj, and
// not the phone's PROJECT_ID.
QList<QPair<int, QString>> SyncTabWidget::targetChoices(int clientId) const
{
    QList<QPair<int, QString>> out;
    const db::MemTable& p = dmMain->dxClientProj;
    for (int r = 0; r < p.storedRowCount(); ++r)
        if (fieldAt(p, r, "CLIENT_ID").toInt() == clientId)
            out.append({fieldAt(p, r, "REC_ID").toInt(), projectNameAt(p, r)});
    return out;
}

// Stores the target as a REC_ID; bnStartSyncClick turns it into the phone's PROJECT_ID when
// sending. An unknown client changes nothing, so an editor that closes after its client has left
// does no harm to other rows.
void SyncTabWidget::setClientTarget(int clientId, int recId)
{
    db::MemTable& c = dmMain->dxClient;
    for (int r = 0; r < c.storedRowCount(); ++r)
        if (fieldAt(c, r, "CLIENT_ID").toInt() == clientId)
            c.setValueAt(r, c.fieldIndex(QStringLiteral("REC_ID")), recId);
}

// The log button and the conflicts button are left out and stay usable during a transfer.
void SyncTabWidget::setBusy(bool busy)
{
    for (QWidget* wdg : std::initializer_list<QWidget*>{cbTypeSync, cbSyncAddress, pcSource, pcTarget, bnStartSync})
        wdg->setEnabled(!busy);
}

// Checks the choices, then goes one of two ways. In direction 1 it only sends a request and
// returns; importProject does the rest when the phone's project has arrived. In direction 0 it
// builds the messages for all listed clients and hands them to the server, which reports steps and
// the end through callbacks.
void SyncTabWidget::bnStartSyncClick()
{
    TdmMain& dm = *dmMain;
    auto warn = [this](LocRes key) {
        ui::messageBox(GetUIString(key), GetUIString(sWarning), int(ui::Button::Ok), ui::Icon::Warning,
                       ui::Button::None, &w_);
    };
    const int type = cbTypeSync->currentIndex();
    if (type < 0)
        return warn(sWarnSync1);
    // A target being chosen in the grid is taken first (its editor commits on losing focus).
    if (QWidget* f = QApplication::focusWidget(); f && grdMobileTargProj->isAncestorOf(f))
        bnStartSync->setFocus();
    if (type == 1) {
        if (!mobileSource_)
            return warn(sWarnSync3);
        if (!mobileSourceProject_)
            return warn(sWarnSync4);
        if (!deskTarget_)
            return warn(sWarnSync2);
        // The chosen key is a REC_ID of the desktop's own table, while the phone knows its
        // projects by PROJECT_ID, so the one is translated into the other before asking.
        int projectId = 0;
        const db::MemTable& p = dm.dxClientProj;
        for (int r = 0; r < p.storedRowCount(); ++r)
            if (fieldAt(p, r, "REC_ID").toInt() == *mobileSourceProject_)
                projectId = fieldAt(p, r, "PROJECT_ID").toInt();
        // Replacing an existing project needs the user's Yes, with No as the default button. For
        // -1, a new project, nothing is overwritten and no question comes.
        if (*deskTarget_ > 0) {
            const QString name = dm.ADOConnectionM.scalar(QStringLiteral("SELECT PROJ_NAME FROM PROJ WHERE PROJ_ID = ?"),
                                                          {{{}, *deskTarget_}})
                                     .toString();
            if (ui::messageBox(text::Format(GetUIString(sSyncReplaceProject), {name}), GetUIString(sWarning),
                               ui::Button::Yes | ui::Button::No, ui::Icon::Question, ui::Button::No, &w_)
                != ui::Button::Yes)
                return;
        }
        // The target is copied because the boxes stay enabled while the phone answers: a choice
        // changed meanwhile must not redirect the project already confirmed.
        importTarget_ = *deskTarget_;
        pbSync->setRange(0, 6);
        pbSync->setValue(0);
        if (!server_->requestProject(*mobileSource_, projectId))
            warn(sWarnSync3);
        return;
    }
    if (!deskSource_)
        return warn(sWarnSync2);
    const db::MemTable& c = dm.dxClient;
    if (c.storedRowCount() == 0)
        return warn(sWarnSync3);
    // Every client receives "INIT_PROJ": each needs a target.
    for (int r = 0; r < c.storedRowCount(); ++r)
        if (fieldAt(c, r, "REC_ID").isNull())
            return warn(sWarnSync4);
    // From here on both the wait cursor and the disabled controls have to be undone on each way
    // out: in the catch below if building fails, otherwise in the last callback given to
    // sendProject.
    StartWait();
    setBusy(true);
    pbSync->setRange(0, 8);
    pbSync->setValue(0);
    // Keyed by SOCKET_HANDLE, so each connection gets its own opening line, while the project's
    // data is built once for all clients.
    std::map<int, QByteArray> targets;
    ProjectForMobile messages;
    try {
        QStringList clientNos;
        for (int r = 0; r < c.storedRowCount(); ++r)
            clientNos << fieldAt(c, r, "CLIENT_NO").toString();
        messages = buildProjectForMobile(dm.ADOConnectionM, dm.ADOConnectionA, *deskSource_, clientNos);
        const QString id = desktopId(dm.ADOConnectionM);
        const db::MemTable& p = dm.dxClientProj;
        for (int r = 0; r < c.storedRowCount(); ++r) {
            const int rec = fieldAt(c, r, "REC_ID").toInt();
            // Example: a client whose REC_ID is 5 gets the PROJECT_ID of the dxClientProj row with
            // REC_ID 5. If that row holds 0, the target sent is 0, the number of the new-project
            // row.
            int target = 0;
            for (int k = 0; k < p.storedRowCount(); ++k)
                if (fieldAt(p, k, "REC_ID").toInt() == rec)
                    target = fieldAt(p, k, "PROJECT_ID").toInt();
            targets[fieldAt(c, r, "SOCKET_HANDLE").toInt()] =
                initProjLine(fieldAt(c, r, "CLIENT_NO").toString(), id, target, messages.projectRecord);
        }
    } catch (const std::exception& e) {
        setBusy(false);
        StopWait();
        ShowTrace(e);
        return;
    }
    // Targets and data are moved into the server because sending goes on by callbacks; neither may
    // be used here afterwards. The first callback advances the bar, the second ends the busy state
    // and refreshes the list of phones.
    server_->sendProject(
        std::move(targets), std::move(messages.data), sendPause_, [this] { pbSync->setValue(pbSync->value() + 1); },
        [this] {
            setBusy(false);
            StopWait();
            dmMain->dxClient.first();
            refreshKnownPhones();
        });
}

void SyncTabWidget::bnShowLogClick()
{
    edLog->setVisible(bnShowLog->isChecked());
}

// Gets the whole list of waiting clients each time, not just the new ones. An empty list withdraws
// the box; otherwise one box is made on first need and then fed with each later list.
void SyncTabWidget::showQuestions(const std::vector<ClientQuestion>& waiting)
{
    // Scripted answers (tests): one question per client newly listed,
    // answered from the event loop as a box would be.
    if (dynamic_cast<ui::ScriptedDialogs*>(&ui::dialogs())) {
        // The answer arrives later through an object owned by the main window, so the tab may be
        // gone by then; the guarded pointer turns such an answer into nothing.
        QPointer<SyncTabWidget> self(this);
        for (const ClientQuestion& q : waiting) {
            // As the list repeats clients still waiting, the ids already asked are remembered, and
            // a client gets one scripted question, not one per call.
            if (scriptedAsked_.contains(q.id))
                continue;
            scriptedAsked_.insert(q.id);
            const QString text = text::Format(GetUIString(sSyncAcceptClient), {q.name, q.address});
            openQuestion(&w_, GetUIString(sSync), text, [self, id = q.id](ui::Button b) {
                if (self)
                    self->server_->acceptAnswer(id, b == ui::Button::Yes);
            });
        }
        return;
    }
    // The box stays beside the window, not modal: the user goes on working,
    // clients already accepted are served meanwhile.
    if (waiting.empty()) {
        withdrawQuestion();
        return;
    }
    if (!questions_) {
        questions_ = new SyncQuestionsBox(&w_);
        // The user may close the box without answering. It is then deleted, and the destroyed
        // handler below releases the clients it held.
        questions_->setAttribute(Qt::WA_DeleteOnClose);
        connect(questions_, &SyncQuestionsBox::answered, this, [this](int id, bool yes) { server_->acceptAnswer(id, yes); });
        connect(questions_, &SyncQuestionsBox::refuseOthers, this, [this](int id) { server_->refuseAllBut(id); });
        // The rows the user has before them keep their clients as shown.
        connect(questions_, &SyncQuestionsBox::held, this, [this](const QSet<int>& ids) {
            // Each signal carries the complete set, which replaces the earlier one, so an empty
            // set releases all rows.
            if (server_)
                server_->handler().holdQuestions(ids);
        });
        connect(questions_, &QObject::destroyed, this, [this] {
            if (server_)
                server_->handler().holdQuestions({});
        });
    }
    // The rows are set before the box is shown, so it never appears empty.
    questions_->setQuestions(waiting);
    questions_->show();
}

// Hiding takes the box from the screen at once and deleteLater frees it later. The pointer is
// cleared immediately, so a following showQuestions makes a new box instead of filling one about
// to go. The held clients are released here without waiting for the deletion.
void SyncTabWidget::withdrawQuestion()
{
    // The box may be withdrawn from inside its own button's handler: it
    // goes once that has returned.
    if (questions_) {
        questions_->hide();
        questions_->deleteLater();
    }
    questions_ = nullptr;
    if (server_)
        server_->handler().holdQuestions({});
}

// Lines are added while the log is hidden too, so opening it shows what happened before.
void SyncTabWidget::log(const QString& line)
{
    edLog->appendPlainText(line);
}

// Stays at the maximum when more steps come than the range has: at 6 of 6 a further step leaves 6.
void SyncTabWidget::progressStep()
{
    pbSync->setValue(std::min(pbSync->maximum(), pbSync->value() + 1));
}

void SyncTabWidget::progressReset()
{
    pbSync->setValue(0);
}

// With 150 of 400 records the bar reads "150 / 400"; at 400 of 400, or with a total of 0, it
// returns to the percentage. Numbers are written in the user's locale.
void SyncTabWidget::readingProgress(int done, int total)
{
    // A large message is read away from the window: its records counted on
    // the bar's text, the steps staying as they are.
    if (total > 0 && done < total)
        pbSync->setFormat(QStringLiteral("%1 / %2").arg(QLocale().toString(done), QLocale().toString(total)));
    else
        pbSync->setFormat(QStringLiteral("%p%"));
}

// Logs at once but shows the box from the event loop, with the message copied into the callback.
// The tab is the timer's context, so a tab destroyed in between shows no box.
void SyncTabWidget::receiveError(const QString& message)
{
    log(QStringLiteral("Error: ") + message);
    // Not inside the socket's read handler.
    QTimer::singleShot(0, this, [this, message] {
        ui::messageBox(GetUIString(sReceiveError) + QStringLiteral(":\r\n") + message, GetUIString(sError), int(ui::Button::Ok),
                       ui::Icon::Error, ui::Button::None, &w_);
    });
}

void SyncTabWidget::info(const QString& given)
{
    // The end of a receive lists what both sides changed.
    QString text = given;
    // The exchange empties afterReceive_ as it is read, so the conflict text that importProject
    // left appears in one message and not again in the next.
    if (!afterReceive_.isEmpty())
        text += QStringLiteral("\r\n\r\n") + std::exchange(afterReceive_, QString());
    QTimer::singleShot(0, this, [this, text] {
        ui::messageBox(text, GetUIString(sInfo), int(ui::Button::Ok), ui::Icon::Information, ui::Button::None, &w_);
    });
}

// Imports the received project into the target fixed by bnStartSyncClick and brings the window up
// to date. A failed import returns false before anything shown is touched.
bool SyncTabWidget::importProject(const QString& clientNo)
{
    TdmMain& dm = *dmMain;
    MobileImportOptions o;
    o.master = &dm.ADOConnectionM;
    o.templateDir = programDir();
    o.projectsFolder = dataDir();
    const QString path = dm.ADOConnectionM.scalar(QStringLiteral("SELECT PARAM_VALUE FROM CONFIG WHERE PARAM_NAME = ?"),
                                                  {{{}, QStringLiteral("PROJ_PATH")}})
                             .toString()
                             .trimmed();
    // A folder set in CONFIG takes precedence over the data folder; a missing or blank setting
    // leaves the default. The path is turned to forward slashes, as Qt expects.
    if (!path.isEmpty())
        o.projectsFolder = QDir::fromNativeSeparators(path);
    o.target = importTarget_;
    o.desktopId = desktopId(dm.ADOConnectionM);
    o.clientNo = clientNo;
    // When the target is the project now open, the import works through the connection already in
    // use. All three conditions count: -1 is no existing project, and a matching number alone
    // doesn't mean that its database is open.
    const bool intoOpen = importTarget_ > 0 && importTarget_ == w_.fProjectID && dm.ADOConnection.isOpen();
    if (intoOpen)
        o.openProject = &dm.ADOConnection;
    const MobileImportResult r = ImportMobileProject(dm, dm.ADOConnectionA, o);
    if (!r.ok)
        return false;
    // Kept for the next info(), which adds it to the message at the end of the receive.
    afterReceive_ = r.conflictText;
    refreshKnownPhones();
    if (!r.conflictText.isEmpty())
        log(r.conflictText);
    if (w_.backstage)
        w_.backstage->addGalleryItem(r.projectId);
    // The window still shows the data from before the import, so it is reloaded, but only if its
    // own project was the target.
    if (intoOpen)
        w_.reloadProjectData();
    return true;
}

// In direction 1 the first phone to identify itself becomes the source without a click. Later ones
// don't displace it, nor a client the user has chosen.
void SyncTabWidget::clientIdentified(int clientId)
{
    if (cbTypeSync->currentIndex() == 1 && !mobileSource_)
        setMobileSource(clientId);
    refreshKnownPhones();
}

// Merges three sources by the phone's number: phones with texts held in the open project, phones
// accepted by the user, and the clients connected now. The last source only adds names, so a
// connected client found in neither of the others gets no entry.
void SyncTabWidget::refreshKnownPhones()
{
    TdmMain& dm = *dmMain;
    std::vector<KnownPhonesPanel::Phone> phones;
    // Finds the phone's entry or appends one. The reference is valid only until the next append,
    // which may move the vector's contents, so it is used at once and not kept.
    const auto phoneOf = [&](const QString& no) -> KnownPhonesPanel::Phone& {
        for (KnownPhonesPanel::Phone& p : phones)
            if (p.no == no)
                return p;
        return phones.emplace_back(KnownPhonesPanel::Phone{no, {}, {}, 0});
    };
    if (dm.ADOConnection.isOpen())
        for (const auto& [no, persons] : heldPhones(dm.ADOConnection))
            phoneOf(no).persons = persons;
    for (const auto& [no, address] : server_->handler().acceptedClients()) {
        KnownPhonesPanel::Phone& p = phoneOf(no);
        // Several addresses accepted for one number are joined into one text, separated by commas.
        p.addresses += (p.addresses.isEmpty() ? QString() : QStringLiteral(", ")) + address;
    }
    // A phone connected now shows the name it gives itself.
    const db::MemTable& c = dm.dxClient;
    if (c.active())
        for (int r = 0; r < c.storedRowCount(); ++r)
            for (KnownPhonesPanel::Phone& p : phones)
                if (fieldAt(c, r, "CLIENT_NO").toString() == p.no)
                    p.name = shownClientName(fieldAt(c, r, "CLIENT_NAME").toString());
    knownPhones_->setPhones(phones);
    refreshConflicts();
}

// Counts the conflicts stored in the open project and shows the button only if there are some.
// With no project open, or when reading fails, the count stays 0 and the button is hidden.
void SyncTabWidget::refreshConflicts()
{
    TdmMain& dm = *dmMain;
    size_t waiting = 0;
    try {
        if (dm.ADOConnection.isOpen())
            waiting = storedConflicts(dm.ADOConnection).size();
    } catch (const std::exception& e) {
        ShowTrace(e);
    }
    bnSyncConflicts->setText(formatText(GetUIString(sSyncShowConflicts), {QString::number(waiting)}));
    bnSyncConflicts->setVisible(waiting > 0);
}

void SyncTabWidget::bnSyncConflictsClick()
{
    TdmMain& dm = *dmMain;
    if (!dm.ADOConnection.isOpen())
        return;
    // The dialog runs modally on the open project's connection, so the count and the window's data
    // are refreshed only after it has closed.
    SyncConflictsDialog d(dm.ADOConnection, this);
    d.exec();
    refreshConflicts();
    // A choice may have changed or deleted records of the open project.
    w_.reloadProjectData();
}

// A phone is remembered in two places, the open project and the list of accepted clients. The
// second is cleared even if the first fails or no project is open; the list is then read anew, so
// it shows what really remains.
void SyncTabWidget::forgetPhoneClicked(const QString& clientNo)
{
    TdmMain& dm = *dmMain;
    try {
        if (dm.ADOConnection.isOpen())
            forgetPhone(dm.ADOConnection, clientNo);
    } catch (const std::exception& e) {
        ShowTrace(e);
    }
    server_->handler().forgetAccepted(clientNo);
    log(QStringLiteral("Server: phone %1 forgotten").arg(clientNo));
    refreshKnownPhones();
}

// Registers the function by which the main window gets its sync tab. It has to run before the
// backstage asks for that tab; the widget is created only on that call.
void installSyncTab()
{
    mainHooks().syncTab = [](TfmMain& window, QWidget* page) -> std::unique_ptr<SyncTab> {
        auto* tab = new SyncTabWidget(window, page);
        // Spacers are removed from the last index down, because taking an item out shifts those
        // after it. takeAt hands the item over, hence the delete. The tab then goes in at index 1
        // with stretch 1.
        if (auto* l = qobject_cast<QBoxLayout*>(page->layout())) {
            // The tab fills the page below its title.
            for (int i = l->count() - 1; i >= 0; --i)
                if (l->itemAt(i)->spacerItem())
                    delete l->takeAt(i);
            l->insertWidget(1, tab, 1);
        }
        // The page owns the widget; the backstage holds a handle that does not.
        struct Handle : SyncTab {
            // The page may delete the widget while the handle still exists; the pointer is then
            // null, and start and StopSyncServer do nothing.
            QPointer<SyncTabWidget> tab;
            void start() override { if (tab) tab->start(); }
            void StopSyncServer() override { if (tab) tab->StopSyncServer(); }
        };
        auto h = std::make_unique<Handle>();
        h->tab = tab;
        return h;
    };
}

} // namespace kl::sync
