#include "editors/RecordEditor.h"

#include "common/MainState.h"
#include "common/utils/EditDrafts.h"
#include "common/strings/UIStrings.h"
#include "editors/EditorServices.h"
#include "platform/settings/Registry.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/WaitCursor.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLineEdit>
#include <QSet>
#include <QSpinBox>
#include <QTextEdit>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QMargins>
#include <QRect>
#include <QStyle>
#include <QVariant>

#include <algorithm>

namespace kl {

RecordEditor::RecordEditor(const QString& registryKey, QWidget* parent)
    : QDialog(parent)
    , registryKey_(registryKey)
{
}

RecordEditor::~RecordEditor() = default;

void RecordEditor::createButtons()
{
    bnOk = new QPushButton(QStringLiteral("OK"), this);
    bnOk->setObjectName(QStringLiteral("bnOk"));
    bnOk->setDefault(true);
    bnOk->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    bnCancel = new QPushButton(GetUIString(LocRes::sCancel).remove(QLatin1Char('&')), this);
    bnCancel->setObjectName(QStringLiteral("bnCancel"));
    bnCancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    connect(bnOk, &QPushButton::clicked, this, &RecordEditor::accept);
    connect(bnCancel, &QPushButton::clicked, this, &RecordEditor::reject);
}

void RecordEditor::addButtonRow(QBoxLayout* outer)
{
    createButtons();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bnOk);
    buttons->addWidget(bnCancel);
    outer->addLayout(buttons);
}

void RecordEditor::SetMode(int mode, const QString& caption)
{
    fMode = mode;
    setWindowTitle(caption);
    if (bnOk)
        bnOk->setEnabled(mode != ModeView);
}

void RecordEditor::markChanged()
{
    fModified = true;
    fUserEdited = true;
}

void RecordEditor::resetBaseline()
{
    fModified = fMode == ModeNew;
    fUserEdited = false;
}

void RecordEditor::setHelpContexts(int newContext, int editContext)
{
    helpNew_ = newContext;
    helpEdit_ = editContext;
}

int RecordEditor::helpContext() const
{
    return fMode == ModeNew ? helpNew_ : helpEdit_;
}

void RecordEditor::markRequired(QWidget* field, bool missing, const QString& hint)
{
    if (!field)
        return;
    field->setProperty("klRequired", missing);
    field->setToolTip(missing ? hint : QString());
    field->setStyleSheet(missing ? QStringLiteral("border: 1px solid #d04040;") : QString());
}

void RecordEditor::firstShow()
{
    Registry::restorePlacement(this, registryKey_);
    applyMainFont(this);
}

void RecordEditor::storeSettings()
{
    Registry::savePlacement(this, registryKey_);
}

void RecordEditor::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (fShown)
        return;
    fShown = true;
    firstShow();
    // Changes kept when the program was last closed from outside, offered
    // back by the start and accepted: the user's changes again.
    if (const std::optional<EditDraft> draft =
            takeEditDraftToRestore(QString::fromLatin1(metaObject()->className()), draftRecordId())) {
        setEditorFields(*this, draft->fields);
        markChanged();
    }
}

void RecordEditor::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        if (editorServices().showHelp)
            editorServices().showHelp(helpContext());
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void RecordEditor::accept()
{
    tryClose(true);
}

void RecordEditor::reject()
{
    tryClose(false);
}

bool RecordEditor::holdsChanges() const
{
    if (fMode == ModeNew)
        return fUserEdited;
    return fMode == ModeEdit && fModified;
}

void RecordEditor::answerCloseRequest()
{
    if (!isVisible() || !holdsChanges())
        return;
    if (save()) {
        finish(Accepted);
        return;
    }
    EditDraft draft;
    draft.editor = QString::fromLatin1(metaObject()->className());
    draft.projectId = mainState().fProjectID;
    draft.mode = fMode;
    draft.recordId = draftRecordId();
    draft.subject = draftSubject();
    draft.fields = editorFields(*this);
    draft.context = draftContext();
    if (!keepEditDraft(draft))
        qWarning("The changes to %s could not be kept for the next start", qPrintable(draft.subject));
    finish(Rejected);
}

