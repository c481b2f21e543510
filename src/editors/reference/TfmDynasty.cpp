#include "editors/reference/TfmDynasty.h"
#include "editors/reference/ShowReferenceEditor.h"

#include "common/MainState.h"
#include "common/report/ShowTrace.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "database/relations/RelationSql.h"
#include "platform/core/Error.h"
#include "platform/text/Format.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/TaskDialog.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/DataImage.h"

#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kl {

TfmDynasty::TfmDynasty(QWidget* parent)
    : RecordEditor(QStringLiteral("SOFTWARE\\KL\\fmDynastyV2"), parent)
{
    setObjectName(QStringLiteral("fmDynasty"));
    setHelpContexts(1044, 1044);
    auto* root = new QHBoxLayout;
    auto* basic = new QGroupBox(this);
    basic->setObjectName(QStringLiteral("gbBasic"));
    auto* form = new QFormLayout(basic);
    edName = new QLineEdit(basic);
    edName->setObjectName(QStringLiteral("edName"));
    edNameMen = new QLineEdit(basic);
    edNameMen->setObjectName(QStringLiteral("edNameMen"));
    edNameMiss = new QLineEdit(basic);
    edNameMiss->setObjectName(QStringLiteral("edNameMiss"));
    edNotes = new QPlainTextEdit(basic);
    edNotes->setObjectName(QStringLiteral("edNotes"));
    for (QWidget* w : std::initializer_list<QWidget*>{edName, edNameMen, edNameMiss, edNotes})
        form->addRow(new QLabel(basic), w);
    root->addWidget(basic, 2);
    root->addWidget(makePictureGroup(
                        this, QStringLiteral("gbGerb"), imgGerb,
                        [this] {
                            const QString path = ui::dialogs().openFileName(this, GetUIString(LocRes::sSelectFromDisk), QString(),
                                                                            QStringLiteral("Images (*.jpg *.jpeg *.png *.bmp)"));
                            if (path.isEmpty())
                                return;
                            QFile f(path);
                            const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
                            const QImage image = ui::decodeDataImage(bytes);
                            if (image.isNull()) {
                                ShowTrace(std::runtime_error(QStringLiteral("Cannot read the picture %1").arg(path).toStdString()));
                                return;
                            }
                            setPicture(image, bytes);
                        },
                        [this] {
                            setPicture({}, {});
                            markChanged();
                        },
                        // A coat of arms keeps the bytes it was read from.
                        PictureMenuActions{[this]() -> const EditorPicture& { return gerb_; },
                                           [this](const QImage& image, const QByteArray& bytes) { setPicture(image, bytes); }}),
                    1);
    imgGerb->setObjectName(QStringLiteral("imgGerb"));

    auto* outer = new QVBoxLayout(this);
    outer->addLayout(root, 1);
    createButtons();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bnOk);
    buttons->addWidget(bnCancel);
    outer->addLayout(buttons);

    for (QLineEdit* e : {edName, edNameMen, edNameMiss})
        connect(e, &QLineEdit::textChanged, this, [this, e] { textEdited(e); });
    connect(edName, &QLineEdit::textChanged, this, [this] { markRequired(edName, false, QString()); });
    connect(edNotes, &QPlainTextEdit::textChanged, this, [this] { changed(); });
    resize(760, 440);
    Localize();
}

void TfmDynasty::Localize()
{
    auto s = [](LocRes k) { return GetUIString(k); };
    auto* gb = findChild<QGroupBox*>(QStringLiteral("gbBasic"));
    auto* form = static_cast<QFormLayout*>(gb->layout());
    const std::pair<QWidget*, LocRes> labels[] = {
        {edName, LocRes::sGenusName}, {edNameMen, LocRes::sMenSurname}, {edNameMiss, LocRes::sWomanSurname}, {edNotes, LocRes::sNote}};
    for (const auto& [w, key] : labels)
        if (auto* l = qobject_cast<QLabel*>(form->labelForField(w)))
            l->setText(s(key));
    gb->setTitle(s(LocRes::sBasicData));
    localizePictureGroup(findChild<QGroupBox*>(QStringLiteral("gbGerb")), s(LocRes::sCoatArms));
    bnCancel->setText(s(LocRes::sCancel));
}

void TfmDynasty::changed()
{
    if (!filling_)
        markChanged();
}

void TfmDynasty::textEdited(QLineEdit* field)
{
    // The capital first letter is a correction, not a further change.
    if (!filling_ && mainState().FirstChar && !field->text().isEmpty() && field->text().at(0).isLower()) {
        const int caret = field->cursorPosition();
        const QSignalBlocker block(field);
        QString t = field->text();
        t.replace(0, 1, t.at(0).toUpper());
        field->setText(t);
        field->setCursorPosition(caret);
    }
    changed();
}

void TfmDynasty::showPicture()
{
    showEditorPicture(imgGerb, gerb_, dmMain->cxImageCollectionGerb.image());
}

void TfmDynasty::setPicture(const QImage& image, const QByteArray& fileBytes)
{
    gerb_.set(image);
    gerb_.stored = image.isNull() ? QByteArray() : fileBytes;
    showPicture();
    changed();
}

