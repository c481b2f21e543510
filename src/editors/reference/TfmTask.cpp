#include "editors/reference/TfmTask.h"

#include "common/dates/DateClock.h"
#include "common/report/ShowTrace.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "database/datasets/TaskRules.h"
#include "database/relations/RelationSql.h"
#include "editors/PersonChoiceEdit.h"
#include "editors/reference/ReferenceFields.h"
#include "platform/core/Error.h"
#include "platform/ui/WaitCursor.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kl {

TfmTask::TfmTask(QWidget* parent)
    : ReferenceEditor(QStringLiteral("SOFTWARE\\KL\\fmTask"), parent)
{
    setObjectName(QStringLiteral("fmTask"));
    setHelpContexts(1064, 1065);
    auto* outer = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    edSubject = textField(this, "edSubject");
    cbPriority = new QComboBox(this);
    cbPriority->setObjectName(QStringLiteral("cbPriority"));
    fillDictionaryBox(cbPriority, 14);
    cbStatus = new QComboBox(this);
    cbStatus->setObjectName(QStringLiteral("cbStatus"));
    fillDictionaryBox(cbStatus, 15);
    edProgress = new QSpinBox(this);
    edProgress->setObjectName(QStringLiteral("edProgress"));
    edProgress->setRange(0, 100);
    edProgress->setSingleStep(25);
    edProgress->setSuffix(QStringLiteral(" %"));
    edStartDate = isoDateField(this, "edStartDate");
    edDueDate = isoDateField(this, "edDueDate");
    cbPers = new PersonChoiceEdit(this);
    cbPers->setObjectName(QStringLiteral("cbPers"));
    edNotes = new QPlainTextEdit(this);
    edNotes->setObjectName(QStringLiteral("edNotes"));
    addRows(form, {{edSubject, LocRes::sSubject},
                   {edStartDate, LocRes::sDateStart},
                   {edDueDate, LocRes::sDueDate},
                   {cbPers, LocRes::sPerson},
                   {cbStatus, LocRes::sStatus},
                   {cbPriority, LocRes::sPriority},
                   {edProgress, LocRes::sComplete},
                   {edNotes, LocRes::sDescription}});
    outer->addLayout(form, 1);
    addButtonRow(outer);

    watch({edSubject, edStartDate, edDueDate, cbPers, edProgress, edNotes});
    connect(edSubject, &QLineEdit::textChanged, this, [this] { markRequired(edSubject, false, QString()); });
    connect(cbPriority, &QComboBox::currentIndexChanged, this, [this] {
        markRequired(cbPriority, false, QString());
        changed();
    });
    connect(cbStatus, &QComboBox::activated, this, [this](int i) { setStatus(cbStatus->itemData(i).toInt()); });
    resize(560, 460);
    Localize();
}

void TfmTask::Localize()
{
    localizeRows();
}

void TfmTask::setStatus(int status)
{
    {
        const QSignalBlocker block(cbStatus);
        cbStatus->setCurrentIndex(cbStatus->findData(status));
    }
    const int completed = datasets::TaskCompletedForStatus(edProgress->value(), status);
    if (completed != edProgress->value())
        edProgress->setValue(completed);
    changed();
}

void TfmTask::PrepareNew(int persId)
{
    beginFill();
    SetMode(ModeNew, GetUIString(LocRes::sNewTask));
    fTaskId = -1;
    setStatus(0);
    cbPriority->setCurrentIndex(cbPriority->findData(1));
    if (persId > 0) {
        const auto p = rel::firstRow(QStringLiteral("SELECT DISPLAY_NAME FROM PERS WHERE PERS_ID = ?"), {{{}, persId}});
        if (!p.empty())
            cbPers->setPerson(persId, p[0].toString());
    }
    endFill(true);
}

void TfmTask::Load(int taskId)
{
    beginFill();
    fTaskId = taskId;
    setEditMode(LocRes::sEditTask, taskId);
    const auto r = rel::firstRow(QStringLiteral("SELECT T.SUBJECT, T.START_DATE, T.DUE_DATE, T.PERS_ID, P.DISPLAY_NAME, T.STATUS, T.PRIORITY, "
                                                "T.COMPLETED, T.DESCRIPTION FROM TASK AS T LEFT OUTER JOIN PERS AS P ON T.PERS_ID = P.PERS_ID "
                                                "WHERE T.TASK_ID = ?"),
                                 {{{}, taskId}});
    if (!r.empty()) {
        edSubject->setText(r[0].toString());
        edStartDate->setText(r[1].toString().left(10));
        edDueDate->setText(r[2].toString().left(10));
        if (r[3].toInt() > 0)
            cbPers->setPerson(r[3].toInt(), r[4].toString());
        // The status first: the loaded percentage must not be changed by it.
        setStatus(r[5].toInt());
        selectValue(cbPriority, r[6]);
        edProgress->setValue(r[7].toInt());
        edNotes->setPlainText(r[8].toString());
    }
    endFill(false);
}

bool TfmTask::save()
{
    const bool noPriority = cbPriority->currentIndex() < 0;
    const bool noSubject = edSubject->text().trimmed().isEmpty();
    markRequired(cbPriority, noPriority, GetUIString(LocRes::sRequestField));
    markRequired(edSubject, noSubject, GetUIString(LocRes::sRequestField));
    if (noPriority || noSubject)
        return false;
    if (!requireIsoDates({edStartDate, edDueDate}))
        return false;
    bool datesOk = true;
    const QVariant start = isoDateValue(edStartDate, datesOk);
    const QVariant due = isoDateValue(edDueDate, datesOk);
    const bool isNew = fMode == ModeNew;
    const int completed = edProgress->value();
    const QVariant completedAt = completed == 100 ? QVariant(dateClockNow().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                                                  : QVariant(QMetaType::fromType<QString>());
    int id = -1;
    const bool saved = runSave([&] {
        id = writeRow(QStringLiteral("TASK"), QStringLiteral("TASK_ID"), isNew ? -1 : fTaskId,
                      {{QStringLiteral("PRIORITY"), cbPriority->currentData()},
                       {QStringLiteral("SUBJECT"), edSubject->text()},
                       {QStringLiteral("STATUS"), cbStatus->currentIndex() >= 0 ? cbStatus->currentData().toInt() : 0},
                       {QStringLiteral("COMPLETED"), completed},
                       {QStringLiteral("START_DATE"), start},
                       {QStringLiteral("DUE_DATE"), due},
                       {QStringLiteral("DATE_COMPLETED"), completedAt},
                       {QStringLiteral("PERS_ID"), cbPers->personId() > 0 ? QVariant(cbPers->personId()) : noKey()},
                       {QStringLiteral("DESCRIPTION"), edNotes->toPlainText()}},
                      {QStringLiteral("CREATE_DATE = now()"), QStringLiteral("TASK_FOR = ''")});
    });
    if (saved)
        fTaskId = id;
    return saved;
}

bool ShowTask(bool edit, int persId, int& taskId)
{
    TfmTask dialog;
    const bool ok = showRecordEditor(dialog, [&] {
        if (edit)
            dialog.Load(taskId);
        else
            dialog.PrepareNew(persId);
    });
    if (ok)
        taskId = dialog.fTaskId;
    return ok;
}

} // namespace kl
