#include "exchange/ui/TfmImportNew.h"

#include "common/MainState.h"
#include "common/strings/Localizer.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "common/utils/SystemInfo.h"
#include "exchange/import/CodePageChoice.h"
#include "exchange/import/Gedcom7Rows.h"
#include "exchange/import/GedzipPackage.h"
#include "exchange/import/ImportNet.h"
#include "exchange/import/MediaFiles.h"
#include "exchange/import/ProjectImport.h"
#include "platform/core/Paths.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/settings/Registry.h"
#include "platform/text/Format.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/WaitCursor.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCloseEvent>
#include <QSet>
#include <QComboBox>
#include <QCoreApplication>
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
#include <QRadioButton>
#include <QStackedWidget>
#include <QThread>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWizardPage>

namespace kl {

namespace {

template <class T>
T* named(T* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QWidget* withButton(QLineEdit* edit, QToolButton* button)
{
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(edit, 1);
    row->addWidget(button);
    button->setText(QStringLiteral("…"));
    // A path may be typed or pasted as well as chosen with the button.
    return box;
}

QLabel* plainLabel(const char* name)
{
    auto* l = named(new QLabel, name);
    l->setWordWrap(true);
    l->setTextFormat(Qt::PlainText);
    return l;
}

// The file name without its folder, every occurrence of its extension removed.
QString baseOf(const QString& file)
{
    const QFileInfo fi(file);
    QString name = fi.fileName();
    if (!fi.suffix().isEmpty())
        name.remove(QLatin1Char('.') + fi.suffix());
    return name;
}

} // namespace

TfmImportNew::TfmImportNew(const ImportEnv& env, QWidget* parent) : QWizard(parent), env_(env)
{
    setObjectName(QStringLiteral("fmImportNew"));
    setWizardStyle(QWizard::ClassicStyle);
    setOption(QWizard::HaveHelpButton, false);
    setOption(QWizard::HaveCustomButton1, true);
    setOption(QWizard::NoBackButtonOnStartPage, true);
    // Back goes through the same checks as Next: our own button.
    setButtonLayout({QWizard::Stretch, QWizard::CustomButton1, QWizard::NextButton, QWizard::FinishButton,
                     QWizard::CancelButton});
    connect(this, &QWizard::customButtonClicked, this, [this](int which) {
        if (which == QWizard::CustomButton1)
            goBack();
    });
    buildFilePage();
    buildProjectPage();
    buildProgressPage();
    buildFinishPage();
    setStartId(wcpFileSelect);
    resize(640, 520);
}

void TfmImportNew::buildFilePage()
{
    // Page 1: the kind of source and the file.
    auto* p1 = named(new QWizardPage, "wcpFileSelect");
    auto* l1 = new QVBoxLayout(p1);
    rbType1 = named(new QRadioButton, "rbType1");
    rbType2 = named(new QRadioButton, "rbType2");
    rbType3 = named(new QRadioButton, "rbType3");
    lblType1 = plainLabel("lblType1");
    lblType2 = plainLabel("lblType2");
    lblType3 = plainLabel("lblType3");
    for (auto [rb, lb] : {std::pair{rbType1, lblType1}, std::pair{rbType2, lblType2}, std::pair{rbType3, lblType3}}) {
        l1->addWidget(rb);
        lb->setContentsMargins(24, 0, 0, 6);
        l1->addWidget(lb);
        connect(rb, &QRadioButton::clicked, this, &TfmImportNew::rbType1Click);
    }
    rbType1->setChecked(true);
    lblFileName = plainLabel("lblFileName");
    edFileName = named(new QLineEdit, "edFileName");
    bnFileName = named(new QToolButton, "bnFileName");
    lblDocFolder = plainLabel("lblDocFolder");
    edDocFolder = named(new QLineEdit, "edDocFolder");
    bnDocFolder = named(new QToolButton, "bnDocFolder");
    l1->addSpacing(8);
    l1->addWidget(lblFileName);
    l1->addWidget(withButton(edFileName, bnFileName));
    l1->addWidget(lblDocFolder);
    l1->addWidget(withButton(edDocFolder, bnDocFolder));
    lblMediaFolder = plainLabel("lblMediaFolder");
    edMediaFolder = named(new QLineEdit, "edMediaFolder");
    bnMediaFolder = named(new QToolButton, "bnMediaFolder");
    cbDownloadMedia = named(new QCheckBox, "cbDownloadMedia");
    l1->addWidget(lblMediaFolder);
    l1->addWidget(withButton(edMediaFolder, bnMediaFolder));
    l1->addWidget(cbDownloadMedia);
    lblMediaFolder->setBuddy(edMediaFolder);
    connect(bnMediaFolder, &QToolButton::clicked, this, [this] {
        const QString f = ui::dialogs().folder(this, GetUIString(sSelectFolder), edMediaFolder->text());
        if (!f.isEmpty())
            edMediaFolder->setText(f);
    });
    l1->addStretch(1);
    lblFileName->setBuddy(edFileName);
    lblDocFolder->setBuddy(edDocFolder);
    lblDocFolder->hide();
    edDocFolder->parentWidget()->hide();
    connect(bnFileName, &QToolButton::clicked, this, &TfmImportNew::edFileNamePropertiesButtonClick);
    connect(edFileName, &QLineEdit::textChanged, this, [this] {
        if (currentId() == wcpFileSelect)
            button(QWizard::NextButton)->setEnabled(!edFileName->text().trimmed().isEmpty());
    });
    connect(bnDocFolder, &QToolButton::clicked, this, &TfmImportNew::edDocFolderPropertiesButtonClick);
    setPage(wcpFileSelect, p1);
}

void TfmImportNew::buildProjectPage()
{
    // Page 2: the target project.
    auto* p2 = named(new QWizardPage, "wcpTypeProject");
    auto* l2 = new QVBoxLayout(p2);
    rbNewProject = named(new QRadioButton, "rbNewProject");
    rbOpenProject = named(new QRadioButton, "rbOpenProject");
    lblNewProject = plainLabel("lblNewProject");
    lblOpenProject = plainLabel("lblOpenProject");
    l2->addWidget(rbNewProject);
    l2->addWidget(lblNewProject);
    l2->addWidget(rbOpenProject);
    l2->addWidget(lblOpenProject);
    rbNewProject->setChecked(true);
    connect(rbNewProject, &QRadioButton::clicked, this, &TfmImportNew::rbNewProjectClick);
    connect(rbOpenProject, &QRadioButton::clicked, this, &TfmImportNew::rbNewProjectClick);
    pcProject = named(new QStackedWidget, "pcProject");
    auto* tsNew = named(new QWidget, "tsNew");
    auto* fNew = new QFormLayout(tsNew);
    edProjName = named(new QLineEdit, "edProjName");
    edDBName = named(new QLineEdit, "edDBName");
    bnDBName = named(new QToolButton, "bnDBName");
    edDocPath = named(new QLineEdit, "edDocPath");
    bnDocPath = named(new QToolButton, "bnDocPath");
    edNotes = named(new QPlainTextEdit, "edNotes");
    edNotes->setMaximumHeight(70);
    cbLang = named(new QComboBox, "cbLang");
    fNew->addRow(named(new QLabel, "lblProjectName"), edProjName);
    fNew->addRow(named(new QLabel, "lblDBName"), withButton(edDBName, bnDBName));
    auto* lblDocPath = named(new QLabel, "lblDocPath");
    lblDocPath->setBuddy(edDocPath);
    fNew->addRow(lblDocPath, withButton(edDocPath, bnDocPath));
    fNew->addRow(named(new QLabel, "lblNotes"), edNotes);
    fNew->addRow(named(new QLabel, "lblLanguage"), cbLang);
    connect(bnDBName, &QToolButton::clicked, this, &TfmImportNew::edDBNamePropertiesButtonClick);
    connect(bnDocPath, &QToolButton::clicked, this, &TfmImportNew::edDocPathPropertiesButtonClick);
    auto* tsExist = named(new QWidget, "tsExist");
    auto* lExist = new QVBoxLayout(tsExist);
    lExist->setContentsMargins(0, 0, 0, 0);
    tlOpenProject = named(new QTreeWidget, "tlOpenProject");
    tlOpenProject->setColumnCount(5);
    tlOpenProject->setRootIsDecorated(false);
    tlOpenProject->setColumnHidden(4, true);
    cbDelAllData = named(new QCheckBox, "cbDelAllData");
    lExist->addWidget(tlOpenProject, 1);
    lExist->addWidget(cbDelAllData);
    pcProject->addWidget(tsNew);
    pcProject->addWidget(tsExist);
    l2->addWidget(pcProject, 1);
    setPage(wcpTypeProject, p2);
}

void TfmImportNew::buildProgressPage()
{
    // Page 3: the summary and the progress.
    auto* p3 = named(new QWizardPage, "wcpReadyToLoad");
    auto* l3 = new QVBoxLayout(p3);
    lbActionTitle = plainLabel("lbActionTitle");
    lbActionCancel = plainLabel("lbActionCancel");
    lbActionBack = plainLabel("lbActionBack");
    edCheckLoad = named(new QPlainTextEdit, "edCheckLoad");
    edCheckLoad->setReadOnly(true);
    lblLoadItem = plainLabel("lblLoadItem");
    pbLoadProgress = named(new QProgressBar, "pbLoadProgress");
    for (QWidget* w : std::initializer_list<QWidget*>{lbActionTitle, lbActionCancel, lbActionBack, edCheckLoad, lblLoadItem,
                                                      pbLoadProgress})
        l3->addWidget(w);
    setPage(wcpReadyToLoad, p3);
}

void TfmImportNew::buildFinishPage()
{
    // Page 4: the outcome.
    auto* p4 = named(new QWizardPage, "wcpFinish");
    auto* l4 = new QVBoxLayout(p4);
    lbFinishText = plainLabel("lbFinishText");
    gbOpenProject = named(new QGroupBox, "gbOpenProject");
    auto* lg = new QVBoxLayout(gbOpenProject);
    cbOpenProject = named(new QCheckBox, "cbOpenProject");
    cbOpenProject->setChecked(true);
    lg->addWidget(cbOpenProject);
    edErrors = named(new QPlainTextEdit, "edErrors");
    edErrors->setReadOnly(true);
    edErrors->hide();
    lbCodePage = plainLabel("lbCodePage");
    lbNamesAsRead = plainLabel("lbNamesAsRead");
    lblOtherCodePage = plainLabel("lblOtherCodePage");
    cbCodePage = named(new QComboBox, "cbCodePage");
    bnLoadAgain = named(new QPushButton, "bnLoadAgain");
    auto* codePageRow = new QHBoxLayout;
    codePageRow->addWidget(cbCodePage, 1);
    codePageRow->addWidget(bnLoadAgain);
    connect(bnLoadAgain, &QPushButton::clicked, this, &TfmImportNew::bnLoadAgainClick);
    l4->addWidget(lbFinishText);
    l4->addWidget(lbCodePage);
    l4->addWidget(lbNamesAsRead);
    l4->addWidget(lblOtherCodePage);
    l4->addLayout(codePageRow);
    l4->addWidget(gbOpenProject);
    l4->addWidget(edErrors, 1);
    for (QWidget* w : std::initializer_list<QWidget*>{lbCodePage, lbNamesAsRead, lblOtherCodePage, cbCodePage, bnLoadAgain})
        w->hide();
    setPage(wcpFinish, p4);
}

TfmImportNew::~TfmImportNew()
{
    stopRun();
}

void TfmImportNew::stopRun()
{
    if (thread_) {
        cancel_ = true;
        thread_->wait();
    }
}

void TfmImportNew::start()
{
    TranslateCaptions();
    applyMainFont(this);
    restart();
    button(QWizard::CustomButton1)->setEnabled(false);
}

void TfmImportNew::TranslateCaptions()
{
    setWindowTitle(GetUIString(sImport));
    setButtonText(QWizard::CustomButton1, GetUIString(sBack));
    setButtonText(QWizard::CancelButton, GetUIString(sCancel));
    setButtonText(QWizard::FinishButton, GetUIString(sFinish2));
    setButtonText(QWizard::HelpButton, GetUIString(sHelp2));
    setButtonText(QWizard::NextButton, GetUIString(currentId() == wcpReadyToLoad ? sLoad : sNext));
    page(wcpFileSelect)->setTitle(GetUIString(sSelectTypeFile));
    page(wcpFileSelect)->setSubTitle(GetUIString(sImportText5));
    rbType1->setText(GetUIString(sImportType1));
    lblType1->setText(GetUIString(sImportLogo));
    rbType2->setText(GetUIString(sImportType2));
    lblType2->setText(GetUIString(sImportType2Caption));
    rbType3->setText(GetUIString(sImportType3));
    lblType3->setText(GetUIString(sImportType3Caption));
    lblFileName->setText(kind() == 3 ? GetUIString(sZipName) : GetUIString(sFileName));
    lblDocFolder->setText(kind() == 3 ? GetUIString(sFolderRestore) : GetUIString(sDocFolder));
    bnFileName->setToolTip(GetUIString(sSelectFile));
    bnDBName->setToolTip(GetUIString(sSelectFile));
    bnDocFolder->setToolTip(GetUIString(sSelectFolder));
    bnMediaFolder->setToolTip(GetUIString(sSelectFolder));
    lblMediaFolder->setText(GetUIString(sImportMediaFolder));
    cbDownloadMedia->setText(GetUIString(sImportDownloadMedia));
    bnDocPath->setToolTip(GetUIString(sSelectFolder));
    page(wcpTypeProject)->setTitle(GetUIString(sLoadType));
    page(wcpTypeProject)->setSubTitle(GetUIString(sImportText8));
    rbNewProject->setText(GetUIString(sImportNewProject));
    lblNewProject->setText(GetUIString(sImportText7));
    rbOpenProject->setText(GetUIString(sImportExistProject));
    lblOpenProject->setText(GetUIString(sImportText9));
    findChild<QLabel*>(QStringLiteral("lblProjectName"))->setText(GetUIString(sProjName));
    findChild<QLabel*>(QStringLiteral("lblDBName"))->setText(GetUIString(sFileName));
    findChild<QLabel*>(QStringLiteral("lblDocPath"))->setText(GetUIString(sDocFolder));
    findChild<QLabel*>(QStringLiteral("lblNotes"))->setText(GetUIString(sDescription));
    findChild<QLabel*>(QStringLiteral("lblLanguage"))->setText(GetUIString(sLanguage));
    tlOpenProject->setHeaderLabels({GetUIString(sEvenTypeName), GetUIString(sFileName), GetUIString(sDescription),
                                    GetUIString(sLanguage), QStringLiteral("PROJ_ID")});
    cbDelAllData->setText(GetUIString(sImportText11));
    page(wcpReadyToLoad)->setTitle(GetUIString(sImportText13));
    page(wcpReadyToLoad)->setSubTitle(GetUIString(sImportText14));
    lbActionTitle->setText(GetUIString(sImportText15));
    lbActionCancel->setText(GetUIString(sImportText16));
    lbActionBack->setText(GetUIString(sImportText17));
    page(wcpFinish)->setTitle(GetUIString(sFinish));
    if (lbFinishText->text().isEmpty())
        lbFinishText->setText(GetUIString(sImportText19));
    cbOpenProject->setText(GetUIString(sOpenImportProj));
    lblOtherCodePage->setText(GetUIString(sImportOtherCodePage));
    bnLoadAgain->setText(GetUIString(sImportLoadAgain));
    if (cbCodePage->count() > 0)
        cbCodePage->setItemText(0, GetUIString(sImportCodePageAuto));
}

int TfmImportNew::kind() const
{
    return rbType3->isChecked() ? 3 : rbType2->isChecked() ? 2 : 1;
}

QString TfmImportNew::fieldError(const QWidget* field) const
{
    return errors_.value(field);
}

QString TfmImportNew::projectsFolder() const
{
    if (env_.master) {
        const QString p = env_.master->scalar(QStringLiteral("SELECT PARAM_VALUE FROM CONFIG WHERE PARAM_NAME = ?"),
                                              {{{}, QStringLiteral("PROJ_PATH")}})
                              .toString();
        if (!p.trimmed().isEmpty())
            return QDir::fromNativeSeparators(p.trimmed());
    }
    return dataDir();
}

void TfmImportNew::rbType1Click()
{
    edFileName->clear();
    const int k = kind();
    lblFileName->setText(QLatin1Char('&') + (k == 3 ? GetUIString(sZipName) : GetUIString(sFileName)));
    lblDocFolder->setVisible(k != 1);
    edDocFolder->parentWidget()->setVisible(k != 1);
    lblMediaFolder->setVisible(k == 1);
    edMediaFolder->parentWidget()->setVisible(k == 1);
    cbDownloadMedia->setVisible(k == 1);
    lblDocFolder->setText(k == 3 ? GetUIString(sFolderRestore) : GetUIString(sDocFolder));
    edDocFolder->clear();
    if (k == 3 && env_.master) {
        const QVariant p = env_.master->scalar(QStringLiteral("SELECT PARAM_VALUE FROM CONFIG WHERE PARAM_NAME = ?"),
                                               {{{}, QStringLiteral("PROJ_PATH")}});
        if (!p.isNull())
            edDocFolder->setText(p.toString());
    }
}

void TfmImportNew::rbNewProjectClick()
{
    pcProject->setCurrentIndex(rbNewProject->isChecked() ? 0 : 1);
    button(QWizard::NextButton)->setEnabled(rbNewProject->isChecked() || tlOpenProject->topLevelItemCount() > 0);
}

void TfmImportNew::edFileNamePropertiesButtonClick()
{
    const int k = kind();
    const QString filter = k == 1 ? GetUIString(sFileGedcomFilter) : k == 2 ? GetUIString(sFileKLFilter) : GetUIString(sFileZipFilter);
    const QString f = ui::dialogs().openFileName(this, GetUIString(sOpenFile), QFileInfo(edFileName->text()).path(), filter);
    if (!f.isEmpty())
        edFileName->setText(f);
    button(QWizard::NextButton)->setEnabled(!edFileName->text().isEmpty());
}

void TfmImportNew::edDocFolderPropertiesButtonClick()
{
    QString start = edDocFolder->text();
    if (kind() == 2 && !edFileName->text().trimmed().isEmpty())
        start = QFileInfo(edFileName->text()).path();
    const QString f = ui::dialogs().folder(this, GetUIString(sSelectFolder), start);
    if (!f.isEmpty())
        edDocFolder->setText(f);
}

void TfmImportNew::edDocPathPropertiesButtonClick()
{
    const QString f = ui::dialogs().folder(this, GetUIString(sSelectFolder), QString());
    if (!f.isEmpty())
        edDocPath->setText(f);
}

void TfmImportNew::edDBNamePropertiesButtonClick()
{
    const QString f = ui::dialogs().saveFileName(this, GetUIString(sSaveAs), projectsFolder(), GetUIString(sFileKLFilter),
                                                 QStringLiteral("kldb"));
    if (f.isEmpty())
        return;
    edDBName->setText(f);
    if (edDocPath->text().isEmpty())
        edDocPath->setText(QFileInfo(f).path() + QLatin1Char('/') + baseOf(f) + QStringLiteral("_files"));
}

bool TfmImportNew::validateFields(std::initializer_list<QWidget*> fields)
{
    bool ok = true;
    for (QWidget* w : fields) {
        QString error;
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            if (e->text().trimmed().isEmpty())
                error = GetUIString(sRequestField);
            else if (w == edFileName && !QFileInfo(e->text()).isFile())
                error = GetUIString(sWarnFileNotExist);
            else if (w == edDocFolder && kind() == 3 && !QFileInfo(e->text()).isDir())
                error = QStringLiteral("Папка не существует. Выберите другую папку");
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            if (c->currentIndex() < 0)
                error = GetUIString(sRequestField);
        }
        errors_.insert(w, error);
        w->setToolTip(error);
        w->setProperty("invalid", !error.isEmpty());
        if (ok && !error.isEmpty()) {
            // The hint alone is easily missed: say why the page stays, at the field.
            w->setFocus();
            ui::messageBox(error, GetUIString(sWarning), static_cast<int>(ui::Button::Ok), ui::Icon::Warning,
                           ui::Button::None, this);
        }
        ok = ok && error.isEmpty();
    }
    return ok;
}

void TfmImportNew::fillNewProject()
{
    if (cbLang->count() == 0 && env_.master) {
        db::Statement st(*env_.master, QStringLiteral("SELECT LANG_ID, LANG_NAME, LOCALE_ID FROM LANG ORDER BY LANG_ID"));
        while (st.step())
            cbLang->addItem(st.text(1), QVariantList{st.int64(0), st.int64(2)});
    }
    const QString folder = projectsFolder();
    const QString n = baseOf(edFileName->text());
    // A name no registered project has: the same file imported again is
    // "big (2)", not a second "big".
    QString free = n;
    if (env_.master) {
        QSet<QString> taken;
        db::Statement names(*env_.master, QStringLiteral("SELECT PROJ_NAME FROM PROJ"));
        while (names.step())
            taken.insert(names.text(0).trimmed().toUpper());
        for (int k = 2; taken.contains(free.toUpper()); ++k)
            free = n + QStringLiteral(" (%1)").arg(k);
    }
    edProjName->setText(free);
    QString db = folder + QLatin1Char('/') + n + QStringLiteral(".kldb");
    QString docs = folder + QLatin1Char('/') + n + QStringLiteral("_files");
    for (int k = 1; QFileInfo::exists(db); ++k) {
        db = folder + QLatin1Char('/') + n + QStringLiteral("(Copy %1).kldb").arg(k);
        docs = folder + QLatin1Char('/') + n + QStringLiteral("(Copy %1)_files").arg(k);
    }
    edDBName->setText(db);
    edDocPath->setText(docs);
    edNotes->setPlainText(GetUIString(sImportType1).trimmed() + QLatin1Char(' ') + QFileInfo(edFileName->text()).fileName());
    for (int i = 0; i < cbLang->count(); ++i)
        if (cbLang->itemData(i).toList().value(1).toInt() == env_.localeId)
            cbLang->setCurrentIndex(i);
}

void TfmImportNew::fillProjectList()
{
    if (tlOpenProject->topLevelItemCount() > 0 || !env_.master)
        return;
    db::Statement st(*env_.master, QStringLiteral("SELECT P.PROJ_ID, P.PROJ_NAME, P.FILE_NAME, P.NOTES, P.LANG_ID, L.LANG_NAME "
                                                  "FROM PROJ AS P INNER JOIN LANG AS L ON P.LANG_ID = L.LANG_ID WHERE "
                                                  "P.IS_EXAMPLE = 0 ORDER BY P.PROJ_ID"));
    while (st.step())
        tlOpenProject->addTopLevelItem(new QTreeWidgetItem(
            QStringList{st.text(1), st.text(2), st.text(3), st.text(5), QString::number(st.int64(0))}));
    if (tlOpenProject->topLevelItemCount() > 0)
        tlOpenProject->setCurrentItem(tlOpenProject->topLevelItem(0));
}

void TfmImportNew::fillSummary()
{
    QStringList lines;
    auto line = [&](LocRes key, const QString& value) { lines << GetUIString(key) + QStringLiteral(": ") + value; };
    const int k = kind();
    if (k == 1 && rbNewProject->isChecked()) {
        lines << GetUIString(sImportText25);
        line(sProjName, edProjName->text());
        line(sFileName, QDir::toNativeSeparators(edDBName->text()));
        line(sDocsFolder, QDir::toNativeSeparators(edDocPath->text()));
        line(sLanguage, cbLang->currentText());
    } else if (k == 1) {
        lines << GetUIString(sImportText26);
        lines << text::Format(GetUIString(sImportText27), {GetUIString(cbDelAllData->isChecked() ? sYes : sNo)});
        if (QTreeWidgetItem* item = tlOpenProject->currentItem()) {
            line(sProjName, item->text(0));
            line(sFileName, item->text(1));
            line(sLanguage, item->text(3));
            // The key of the project in the list of projects, in no language's words.
            line(sProject, QStringLiteral("ID ") + item->text(4));
            TargetProjectID = item->text(4).toInt();
        }
        lines << QString();
        lines << text::Format(GetUIString(sImportText28), {QDir::toNativeSeparators(edFileName->text())});
    } else if (k == 2) {
        lines << text::Format(GetUIString(sImportText28), {QDir::toNativeSeparators(edFileName->text())});
        line(sDocsFolder, QDir::toNativeSeparators(edDocFolder->text()));
    } else {
        line(sZipName, QDir::toNativeSeparators(edFileName->text()));
        line(sFolderRestore, QDir::toNativeSeparators(edDocFolder->text()));
    }
    if (k == 1 && !edMediaFolder->text().trimmed().isEmpty())
        lines << text::Format(GetUIString(sImportMediaFolderUsed), {QDir::toNativeSeparators(edMediaFolder->text().trimmed())});
    edCheckLoad->setPlainText(lines.join(QLatin1Char('\n')));
}

int TfmImportNew::nextId() const
{
    switch (currentId()) {
    case wcpFileSelect:
        return kind() == 1 ? wcpTypeProject : wcpReadyToLoad;
    case wcpTypeProject:
        return wcpReadyToLoad;
    case wcpReadyToLoad:
        return wcpFinish;
    default:
        return -1;
    }
}

bool TfmImportNew::validateCurrentPage()
{
    if (allowFinish_) {
        allowFinish_ = false;
        return true;
    }
    return wcMainPageChanging(nextId());
}

bool TfmImportNew::goNext()
{
    const int before = currentId();
    next();
    return currentId() != before;
}

bool TfmImportNew::goBack()
{
    const QList<int> visited = visitedIds();
    if (visited.size() < 2 || running())
        return false;
    if (!wcMainPageChanging(visited[visited.size() - 2]))
        return false;
    back();
    button(QWizard::CustomButton1)->setEnabled(currentId() != wcpFileSelect);
    return true;
}

bool TfmImportNew::wcMainPageChanging(int toPage)
{
    const int from = currentId();
    const int k = kind();
    if (from == wcpFileSelect) {
        const bool ok = k == 1 ? validateFields({edFileName}) : validateFields({edFileName, edDocFolder});
        if (!ok)
            return false;
        // A folder holding the user's own files gives the file every one of
        // them it names: said as a warning, and used only on Yes.
        const QString media = edMediaFolder->text().trimmed();
        if (k == 1 && !media.isEmpty() && gedcom::holdsUsersFiles(media)
            && ui::messageBox(text::Format(GetUIString(sImportMediaFolderUsed), {QDir::toNativeSeparators(media)}),
                              GetUIString(sWarning), ui::Button::Yes | ui::Button::No, ui::Icon::Warning,
                              ui::Button::No, this)
                   != ui::Button::Yes) {
            edMediaFolder->setFocus();
            return false;
        }
    }
    if (from == wcpTypeProject && rbNewProject->isChecked()) {
        if (!validateFields({edProjName, edDBName, edDocPath, cbLang}))
            return false;
        if (QFileInfo::exists(edDBName->text())) {
            ui::messageBox(GetUIString(sWarnFileExist), GetUIString(sWarning), static_cast<int>(ui::Button::Ok),
                           ui::Icon::Warning, ui::Button::None, this);
            return false;
        }
        if (env_.master) {
            const QString problem = documentFolderProblem(*env_.master, edDocPath->text().trimmed(), edDBName->text().trimmed());
            if (!problem.isEmpty()) {
                ui::messageBox(problem, GetUIString(sWarning), static_cast<int>(ui::Button::Ok), ui::Icon::Warning,
                               ui::Button::None, this);
                return false;
            }
        }
    }
    switch (toPage) {
    case wcpFileSelect:
        setButtonText(QWizard::NextButton, GetUIString(sNext));
        break;
    case wcpTypeProject:
        setButtonText(QWizard::NextButton, GetUIString(sNext));
        if (from == wcpFileSelect) {
            fillNewProject();
            fillProjectList();
        }
        break;
    case wcpReadyToLoad:
        setButtonText(QWizard::NextButton, GetUIString(sLoad));
        lblLoadItem->hide();
        pbLoadProgress->hide();
        fillSummary();
        break;
    case wcpFinish:
        if (running())
            return false;
        if (k == 1) {
            if (rbOpenProject->isChecked() && cbDelAllData->isChecked()) {
                const QString name = tlOpenProject->currentItem() ? tlOpenProject->currentItem()->text(0) : QString();
                if (ui::messageBox(text::Format(GetUIString(sImportConfirmClear), {name}), GetUIString(sConfirmation),
                                   ui::Button::Yes | ui::Button::No, ui::Icon::Question, ui::Button::No, this)
                    != ui::Button::Yes)
                    return false;
            }
            startGedcomRun();
            return false; // the finish page follows when the run ends
        }
        runProjectImport();
        return false; // the finish page follows when the run ends
    default:
        break;
    }
    if (toPage != wcpFinish)
        button(QWizard::CustomButton1)->setEnabled(toPage != wcpFileSelect);
    return true;
}

void TfmImportNew::startGedcomRun()
{
    gedcom::ImportOptions o;
    o.fileName = edFileName->text();
    o.masterPath = env_.master ? env_.master->path() : QString();
    o.templateDir = env_.templateDir;
    o.newProject = rbNewProject->isChecked();
    o.details.name = edProjName->text().trimmed();
    o.details.file = edDBName->text().trimmed();
    o.details.folder = edDocPath->text().trimmed();
    o.details.notes = edNotes->toPlainText();
    o.details.langId = cbLang->currentData().toList().value(0).toInt();
    o.targetProjectId = TargetProjectID;
    o.clearTarget = cbDelAllData->isChecked();
    if (reloading_) {
        // Again, into the project the last run made or emptied.
        o.newProject = false;
        o.targetProjectId = reloadProject_;
        o.clearTarget = true;
        o.restartNumbers = true;
    }
    bool searchGoogle = false;
    {
        Registry reg;
        reg.openKey(QStringLiteral("SOFTWARE\\KL\\fmSetup"));
        searchGoogle = reg.readBool(QStringLiteral("SearchGoogle"), false);
    }
    // The file's own code page unless the user chose another on the finish page.
    o.codePage = chosenCodePage_;
    o.outsideFolder = edMediaFolder->text().trimmed();
    // The network is asked only when the computer is online; places only
    // when the user's place lookup setting allows it; pictures only when the
    // user asked for them and agreed to the sites the file names.
    // The sites are read with the outside files, off the window's thread,
    // and asked about before those.
    const bool online = IsInternetConnected();
    const bool askSites = online && cbDownloadMedia->isChecked();
    if (online) {
        if (searchGoogle) {
            const bool russian = env_.localeId == 1049 || env_.localeId == 1058;
            o.geocode = gedcom::makeImportGeocoder(
                GeocodingSettings::fromRegistry(russian ? QStringLiteral("RU") : QStringLiteral("EN")));
        }
    }
    o.jpegQuality = mainState().JpegQuality;
    o.cancel = &cancel_;
    o.afterRecordRow = testAfterRecordRow;
    o.atStage = testAtStage;
    o.progress = [this](const gedcom::ImportProgress& p) {
        QMetaObject::invokeMethod(this, [this, p] { setProgress(p); }, Qt::QueuedConnection);
    };
    ranGedcom_ = true;
    cancel_ = false;
    edErrors->hide();
    lblLoadItem->setText(GetUIString(sImportText18));
    lblLoadItem->show();
    pbLoadProgress->setRange(0, 0);
    pbLoadProgress->show();
    button(QWizard::NextButton)->setEnabled(false);
    button(QWizard::CustomButton1)->setEnabled(false);
    // The files the run would take that did not come with the file are
    // found first, off the window's thread (Cancel holds there too), and
    // shown before anything is copied.
    package_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/kl-import-package-XXXXXX"));
    const QString unpackInto = package_->isValid() ? package_->filePath(QStringLiteral("package")) : QString();
    thread_ = QThread::create([this, o, unpackInto, askSites]() mutable {
        auto outside = std::make_shared<QStringList>(
            gedcom::outsideMediaFiles(o.fileName, o.outsideFolder, o.codePage, &cancel_, nullptr, unpackInto));
        // The run reads the package as it was looked through.
        const QString unpacked = QDir(unpackInto).filePath(QString::fromLatin1(gedcom::kGedzipGedcomName));
        if (!unpackInto.isEmpty() && QFileInfo(unpacked).isFile())
            o.unpackedPackage = unpackInto;
        auto sites = std::make_shared<QStringList>();
        if (askSites && !cancel_)
            *sites = gedcom::mediaHosts(o.unpackedPackage.isEmpty() ? o.fileName : unpacked, &cancel_);
        QMetaObject::invokeMethod(
            this, [this, o, outside, sites] { outsideExamined(o, *outside, *sites); }, Qt::QueuedConnection);
    });
    thread_->start();
}

void TfmImportNew::outsideExamined(gedcom::ImportOptions o, const QStringList& outside, const QStringList& sites)
{
    if (thread_) {
        thread_->wait();
        delete thread_;
        thread_ = nullptr;
    }
    if (closeWhenDone_ || cancel_) {
        package_.reset();
        TargetProjectID = -1;
        closed_ = true;
        done(QDialog::Rejected);
        return;
    }
    askSites(o, sites);
    askOutsideFiles(o, outside);
    thread_ = QThread::create([this, o] {
        auto result = std::make_shared<gedcom::ImportResult>(gedcom::runGedcomImport(o));
        QMetaObject::invokeMethod(this, [this, result] { runFinished(*result); }, Qt::QueuedConnection);
    });
    thread_->start();
}

void TfmImportNew::askSites(gedcom::ImportOptions& o, QStringList sites)
{
    // Pictures are downloaded only from the sites the user agrees to.
    if (sites.size() > 20) {
        const qsizetype more = sites.size() - 20;
        sites = sites.mid(0, 20);
        sites << text::Format(GetUIString(sMoreReminders), {int(more)});
    }
    if (!sites.isEmpty()
        && ui::messageBox(text::Format(GetUIString(sImportDownloadHosts), {sites.join(QStringLiteral("\r\n"))}),
                          GetUIString(sConfirmation), ui::Button::Yes | ui::Button::No, ui::Icon::Question,
                          ui::Button::No, this)
               == ui::Button::Yes)
        o.download = &gedcom::downloadMediaFile;
}

void TfmImportNew::askOutsideFiles(gedcom::ImportOptions& o, const QStringList& outside)
{
    // Only the files the user agrees to go.
    o.outsideApproved = QStringList();
    if (outside.isEmpty())
        return;
    constexpr qsizetype kShown = 40;
    QStringList shown;
    for (qsizetype i = 0; i < std::min(kShown, outside.size()); ++i)
        shown << QDir::toNativeSeparators(outside[i]);
    if (outside.size() > kShown)
        shown << text::Format(GetUIString(sMoreReminders), {int(outside.size() - kShown)});
    if (ui::messageBox(text::Format(GetUIString(sImportOutsideFiles), {shown.join(QStringLiteral("\r\n"))}),
                       GetUIString(sConfirmation), ui::Button::Yes | ui::Button::No, ui::Icon::Question, ui::Button::No,
                       this)
        == ui::Button::Yes)
        o.outsideApproved = outside;
}

void TfmImportNew::setProgress(const gedcom::ImportProgress& p)
{
    if (!thread_)
        return;
    switch (p.stage) {
    case gedcom::ImportProgress::Reading:
        lblLoadItem->setText(GetUIString(sImportText18) + QStringLiteral(" %1").arg(p.position));
        pbLoadProgress->setRange(0, 0);
        break;
    case gedcom::ImportProgress::Parsing:
        // The file is read and parsed record by record: how far through its text.
        lblLoadItem->setText(GetUIString(sImportText18));
        pbLoadProgress->setRange(0, 1000);
        pbLoadProgress->setValue(p.maximum > 0 ? static_cast<int>(p.position * 1000 / p.maximum) : 0);
        break;
    case gedcom::ImportProgress::Writing:
        lblLoadItem->setText(GetUIString(sLoadedItem) + QStringLiteral(": %1 / %2").arg(p.position).arg(p.maximum));
        pbLoadProgress->setRange(0, static_cast<int>(std::max<qint64>(1, p.maximum)));
        pbLoadProgress->setValue(static_cast<int>(p.position));
        break;
    case gedcom::ImportProgress::Done:
        pbLoadProgress->setRange(0, 1);
        pbLoadProgress->setValue(1);
        break;
    }
}

void TfmImportNew::waitForRun()
{
    // Sleeps between the run's messages instead of polling: the run has
    // every core the window does not need.
    while (thread_)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void TfmImportNew::showFailure(const QString& line, const QStringList& lines)
{
    lbFinishText->setText(GetUIString(sImportText23));
    gbOpenProject->hide();
    if (!line.isEmpty())
        edErrors->appendPlainText(line);
    for (const QString& l : lines)
        edErrors->appendPlainText(l);
    edErrors->show();
}

void TfmImportNew::runFinished(const gedcom::ImportResult& result)
{
    if (thread_) {
        thread_->wait();
        delete thread_;
        thread_ = nullptr;
    }
    package_.reset();
    if (closeWhenDone_) {
        TargetProjectID = -1;
        closed_ = true;
        done(QDialog::Rejected);
        return;
    }
    edErrors->clear();
    const bool again = reloading_;
    if (reloading_)
        ui::WaitCursor::stop();
    reloading_ = false;
    if (result.ok) {
        TargetProjectID = result.projectId;
        // The version the file was read as is no error: it is told apart.
        QString finish = GetUIString(result.lines.isEmpty() ? sImportText19 : sImportDoneWithErrors) + QLatin1Char('\n')
                         + text::Format(GetUIString(sImportPersonsLiving), {result.persons, result.living});
        if (!result.gedcomVersion.isEmpty())
            finish += QLatin1Char('\n') + gedcom::gedcomVersionLine(result.gedcomVersion);
        lbFinishText->setText(finish);
        gbOpenProject->show();
        // The tags kept for the export after what was lost: no error.
        edErrors->setPlainText((result.lines + result.kept).join(QLatin1Char('\n')));
        edErrors->setVisible(!result.lines.isEmpty() || !result.kept.isEmpty());
        // The project holds this file's rows alone: it may be filled anew.
        const bool own = again || rbNewProject->isChecked() || cbDelAllData->isChecked();
        showCodePage(result, own);
    } else {
        TargetProjectID = again ? reloadProject_ : -1;
        showFailure(result.error, result.lines);
        showCodePage(result, again);
    }
    if (currentId() != wcpFinish) {
        allowFinish_ = true;
        next();
    }
    button(QWizard::FinishButton)->setEnabled(true);
    // After a GEDCOM run only Finish (or the close box) is left.
    button(QWizard::CustomButton1)->setEnabled(false);
    button(QWizard::NextButton)->setEnabled(false);
    button(QWizard::CancelButton)->setEnabled(false);
}

void TfmImportNew::showCodePage(const gedcom::ImportResult& result, bool reloadable)
{
    const gedcom::CharsetChoice& c = result.charset;
    const bool eightBit = !c.codePage.isEmpty() && !c.codePage.startsWith(QLatin1String("UTF-16"))
                          && !(c.codePage == QLatin1String("UTF-8") && c.reason == gedcom::CharsetReason::Declared);
    lbCodePage->setText(text::Format(GetUIString(sImportCodePage), {gedcom::codePageCaption(c.codePage)}));
    lbCodePage->setVisible(!c.codePage.isEmpty());
    lbNamesAsRead->setText(text::Format(GetUIString(sImportNamesAsRead), {result.names.join(QStringLiteral("; "))}));
    lbNamesAsRead->setVisible(!c.codePage.isEmpty() && !result.names.isEmpty());
    if (cbCodePage->count() == 0) {
        cbCodePage->addItem(GetUIString(sImportCodePageAuto), QString());
        for (const char* page : {"CP1252", "CP1251", "CP1250", "CP437", "CP850", "MACINTOSH", "UTF-8", "ANSEL"})
            cbCodePage->addItem(gedcom::codePageCaption(QString::fromLatin1(page)), QString::fromLatin1(page));
    }
    const int chosen = cbCodePage->findData(chosenCodePage_.isEmpty() ? c.codePage : chosenCodePage_);
    cbCodePage->setCurrentIndex(chosen >= 0 ? chosen : 0);
    // Only a file of 8-bit letters can be read otherwise, and only a project
    // holding this file's rows alone may be emptied for it.
    reloadProject_ = reloadable ? TargetProjectID : 0;
    for (QWidget* w : std::initializer_list<QWidget*>{lblOtherCodePage, cbCodePage, bnLoadAgain})
        w->setVisible(eightBit && reloadProject_ > 0);
    bnLoadAgain->setEnabled(true);
}

void TfmImportNew::bnLoadAgainClick()
{
    if (running() || reloadProject_ <= 0)
        return;
    chosenCodePage_ = cbCodePage->currentData().toString();
    bnLoadAgain->setEnabled(false);
    button(QWizard::FinishButton)->setEnabled(false);
    reloading_ = true;
    ui::WaitCursor::start();
    startGedcomRun();
}

void TfmImportNew::runProjectImport()
{
    if (!env_.master)
        return;
    const QString masterPath = env_.master->path();
    const QString file = edFileName->text();
    const QString folder = edDocFolder->text();
    const int k = kind();
    cancel_ = false;
    lblLoadItem->setText(GetUIString(sImportText18));
    lblLoadItem->show();
    pbLoadProgress->setRange(0, 0);
    pbLoadProgress->show();
    button(QWizard::NextButton)->setEnabled(false);
    button(QWizard::CustomButton1)->setEnabled(false);
    thread_ = QThread::create([this, masterPath, file, folder, k] {
        gedcom::ProjectImportLimits limits;
        limits.cancel = &cancel_;
        limits.progress = [this](qint64 done, qint64 total) {
            QMetaObject::invokeMethod(this, [this, done, total] {
                if (!thread_)
                    return;
                // Kilobytes: a large archive stays within the bar's range.
                pbLoadProgress->setRange(0, static_cast<int>(std::max<qint64>(1, total / 1024)));
                pbLoadProgress->setValue(static_cast<int>(done / 1024));
            }, Qt::QueuedConnection);
        };
        auto result = std::make_shared<gedcom::ProjectImportResult>();
        try {
            // The window's connection stays on the window's thread.
            db::Connection master;
            master.open(masterPath);
            *result = k == 2 ? gedcom::importOtherProject(master, file, folder, limits)
                             : gedcom::importProjectArchive(master, file, folder, limits);
        } catch (const std::exception& e) {
            result->error = messageOf(e);
        }
        QMetaObject::invokeMethod(this, [this, result] { projectRunFinished(*result); }, Qt::QueuedConnection);
    });
    thread_->start();
}

void TfmImportNew::projectRunFinished(const gedcom::ProjectImportResult& r)
{
    if (thread_) {
        thread_->wait();
        delete thread_;
        thread_ = nullptr;
    }
    if (closeWhenDone_) {
        TargetProjectID = -1;
        closed_ = true;
        done(QDialog::Rejected);
        return;
    }
    lblLoadItem->hide();
    pbLoadProgress->hide();
    lbFinishText->setText(GetUIString(sImportText19));
    gbOpenProject->show();
    edErrors->hide();
    TargetProjectID = r.ok ? r.projectId : -1;
    if (!r.ok)
        showFailure(r.error, {});
    // The project is there; the links it named are said, not registered.
    for (const QString& link : r.skippedLinks)
        edErrors->appendPlainText(text::Format(GetUIString(sImportLinkLeft), {QDir::toNativeSeparators(link)}));
    if (r.ok && !r.skippedLinks.isEmpty())
        edErrors->show();
    allowFinish_ = true;
    next();
    // Back, Next and Cancel stay: Load may be tried again.
    button(QWizard::NextButton)->setEnabled(true);
    button(QWizard::CustomButton1)->setEnabled(true);
}

void TfmImportNew::cancelPressed()
{
    if (currentId() == wcpFinish && !running()) {
        closed_ = true;
        done(QDialog::Accepted);
        return;
    }
    if (ui::messageBox(GetUIString(sImportText36), GetUIString(sConfirmation), ui::Button::Yes | ui::Button::No,
                       ui::Icon::Question, ui::Button::No, this)
        != ui::Button::Yes)
        return;
    TargetProjectID = -1;
    if (running()) {
        // The run rolls back and takes its files away; the wizard closes when it ends.
        cancel_ = true;
        closeWhenDone_ = true;
        return;
    }
    closed_ = true;
    done(QDialog::Rejected);
}

void TfmImportNew::reject()
{
    cancelPressed();
}

void TfmImportNew::closeEvent(QCloseEvent* event)
{
    if (closed_) {
        event->accept();
        return;
    }
    event->ignore();
    cancelPressed();
}

ImportOutcome ShowImportWizard(QWidget* parent)
{
    ImportEnv env;
    env.master = dmMain ? &dmMain->ADOConnectionM : nullptr;
    env.templateDir = programDir();
    env.localeId = Localizer::instance().localeId() > 0 ? Localizer::instance().localeId() : 1033;
    env.openProjectId = mainState().fProjectID;
    TfmImportNew wizard(env, parent);
    wizard.start();
    wizard.exec();
    ImportOutcome out;
    out.projectId = wizard.TargetProjectID > 0 ? wizard.TargetProjectID : -1;
    out.open = wizard.cbOpenProject->isChecked();
    return out;
}

} // namespace kl
