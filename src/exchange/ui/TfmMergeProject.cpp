#include "exchange/ui/TfmMergeProject.h"

#include "common/MainState.h"
#include "common/report/ShowTrace.h"
#include "common/strings/Localizer.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "database/newproject/NewProject.h"
#include "exchange/ui/CopyRunner.h"
#include "platform/core/Paths.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/text/Format.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ModalRunner.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kl {

namespace {

// Columns of the project table.
enum Col { cSelect, cId, cName, cNotes, cLang, cPersons, cCreated };
constexpr int kFileRole = Qt::UserRole + 1;
constexpr int kDocsRole = Qt::UserRole + 2;

} // namespace

TfmMergeProject::TfmMergeProject(const MergeEnv& env, QWidget* parent) : CopyDialog(env, parent)
{
    setObjectName(QStringLiteral("fmMergeProject"));
    auto* main = new QVBoxLayout(this);
    lblProjects_ = new QLabel;
    main->addWidget(lblProjects_);
    grdProjects = copyNamed(new QTreeWidget, "grdProjects");
    grdProjects->setRootIsDecorated(false);
    grdProjects->setColumnCount(7);
    grdProjects->setAlternatingRowColors(true);
    main->addWidget(grdProjects, 1);
    connect(grdProjects, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem*, int column) {
        if (column == cSelect && !filling_)
            grdProjectsDBTableView1SELECTPropertiesChange();
    });

    auto* targetRow = new QHBoxLayout;
    lblTarget_ = new QLabel;
    cbTypeMerge = copyNamed(new QComboBox, "cbTypeMerge");
    cbTypeMerge->setMinimumWidth(260);
    targetRow->addWidget(lblTarget_);
    targetRow->addWidget(cbTypeMerge, 1);
    main->addLayout(targetRow);
    connect(cbTypeMerge, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_)
            cbTypeMergePropertiesChange();
    });

    lblTarget_->setBuddy(cbTypeMerge);

    dxLayoutControl1Group1 = copyNamed(new QGroupBox, "dxLayoutControl1Group1");
    auto* f = new QFormLayout(dxLayoutControl1Group1);
    addTargetFields(f, {"edProjectName", "edProjectFile", "bnProjectFile", "edProjectDocFolder", "bnProjectDocFolder",
                        "edProjectNotes"});
    edProjectName = targetName_;
    edProjectFile = targetFile_;
    bnProjectFile = targetFileButton_;
    edProjectDocFolder = targetFolder_;
    bnProjectDocFolder = targetFolderButton_;
    edProjectNotes = targetNotes_;
    edProjectNotes->setMaximumHeight(70);
    cbProjectLang = copyNamed(new QComboBox, "cbProjectLang");
    lblLang_ = new QLabel;
    lblLang_->setBuddy(cbProjectLang);
    f->addRow(lblLang_, cbProjectLang);
    main->addWidget(dxLayoutControl1Group1);
    dxLayoutControl1Group1->hide();

    cbOpenMode = copyNamed(new QCheckBox, "cbOpenMode");
    main->addWidget(cbOpenMode);
    addRunRow(main, "lciMergeProgress", "pbMerge", "bnOk", "bnCancel");
    lciMergeProgress = progressCaption_;
    pbMerge = progressBar_;
    bnOk = runButton_;
    bnCancel = closeButton_;
    connect(bnOk, &QPushButton::clicked, this, [this] { RunMerge(); });
    resize(860, 600);
}

TfmMergeProject::~TfmMergeProject() = default;

void TfmMergeProject::fillProjects()
{
    filling_ = true;
    grdProjects->clear();
    if (env_.master) {
        db::Statement st(*env_.master,
                         QStringLiteral("SELECT P.PROJ_ID, P.PROJ_NAME, P.NOTES, P.PERS_COUNT, P.CREATE_DATE, P.FILE_NAME, "
                                        "P.DOC_PATH, L.LANG_NAME FROM PROJ AS P INNER JOIN LANG AS L ON P.LANG_ID = L.LANG_ID "
                                        "WHERE P.IS_EXAMPLE = 0 ORDER BY P.PROJ_ID"));
        while (st.step()) {
            const QDateTime created = QDateTime::fromString(st.text(4), Qt::ISODate);
            auto* item = new QTreeWidgetItem(QStringList{QString(), QString::number(st.int64(0)), st.text(1), st.text(2),
                                                         st.text(7), QString::number(st.int64(3)),
                                                         created.isValid() ? created.date().toString(Qt::ISODate) : st.text(4)});
            item->setCheckState(cSelect, Qt::Unchecked);
            item->setData(cSelect, Qt::UserRole, st.int64(0));
            item->setData(cSelect, kFileRole, st.text(5));
            item->setData(cSelect, kDocsRole, st.text(6));
            grdProjects->addTopLevelItem(item);
        }
    }
    grdProjects->header()->resizeSections(QHeaderView::ResizeToContents);
    cbTypeMerge->clear();
    targets_.clear();
    cbTypeMerge->setCurrentIndex(-1);
    dxLayoutControl1Group1->hide();
    filling_ = false;
}

