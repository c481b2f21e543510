#include "editors/reference/TfmDynasty.h"
#include "editors/reference/ReferenceFields.h"
#include "editors/reference/ShowReferenceEditor.h"

#include "common/strings/CountedText.h"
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
#include "platform/image/DataImage.h"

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
    : ReferenceEditor(QStringLiteral("SOFTWARE\\KL\\fmDynastyV2"), parent)
{
    setObjectName(QStringLiteral("fmDynasty"));
    setHelpContexts(1044, 1044);
    auto* root = new QHBoxLayout;
    auto* basic = new QGroupBox(this);
    basic->setObjectName(QStringLiteral("gbBasic"));
    auto* form = new QFormLayout(basic);
    edName = textField(basic, "edName");
    edNameMen = textField(basic, "edNameMen");
    edNameMiss = textField(basic, "edNameMiss");
    edNotes = new QPlainTextEdit(basic);
    edNotes->setObjectName(QStringLiteral("edNotes"));
    addRows(form, {{edName, LocRes::sGenusName}, {edNameMen, LocRes::sMenSurname}, {edNameMiss, LocRes::sWomanSurname},
                   {edNotes, LocRes::sNote}});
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
                            const QImage image = image::decodeDataImage(bytes);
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
    addButtonRow(outer);

    for (QLineEdit* e : {edName, edNameMen, edNameMiss})
        connect(e, &QLineEdit::textChanged, this, [this, e] { textEdited(e); });
    connect(edName, &QLineEdit::textChanged, this, [this] { markRequired(edName, false, QString()); });
    watch({edNotes});
    resize(760, 440);
    Localize();
}

void TfmDynasty::Localize()
{
    localizeRows();
    findChild<QGroupBox*>(QStringLiteral("gbBasic"))->setTitle(GetUIString(LocRes::sBasicData));
    localizePictureGroup(findChild<QGroupBox*>(QStringLiteral("gbGerb")), GetUIString(LocRes::sCoatArms));
}

void TfmDynasty::textEdited(QLineEdit* field)
{
    // The capital first letter is a correction, not a further change.
    if (!filling() && mainState().FirstChar && !field->text().isEmpty() && field->text().at(0).isLower()) {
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
    beginFill();
    SetMode(ModeNew, GetUIString(LocRes::sNewGenus));
    fDynastyId = -1;
    gerb_ = {};
    showPicture();
    endFill(true);
}

void TfmDynasty::Load(int dynastyId)
{
    beginFill();
    fDynastyId = dynastyId;
    setEditMode(LocRes::sEditGenus, dynastyId);
    const auto r = loadRow(QStringLiteral("DYNASTY"), QStringLiteral("DYNASTY_ID"), dynastyId,
                           {QStringLiteral("DYNASTY_NAME"), QStringLiteral("DYN_MEN_NAME"), QStringLiteral("DYN_MISS_NAME"),
                            QStringLiteral("NOTES"), QStringLiteral("GERB_IMAGE")});
    if (!r.empty()) {
        edName->setText(r[0].toString());
        loadedName_ = r[0].toString();
        edNameMen->setText(r[1].toString());
        edNameMiss->setText(r[2].toString());
        edNotes->setPlainText(r[3].toString());
        gerb_.load(r[4]);
        showPicture();
    }
    endFill(false);
}

bool TfmDynasty::save()
{
    if (!requireText(edName))
        return false;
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
        task.text = text::Format(countedText(LocRes::sWarnDyna14, static_cast<qint64>(same.size())),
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
    int id = -1;
    const bool saved = runSave([&] {
        id = writeRow(QStringLiteral("DYNASTY"), QStringLiteral("DYNASTY_ID"), isNew ? -1 : fDynastyId,
                      {{QStringLiteral("DYNASTY_NAME"), edName->text()},
                       {QStringLiteral("DYN_MEN_NAME"), edNameMen->text()},
                       {QStringLiteral("DYN_MISS_NAME"), edNameMiss->text()},
                       {QStringLiteral("NOTES"), edNotes->toPlainText()},
                       {QStringLiteral("GERB_IMAGE"), gerb_.present && !gerb_.stored.isEmpty()
                                                          ? QVariant(gerb_.stored)
                                                          : QVariant(QMetaType::fromType<QByteArray>())}});
        writeHistory(QStringLiteral("DYNA_HIST"), QStringLiteral("DYNA_ID"), id, isNew);
    });
    if (saved)
        fDynastyId = id;
    return saved;
}

bool ShowDynasty(bool edit, int& id)
{
    return showReferenceEditor(edit, id, &TfmDynasty::Load, &TfmDynasty::PrepareNew, &TfmDynasty::fDynastyId);
}

} // namespace kl
