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

namespace {

QVariant nullInt()
{
    return QVariant(QMetaType::fromType<int>());
}

} // namespace

TfmTask::TfmTask(QWidget* parent)
    : RecordEditor(QStringLiteral("SOFTWARE\\KL\\fmTask"), parent)
{
    setObjectName(QStringLiteral("fmTask"));
    setHelpContexts(1064, 1065);
    auto* outer = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    edSubject = new QLineEdit(this);
    edSubject->setObjectName(QStringLiteral("edSubject"));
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
    for (QWidget* w : std::initializer_list<QWidget*>{edSubject, edStartDate, edDueDate, cbPers, cbStatus, cbPriority, edProgress, edNotes})
        form->addRow(new QLabel(this), w);
    outer->addLayout(form, 1);
    createButtons();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bnOk);
    buttons->addWidget(bnCancel);
    outer->addLayout(buttons);

    for (QLineEdit* e : {edSubject, edStartDate, edDueDate})
        connect(e, &QLineEdit::textChanged, this, [this] { changed(); });
    connect(edSubject, &QLineEdit::textChanged, this, [this] { markRequired(edSubject, false, QString()); });
    connect(cbPers, &QLineEdit::textChanged, this, [this] { changed(); });
    connect(cbPriority, &QComboBox::currentIndexChanged, this, [this] {
        markRequired(cbPriority, false, QString());
        changed();
    });
    connect(cbStatus, &QComboBox::activated, this, [this](int i) { setStatus(cbStatus->itemData(i).toInt()); });
    connect(edProgress, &QSpinBox::valueChanged, this, [this] { changed(); });
    connect(edNotes, &QPlainTextEdit::textChanged, this, [this] { changed(); });
    resize(560, 460);
    Localize();
}

void TfmTask::Localize()
{
    auto s = [](LocRes k) { return GetUIString(k); };
    auto* form = static_cast<QFormLayout*>(layout()->itemAt(0)->layout());
    const std::pair<QWidget*, LocRes> labels[] = {{edSubject, LocRes::sSubject}, {edStartDate, LocRes::sDateStart}, {edDueDate, LocRes::sDueDate},
                                                  {cbPers, LocRes::sPerson},     {cbStatus, LocRes::sStatus},        {cbPriority, LocRes::sPriority},
                                                  {edProgress, LocRes::sComplete}, {edNotes, LocRes::sDescription}};
    for (const auto& [w, key] : labels)
        if (auto* l = qobject_cast<QLabel*>(form->labelForField(w)))
            l->setText(s(key));
    bnCancel->setText(s(LocRes::sCancel));
}

void TfmTask::changed()
{
    if (!filling_)
        markChanged();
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
    filling_ = true;
    SetMode(ModeNew, GetUIString(LocRes::sNewTask));
    fTaskId = -1;
    setStatus(0);
    cbPriority->setCurrentIndex(cbPriority->findData(1));
    if (persId > 0) {
        const auto p = rel::firstRow(QStringLiteral("SELECT DISPLAY_NAME FROM PERS WHERE PERS_ID = ?"), {{{}, persId}});
        if (!p.empty())
            cbPers->setPerson(persId, p[0].toString());
    }
    filling_ = false;
    fModified = true;
    fUserEdited = false;
}

void TfmTask::Load(int taskId)
{
    filling_ = true;
    fTaskId = taskId;
    SetMode(ModeEdit, QStringLiteral("%1, [%2]").arg(GetUIString(LocRes::sEditTask)).arg(taskId));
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
        cbPriority->setCurrentIndex(r[6].isNull() ? -1 : cbPriority->findData(r[6].toInt()));
        edProgress->setValue(r[7].toInt());
        edNotes->setPlainText(r[8].toString());
    }
    filling_ = false;
    fModified = false;
    fUserEdited = false;
}

bool TfmTask::save()
{
    const bool noPriority = cbPriority->currentIndex() < 0;
    const bool noSubject = edSubject->text().trimmed().isEmpty();
    markRequired(cbPriority, noPriority, GetUIString(LocRes::sRequestField));
    markRequired(edSubject, noSubject, GetUIString(LocRes::sRequestField));
    if (noPriority || noSubject)
        return false;
    bool datesOk = true;
    const QVariant start = isoDateValue(edStartDate, datesOk);
    const QVariant due = isoDateValue(edDueDate, datesOk);
    if (!datesOk) {
        for (QLineEdit* e : {edStartDate, edDueDate}) {
            bool ok = true;
            isoDateValue(e, ok);
            markRequired(e, !ok, GetUIString(LocRes::sRequestField));
        }
        return false;
    }
    const bool isNew = fMode == ModeNew;
    const int completed = edProgress->value();
    const QVariant completedAt = completed == 100 ? QVariant(dateClockNow().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                                                  : QVariant(QMetaType::fromType<QString>());
    db::Params values{{{}, cbPriority->currentData()},
                      {{}, edSubject->text()},
                      {{}, cbStatus->currentIndex() >= 0 ? cbStatus->currentData().toInt() : 0},
                      {{}, completed},
                      {{}, start},
                      {{}, due},
                      {{}, completedAt},
                      {{}, cbPers->personId() > 0 ? QVariant(cbPers->personId()) : nullInt()},
                      {{}, edNotes->toPlainText()}};
    ui::WaitScope wait;
    try {
        db::Transaction t(dmMain->ADOConnection);
        int id = fTaskId;
        if (isNew) {
            rel::exec(QStringLiteral("INSERT INTO TASK (PRIORITY, SUBJECT, STATUS, COMPLETED, START_DATE, DUE_DATE, DATE_COMPLETED, PERS_ID, "
                                     "DESCRIPTION, CREATE_DATE, TASK_FOR) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, now(), '')"),
                      values);
            id = dmMain->GetMaxID(QStringLiteral("TASK"), QStringLiteral("TASK_ID"));
        } else {
            values.push_back({{}, fTaskId});
            rel::exec(QStringLiteral("UPDATE TASK SET PRIORITY = ?, SUBJECT = ?, STATUS = ?, COMPLETED = ?, START_DATE = ?, DUE_DATE = ?, "
                                     "DATE_COMPLETED = ?, PERS_ID = ?, DESCRIPTION = ? WHERE TASK_ID = ?"),
                      values);
        }
        t.commit();
        fTaskId = id;
    } catch (const std::exception& e) {
        if (!dynamic_cast<const ReportedError*>(&e))
            ShowTrace(e);
        return false;
    }
    fModified = false;
    return true;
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