void TfmMergeProject::start()
{
    LocalizeCaptions();
    applyMainFont(this);
    cbProjectLang->clear();
    if (env_.master) {
        db::Statement st(*env_.master, QStringLiteral("SELECT LANG_ID, LANG_NAME, LOCALE_ID FROM LANG ORDER BY LANG_ID"));
        while (st.step())
            cbProjectLang->addItem(st.text(1), st.int64(0));
    }
    cbProjectLang->setCurrentIndex(-1);
    lciMergeProgress->hide();
    pbMerge->hide();
}

void TfmMergeProject::LocalizeCaptions()
{
    setWindowTitle(GetUIString(sMergeHint));
    bnOk->setText(QStringLiteral("OK"));
    bnCancel->setText(GetUIString(sCancel));
    lblProjects_->setText(GetUIString(sMergeSpecify));
    lblTarget_->setText(GetUIString(sMergeWhere));
    cbOpenMode->setText(GetUIString(sMergeOpen));
    dxLayoutControl1Group1->setTitle(GetUIString(sMergeNewProps));
    localizeTargetFields();
    lblLang_->setText(GetUIString(sLanguage));
    grdProjects->setHeaderLabels({QString(), QStringLiteral("ID"), GetUIString(sEvenTypeName), GetUIString(sDescription),
                                  GetUIString(sLanguage), GetUIString(sNumberPers), GetUIString(sCreateDate)});
    grdProjects->headerItem()->setToolTip(cSelect, GetUIString(sSelect));
}

void TfmMergeProject::grdProjectsDBTableView1SELECTPropertiesChange()
{
    filling_ = true;
    cbTypeMerge->clear();
    targets_.clear();
    for (int i = 0; i < grdProjects->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = grdProjects->topLevelItem(i);
        if (item->checkState(cSelect) != Qt::Checked)
            continue;
        targets_ << TProjObj{item->data(cSelect, Qt::UserRole).toInt(), item->text(cName)};
        cbTypeMerge->addItem(item->text(cName));
    }
    targets_ << TProjObj{0, GetUIString(sNewProj)};
    cbTypeMerge->addItem(GetUIString(sNewProj));
    cbTypeMerge->setCurrentIndex(-1);
    dxLayoutControl1Group1->hide();
    filling_ = false;
}

void TfmMergeProject::cbTypeMergePropertiesChange()
{
    const bool newProject = cbTypeMerge->currentIndex() >= 0 && cbTypeMerge->currentIndex() == cbTypeMerge->count() - 1;
    dxLayoutControl1Group1->setVisible(newProject);
    if (newProject && edProjectFile->text().isEmpty()) {
        // A proposal the user may change.
        const QString folder = copyProjectsFolder(env_.master);
        QString base = QStringLiteral("Merge");
        QString file = folder + QLatin1Char('/') + base + QStringLiteral(".kldb");
        for (int n = 1; QFileInfo::exists(file); ++n)
            file = folder + QLatin1Char('/') + base + QStringLiteral("(Copy %1).kldb").arg(n);
        edProjectFile->setText(file);
        edProjectDocFolder->setText(QFileInfo(file).path() + QLatin1Char('/') + copyBaseName(file) + QStringLiteral("_files"));
    }
}

void TfmMergeProject::tick(int projId, bool on)
{
    for (int i = 0; i < grdProjects->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = grdProjects->topLevelItem(i);
        if (item->data(cSelect, Qt::UserRole).toInt() == projId)
            item->setCheckState(cSelect, on ? Qt::Checked : Qt::Unchecked);
    }
}

void TfmMergeProject::chooseTarget(int projId)
{
    for (int i = 0; i < targets_.size(); ++i)
        if (targets_[i].ProjId == projId)
            cbTypeMerge->setCurrentIndex(i);
}