bool RecordEditor::tryClose(bool ok)
{
    if (ok) {
        if (fMode == ModeView) {
            finish(Rejected);
            return true;
        }
        if (fModified && !save())
            return false;
        finish(Accepted);
        return true;
    }
    bool ask = false;
    if (fMode == ModeNew)
        ask = fUserEdited;
    else if (fMode == ModeEdit)
        ask = fModified;
    if (!ask) {
        finish(Rejected);
        return true;
    }
    const ui::Button answer = ui::messageBox(GetUIString(LocRes::sWarnSaveChanges), GetUIString(LocRes::sConfirmation),
                                             ui::Button::Yes | ui::Button::No | ui::Button::Cancel, ui::Icon::Question,
                                             ui::Button::Yes, this);
    if (answer == ui::Button::Yes) {
        if (!save())
            return false;
        finish(Accepted);
        return true;
    }
    if (answer == ui::Button::No) {
        finish(Rejected);
        return true;
    }
    return false;
}

void RecordEditor::finish(int result)
{
    storeSettings();
    QDialog::done(result);
}

bool showRecordEditor(RecordEditor& editor, const std::function<void()>& prepare)
{
    {
        ui::WaitScope wait;
        applyNotesWordWrap(&editor, mainState().WordWrap);
        prepare();
    }
    return ui::execModal(editor) == QDialog::Accepted;
}

namespace {

// The editor's own named fields, each name once (a name used twice is left
// out: it could not be put back in its place).
QHash<QString, QWidget*> namedFields(const QWidget& editor)
{
    QHash<QString, QWidget*> out;
    QSet<QString> twice;
    for (QWidget* w : editor.findChildren<QWidget*>()) {
        const QString name = w->objectName();
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")))
            continue;
        if (out.contains(name))
            twice.insert(name);
        out.insert(name, w);
    }
    for (const QString& name : twice)
        out.remove(name);
    return out;
}

} // namespace

QJsonObject editorFields(const QWidget& editor)
{
    QJsonObject o;
    const QHash<QString, QWidget*> fields = namedFields(editor);
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        QWidget* w = it.value();
        if (auto* e = qobject_cast<QLineEdit*>(w))
            o.insert(it.key(), e->text());
        else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
            o.insert(it.key(), p->toPlainText());
        else if (auto* t = qobject_cast<QTextEdit*>(w))
            o.insert(it.key(), t->toPlainText());
        else if (auto* c = qobject_cast<QComboBox*>(w))
            o.insert(it.key(), c->isEditable() ? QJsonValue(c->currentText()) : QJsonValue(c->currentIndex()));
        else if (auto* s = qobject_cast<QSpinBox*>(w))
            o.insert(it.key(), s->value());
        else if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->isCheckable())
            o.insert(it.key(), b->isChecked());
    }
    return o;
}

void setEditorFields(QWidget& editor, const QJsonObject& fields)
{
    const QHash<QString, QWidget*> named = namedFields(editor);
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it) {
        QWidget* w = named.value(it.key());
        const QJsonValue v = it.value();
        if (!w)
            continue;
        if (auto* e = qobject_cast<QLineEdit*>(w); e && v.isString())
            e->setText(v.toString());
        else if (auto* p = qobject_cast<QPlainTextEdit*>(w); p && v.isString())
            p->setPlainText(v.toString());
        else if (auto* t = qobject_cast<QTextEdit*>(w); t && v.isString())
            t->setPlainText(v.toString());
        else if (auto* c = qobject_cast<QComboBox*>(w)) {
            if (v.isString() && c->isEditable())
                c->setCurrentText(v.toString());
            else if (v.isDouble() && v.toInt() < c->count())
                c->setCurrentIndex(v.toInt());
        } else if (auto* s = qobject_cast<QSpinBox*>(w); s && v.isDouble())
            s->setValue(v.toInt());
        else if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->isCheckable() && v.isBool())
            b->setChecked(v.toBool());
    }
}

void fitToWorkArea(QWidget* window, const QRect& area)
{
    if (!window || !area.isValid())
        return;
    // The frame counts: the title bar and borders must stay on the screen too.
    const QRect client = window->geometry();
    const QRect frame = window->frameGeometry();
    const QMargins margins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                           frame.bottom() - client.bottom());
    const int width = std::min(frame.width(), area.width());
    const int height = std::min(frame.height(), area.height());
    const int left = std::max(area.left(), std::min(frame.x(), area.left() + area.width() - width));
    const int top = std::max(area.top(), std::min(frame.y(), area.top() + area.height() - height));
    const QRect fitted = QRect(left, top, width, height).marginsRemoved(margins);
    if (fitted != client)
        window->setGeometry(fitted);
}

void applyNotesWordWrap(QWidget* window, bool wrap)
{
    for (QPlainTextEdit* notes : window->findChildren<QPlainTextEdit*>(QStringLiteral("edNotes"))) {
        notes->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        notes->setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    }
}

} // namespace kl
