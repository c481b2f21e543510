#include "editors/notes/TfmComment.h"

#include "common/MainState.h"
#include "common/report/ShowTrace.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "editors/EditorServices.h"
#include "platform/core/Error.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/WaitCursor.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kl {

namespace {

// The record each kind writes; kind 5 and others write nothing.
const char* notesTable(int kind, const char** key)
{
    switch (kind) {
    case 0: *key = "PERS_ID"; return "PERS";
    case 1: *key = "FAM_ID"; return "FAM";
    case 2: *key = "PERS_EVEN_ID"; return "PERS_EVEN";
    case 3:
    case 4: *key = "DOC_ID"; return "DOC";
    default: return nullptr;
    }
}

} // namespace

TfmComment::TfmComment(QWidget* parent)
    : RecordEditor(QStringLiteral("SOFTWARE\\KL\\fmComment"), parent)
{
    setObjectName(QStringLiteral("fmComment"));
    auto* root = new QVBoxLayout(this);
    lbNotes = new QLabel(this);
    root->addWidget(lbNotes);
    edNotes = new QPlainTextEdit(this);
    edNotes->setObjectName(QStringLiteral("edNotes"));
    root->addWidget(edNotes, 1);
    auto* bottom = new QHBoxLayout;
    cbWordWrap = new QCheckBox(this);
    cbWordWrap->setObjectName(QStringLiteral("cbWordWrap"));
    bottom->addWidget(cbWordWrap);
    bottom->addStretch(1);
    createButtons();
    bottom->addWidget(bnOk);
    bottom->addWidget(bnCancel);
    root->addLayout(bottom);
    connect(cbWordWrap, &QCheckBox::toggled, this, [this](bool on) { applyNotesWordWrap(this, on); });
    connect(edNotes, &QPlainTextEdit::textChanged, this, [this] {
        fModified = true;
        fUserEdited = true;
    });
    resize(520, 400);
}

void TfmComment::prepare(int kind, int id, const QString& text)
{
    SetMode(ModeEdit, QString());
    fKind = kind;
    fId = id;
    cbWordWrap->setChecked(mainState().WordWrap);
    applyNotesWordWrap(this, cbWordWrap->isChecked());
    edNotes->setPlainText(text);
    if (kind == 5) {
        edNotes->setReadOnly(true);
        bnCancel->hide();
    }
    Localize();
    fModified = false;
    fUserEdited = false;
}

QJsonObject TfmComment::draftContext() const
{
    return {{QStringLiteral("kind"), fKind}};
}

void TfmComment::Localize()
{
    const bool biography = fKind == 0;
    setWindowTitle(GetUIString(biography ? LocRes::sBiography : LocRes::sEditingNote));
    lbNotes->setText(GetUIString(biography ? LocRes::sBiography : LocRes::sNoteText));
    cbWordWrap->setText(GetUIString(LocRes::sWordWrapping));
    bnCancel->setText(GetUIString(LocRes::sCancel));
}

bool TfmComment::wordWrap() const
{
    return cbWordWrap->isChecked();
}

bool TfmComment::save()
{
    const char* key = nullptr;
    const char* table = notesTable(fKind, &key);
    if (!table) {
        fModified = false;
        return true;
    }
    ui::WaitScope wait;
    try {
        dmMain->ADOConnection.exec(
            QStringLiteral("UPDATE %1 SET NOTES = ? WHERE %2 = ?").arg(QString::fromLatin1(table), QString::fromLatin1(key)),
            // An empty text is stored as an empty string, never as null.
            {{{}, edNotes->toPlainText().isNull() ? QStringLiteral("") : edNotes->toPlainText()}, {{}, fId}});
    } catch (const ReportedError&) {
        return false;
    } catch (const std::exception& e) {
        ShowTrace(e);
        return false;
    }
    fModified = false;
    return true;
}

bool EditNotes(int kind, int id, QString& text)
{
    TfmComment dialog;
    {
        ui::WaitScope wait;
        dialog.prepare(kind, id, text);
    }
    if (ui::execModal(dialog) != QDialog::Accepted)
        return false;
    mainState().WordWrap = dialog.wordWrap();
    if (editorServices().applyWordWrap)
        editorServices().applyWordWrap(dialog.wordWrap());
    text = dialog.edNotes->toPlainText();
    return true;
}

} // namespace kl