bool TfmMergeProject::RunMerge()
{
    if (runner_->running() || !env_.master)
        return false;
    QList<QTreeWidgetItem*> tickedRows;
    for (int i = 0; i < grdProjects->topLevelItemCount(); ++i)
        if (grdProjects->topLevelItem(i)->checkState(cSelect) == Qt::Checked)
            tickedRows << grdProjects->topLevelItem(i);
    auto error = [this](const QString& text) {
        ui::messageBox(text, GetUIString(sError), static_cast<int>(ui::Button::Ok), ui::Icon::Error, ui::Button::None, this);
        return false;
    };
    if (tickedRows.size() < 2)
        return error(GetUIString(sMergeFewProjects));
    if (!validate({cbTypeMerge}))
        return false;
    const bool newProject = cbTypeMerge->currentIndex() == cbTypeMerge->count() - 1;
    if (newProject && !validate({cbProjectLang, edProjectDocFolder, edProjectFile, edProjectName}))
        return false;
    const TProjObj chosen = targets_.value(cbTypeMerge->currentIndex());

    // The target and the sources are checked before anything is made.
    const NewProjectDetails details = targetDetails(cbProjectLang->currentData().toInt());
    if (newProject) {
        runFile_ = details.file;
        runFolder_ = details.folder;
    } else {
        QTreeWidgetItem* row = nullptr;
        for (QTreeWidgetItem* item : tickedRows)
            if (item->data(cSelect, Qt::UserRole).toInt() == chosen.ProjId)
                row = item;
        if (!row)
            return false;
        runFile_ = row->data(cSelect, kFileRole).toString();
        runFolder_ = row->data(cSelect, kDocsRole).toString();
        if (!acceptProjectFile(this, runFile_))
            return false;
    }
    QList<copy::JobSource> sources;
    for (QTreeWidgetItem* item : tickedRows) {
        const int id = item->data(cSelect, Qt::UserRole).toInt();
        if (!newProject && id == chosen.ProjId)
            continue;
        // The master row as it stands now; a vanished one is passed over.
        const QVariant file = env_.master->scalar(QStringLiteral("SELECT FILE_NAME FROM PROJ WHERE PROJ_ID = ?"), {{{}, id}});
        if (file.isNull())
            continue;
        const QString path = file.toString();
        if (copy::sameProjectFile(path, runFile_))
            return error(text::Format(GetUIString(sCopySameFile), {QDir::toNativeSeparators(path)}));
        if (!acceptProjectFile(this, path))
            return false;
        sources << copy::JobSource{id, item->text(cName), path, {}};
    }

    NewTarget = false;
    TargetProjId = chosen.ProjId;
    WorkNote note;
    note.kind = QStringLiteral("merge");
    QStringList names;
    for (const copy::JobSource& s : sources)
        names << s.name;
    note.subject = names.join(QStringLiteral(", "));
    if (newProject) {
        if (!makeTarget(details, note))
            return false;
        NewTarget = true;
        TargetProjId = -1;
        runFile_ = pendingTarget().buildFile;
    } else {
        note.projectId = chosen.ProjId;
        note.target = chosen.ProjName;
    }

    copy::JobOptions o;
    o.targetFile = runFile_;
    o.docFolder = runFolder_;
    o.newTarget = NewTarget;
    o.sources = sources;
    o.variant = copy::Variant::Merge;
    startRun(o, GetUIString(sMergeHint), note);
    return true;
}

void TfmMergeProject::runFinished(const copy::JobResult& r)
{
    setInputsEnabled(true);
    if (r.ok) {
        TargetProjId = storeTarget(TargetProjId, r.persons);
        if (TargetProjId <= 0) {
            NewTarget = false;
            return;
        }
        if (!closeWhenDone_)
            showCopyOutcome(this, GetUIString(sInfo), GetUIString(sMergeHint), GetUIString(sMergeDone),
                            GetUIString(sMergeIncomplete), r.problems);
        done(QDialog::Accepted);
        return;
    }
    // A target this run made goes again; an existing one was rolled back
    // whole, the files copied into its folder removed.
    dropMadeTarget();
    if (NewTarget) {
        TargetProjId = -1;
        NewTarget = false;
    }
    lciMergeProgress->hide();
    pbMerge->hide();
    endFailedRun(r, GetUIString(sMergeFailed));
}

void TfmMergeProject::setInputsEnabled(bool on)
{
    for (QWidget* w : std::initializer_list<QWidget*>{grdProjects, cbTypeMerge, cbOpenMode, dxLayoutControl1Group1, bnOk})
        w->setEnabled(on);
}



MergeOutcome ShowMergeProject(QWidget* parent)
{
    TfmMergeProject form(CopyEnv::current(), parent);
    form.start();
    form.fillProjects();
    MergeOutcome out;
    if (ui::execModal(form) == QDialog::Accepted && form.TargetProjId > 0) {
        out.projectId = form.TargetProjId;
        out.created = form.NewTarget;
        out.open = form.cbOpenMode->isChecked();
    }
    return out;
}

} // namespace kl