void TfmDynasty::PrepareNew()
{
    filling_ = true;
    SetMode(ModeNew, GetUIString(LocRes::sNewGenus));
    fDynastyId = -1;
    gerb_ = {};
    showPicture();
    filling_ = false;
    fModified = true;
    fUserEdited = false;
}

void TfmDynasty::Load(int dynastyId)
{
    filling_ = true;
    fDynastyId = dynastyId;
    SetMode(ModeEdit, QStringLiteral("%1, [%2]").arg(GetUIString(LocRes::sEditGenus)).arg(dynastyId));
    const auto r = rel::firstRow(QStringLiteral("SELECT DYNASTY_NAME, DYN_MEN_NAME, DYN_MISS_NAME, NOTES, GERB_IMAGE FROM DYNASTY "
                                                "WHERE DYNASTY_ID = ?"),
                                 {{{}, dynastyId}});
    if (!r.empty()) {
        edName->setText(r[0].toString());
        loadedName_ = r[0].toString();
        edNameMen->setText(r[1].toString());
        edNameMiss->setText(r[2].toString());
        edNotes->setPlainText(r[3].toString());
        gerb_.load(r[4]);
        showPicture();
    }
    filling_ = false;
    fModified = false;
    fUserEdited = false;
}

bool TfmDynasty::save()
{
    if (edName->text().trimmed().isEmpty()) {
        markRequired(edName, true, GetUIString(LocRes::sRequestField));
        return false;
    }
    const bool isNew = fMode == ModeNew;
    // An edit that keeps the name (trimmed, any case) is no new duplicate: nothing to ask.
    const bool renamed = isNew || edName->text().trimmed().toUpper() != loadedName_.trimmed().toUpper();
    const auto same = !renamed ? std::vector<std::vector<QVariant>>{} : rel::rows(QStringLiteral("SELECT DYNASTY_NAME FROM DYNASTY WHERE UCASE(DYNASTY_NAME) = UCASE(?) AND DYNASTY_ID <> ? "
                                               "ORDER BY DYNASTY_ID"),
                                {{{}, edName->text().trimmed()}, {{}, isNew ? -1 : fDynastyId}});
    if (!same.empty()) {
        QStringList names;
        static const QRegularExpression blanks(QStringLiteral(" {2,}"));
        for (const auto& row : same)
        {
            QString line = QStringLiteral("● ") + row[0].toString() + QLatin1Char(' ');
            names << line.replace(blanks, QStringLiteral(" "));
        }
        ui::Task task;
        task.caption = GetUIString(LocRes::sWarning);
        task.title = GetUIString(LocRes::sWarnPers13);
        task.text = text::Format(GetUIString(LocRes::sWarnDyna14),
                                 {static_cast<int>(same.size()), GetUIString(isNew ? LocRes::sWarnDynaAdd : LocRes::sWarnDynaRename)});
        task.buttons = ui::Button::Yes | ui::Button::No | ui::Button::Cancel;
        task.defaultButton = ui::Button::Cancel;
        task.expandCaption = GetUIString(LocRes::sMore);
        task.expandedText = names.join(QLatin1Char('\n'));
        const ui::Button answer = ui::taskDialog(task, this);
        if (answer == ui::Button::No) {
            // Nothing is written and the window closes unconfirmed.
            fDeclined = true;
            storeSettings();
            QDialog::done(QDialog::Rejected);
            return false;
        }
        if (answer != ui::Button::Yes)
            return false;
    }
    ui::WaitScope wait;
    try {
        db::Transaction t(dmMain->ADOConnection);
        db::Params values{{{}, edName->text()},
                          {{}, edNameMen->text()},
                          {{}, edNameMiss->text()},
                          {{}, edNotes->toPlainText()},
                          {{}, gerb_.present && !gerb_.stored.isEmpty() ? QVariant(gerb_.stored) : QVariant(QMetaType::fromType<QByteArray>())}};
        int id = fDynastyId;
        if (isNew) {
            rel::exec(QStringLiteral("INSERT INTO DYNASTY (DYNASTY_NAME, DYN_MEN_NAME, DYN_MISS_NAME, NOTES, GERB_IMAGE) VALUES (?, ?, ?, ?, ?)"),
                      values);
            id = dmMain->GetMaxID(QStringLiteral("DYNASTY"), QStringLiteral("DYNASTY_ID"));
        } else {
            values.push_back({{}, fDynastyId});
            rel::exec(QStringLiteral("UPDATE DYNASTY SET DYNASTY_NAME = ?, DYN_MEN_NAME = ?, DYN_MISS_NAME = ?, NOTES = ?, GERB_IMAGE = ? "
                                     "WHERE DYNASTY_ID = ?"),
                      values);
        }
        rel::exec(QStringLiteral("INSERT INTO DYNA_HIST (DYNA_ID, ACTION_ID, ACTION_DATE) VALUES (?, ?, now())"),
                  {{{}, id}, {{}, isNew ? 0 : 1}});
        t.commit();
        fDynastyId = id;
    } catch (const std::exception& e) {
        if (!dynamic_cast<const ReportedError*>(&e))
            ShowTrace(e);
        return false;
    }
    fModified = false;
    return true;
}

bool ShowDynasty(bool edit, int& id)
{
    return showReferenceEditor(edit, id, &TfmDynasty::Load, &TfmDynasty::PrepareNew, &TfmDynasty::fDynastyId);
}

} // namespace kl
