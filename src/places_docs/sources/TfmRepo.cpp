#include "places_docs/sources/TfmRepo.h"
#include "editors/reference/ReferenceFields.h"
#include "editors/reference/ShowReferenceEditor.h"

#include "common/strings/FormatText.h"

#include "common/report/ShowTrace.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "database/relations/RelationSql.h"
#include "editors/panels/FileLinesPanel.h"
#include "platform/core/Error.h"
#include "platform/settings/Registry.h"
#include "platform/ui/WaitCursor.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QVBoxLayout>

namespace kl {

namespace {

// Three digit places in brackets, three, a hyphen and four; every place optional.
const QString kPhoneMask = QStringLiteral("(000)999-9999;_");
const QString kLayoutKey = QStringLiteral("SOFTWARE\\KL\\fmRepoV4\\lcRepoV4");

bool hasMaskShape(const QString& text)
{
    static const QRegularExpression shape(QStringLiteral("^\\([0-9 ]{3}\\)[0-9 ]{3}-[0-9 ]{4}$"));
    return shape.match(text).hasMatch();
}


} // namespace

void showPhone(QLineEdit* field, const QString& stored)
{
    // An imported phone would be re-slotted by the mask ("+7 (495) ..." reads
    // "(749)512-..."): it is shown as it stands.
    const bool masked = stored.isEmpty() || hasMaskShape(stored);
    field->setInputMask(masked ? kPhoneMask : QString());
    field->setText(stored);
}

QString storedPhone(const QLineEdit* field)
{
    if (field->inputMask().isEmpty())
        return field->text();
    // text() drops the empty places; the stored form keeps them as blanks.
    return field->displayText().replace(QLatin1Char('_'), QLatin1Char(' '));
}

TfmRepo::TfmRepo(QWidget* parent)
    : ReferenceEditor(QStringLiteral("SOFTWARE\\KL\\fmRepoV4"), parent)
{
    setObjectName(QStringLiteral("fmRepo"));
    setHelpContexts(1041, 1041);
    lcRepo = new QSplitter(Qt::Horizontal, this);
    lcRepo->setObjectName(QStringLiteral("lcRepo"));
    auto* leftSide = new QWidget(lcRepo);
    auto* left = new QVBoxLayout(leftSide);
    left->setContentsMargins(0, 0, 0, 0);

    auto* basic = new QGroupBox(leftSide);
    basic->setObjectName(QStringLiteral("gbBasic"));
    auto* form = new QFormLayout(basic);
    edName = textField(basic, "edName", 90);
    edAddress = textField(basic, "edAddress", 255);
    edCity = textField(basic, "edCity", 60);
    edState = textField(basic, "edState", 60);
    edPost = textField(basic, "edPost", 10);
    edCountry = textField(basic, "edCountry", 60);
    for (QLineEdit* e : {edName, edAddress, edCity, edState, edPost, edCountry})
        form->addRow(new QLabel(basic), e);
    left->addWidget(basic);

    auto* contact = new QGroupBox(leftSide);
    contact->setObjectName(QStringLiteral("gbContact"));
    auto* contacts = new QFormLayout(contact);
    QLineEdit** phones[] = {&edPhone1, &edPhone2, &edPhone3};
    QLineEdit** notes[] = {&edPhoneNote1, &edPhoneNote2, &edPhoneNote3};
    for (int i = 0; i < 3; ++i) {
        *phones[i] = textField(contact, QStringLiteral("edPhone%1").arg(i + 1).toLatin1().constData(), 0);
        showPhone(*phones[i], QString());
        *notes[i] = textField(contact, QStringLiteral("edPhoneNote%1").arg(i + 1).toLatin1().constData(), 128);
        contacts->addRow(new QLabel(contact), *phones[i]);
        contacts->addRow(new QLabel(contact), *notes[i]);
    }
    edEmail = textField(contact, "edEmail", 75);
    edWeb1 = textField(contact, "edWeb1", 0);
    edWebNote1 = textField(contact, "edWebNote1", 128);
    edWeb2 = textField(contact, "edWeb2", 0);
    edWebNote2 = textField(contact, "edWebNote2", 128);
    for (QLineEdit* e : {edEmail, edWeb1, edWebNote1, edWeb2, edWebNote2})
        contacts->addRow(new QLabel(contact), e);
    left->addWidget(contact);

    auto* notesGroup = new QGroupBox(leftSide);
    notesGroup->setObjectName(QStringLiteral("gbNotes"));
    auto* notesLayout = new QVBoxLayout(notesGroup);
    edNotes = new QPlainTextEdit(notesGroup);
    edNotes->setObjectName(QStringLiteral("edNotes"));
    notesLayout->addWidget(edNotes);
    left->addWidget(notesGroup, 1);
    fileLines = new FileLinesPanel;
    fileLines->addAsGroup(left, 1);

    auto* rightSide = new QWidget(lcRepo);
    auto* right = new QVBoxLayout(rightSide);
    right->setContentsMargins(0, 0, 0, 0);
    gbFoto = makePictureBox(QStringLiteral("gbFoto"), [] { return dmMain->cxImageCollectionRepo.image(); });
    right->addWidget(gbFoto);
    right->addStretch(1);
    lcRepo->setStretchFactor(0, 3);
    lcRepo->setStretchFactor(1, 2);

    auto* outer = new QVBoxLayout(this);
    outer->addWidget(lcRepo, 1);
    addButtonRow(outer);

    for (QLineEdit* e : findChildren<QLineEdit*>())
        watch({e});
    connect(edName, &QLineEdit::textChanged, this, [this] { markRequired(edName, false, QString()); });
    watch({edNotes});
    resize(900, 640);
    Localize();
}

QLabel* TfmRepo::label(QWidget* field) const
{
    for (auto* form : findChildren<QFormLayout*>())
        if (auto* l = qobject_cast<QLabel*>(form->labelForField(field)))
            return l;
    return nullptr;
}

void TfmRepo::Localize()
{
    auto s = [](LocRes k) { return GetUIString(k); };
    fileLines->Localize();
    const std::pair<QWidget*, QString> labels[] = {
        {edName, s(LocRes::sRepoNameLabel)},
        {edAddress, s(LocRes::sAddress)},
        {edCity, s(LocRes::sCity)},
        {edState, s(LocRes::sState)},
        {edPost, s(LocRes::sPostcode)},
        {edCountry, s(LocRes::sCountry)},
        {edPhone1, s(LocRes::sPhone) + QStringLiteral(" 1")},
        {edPhone2, s(LocRes::sPhone) + QStringLiteral(" 2")},
        {edPhone3, s(LocRes::sPhone) + QStringLiteral(" 3")},
        {edPhoneNote1, formatText(s(LocRes::sPhoneDesc), {QStringLiteral("1")})},
        {edPhoneNote2, formatText(s(LocRes::sPhoneDesc), {QStringLiteral("2")})},
        {edPhoneNote3, formatText(s(LocRes::sPhoneDesc), {QStringLiteral("3")})},
        {edEmail, QStringLiteral("Email")},
        {edWeb1, formatText(s(LocRes::sWebAddressN), {QStringLiteral("1")})},
        {edWebNote1, formatText(s(LocRes::sWebDesc), {QStringLiteral("1")})},
        {edWeb2, formatText(s(LocRes::sWebAddressN), {QStringLiteral("2")})},
        {edWebNote2, formatText(s(LocRes::sWebDesc), {QStringLiteral("2")})}};
    for (const auto& [w, text] : labels)
        if (QLabel* l = label(w))
            l->setText(text);
    findChild<QGroupBox*>(QStringLiteral("gbBasic"))->setTitle(s(LocRes::sBasicData));
    findChild<QGroupBox*>(QStringLiteral("gbContact"))->setTitle(s(LocRes::sContactData));
    findChild<QGroupBox*>(QStringLiteral("gbNotes"))->setTitle(s(LocRes::sNote));
    localizePictureGroup(gbFoto, s(LocRes::sPhoto));
    bnCancel->setText(s(LocRes::sCancel));
}

void TfmRepo::firstShow()
{
    RecordEditor::firstShow();
    Registry reg;
    if (reg.openKey(kLayoutKey, false)) {
        const QByteArray state = reg.readBinary(QStringLiteral("Splitter"));
        if (!state.isEmpty())
            lcRepo->restoreState(state);
    }
}

void TfmRepo::storeSettings()
{
    RecordEditor::storeSettings();
    Registry reg;
    if (reg.openKey(kLayoutKey, true))
        reg.writeBinary(QStringLiteral("Splitter"), lcRepo->saveState());
}

void TfmRepo::PrepareNewRepo()
{
    beginFill();
    fRepoId = -1;
    SetMode(ModeNew, GetUIString(LocRes::sNewRepo));
    clearPicture();
    endFill(true);
}

void TfmRepo::LoadRepo(int repoId)
{
    beginFill();
    fRepoId = repoId;
    setEditMode(LocRes::sRepoEditCaption, repoId);
    const auto r = loadRow(QStringLiteral("REPO"), QStringLiteral("REPO_ID"), repoId,
                           {QStringLiteral("REPO_NAME"), QStringLiteral("ADDRESS"), QStringLiteral("CITY"), QStringLiteral("STATE"),
                            QStringLiteral("POST"), QStringLiteral("COUNTRY"), QStringLiteral("PHONE1"), QStringLiteral("PHONE2"),
                            QStringLiteral("PHONE3"), QStringLiteral("PHONE1_NOTE"), QStringLiteral("PHONE2_NOTE"),
                            QStringLiteral("PHONE3_NOTE"), QStringLiteral("EMAIL"), QStringLiteral("WEB1"), QStringLiteral("WEB1_NOTE"),
                            QStringLiteral("WEB2"), QStringLiteral("WEB2_NOTE"), QStringLiteral("NOTES"), QStringLiteral("IMAGE_FOTO")});
    if (!r.empty()) {
        QLineEdit* const fields[] = {edName,       edAddress,    edCity,       edState,    edPost,  edCountry,
                                     edPhone1,     edPhone2,     edPhone3,     edPhoneNote1, edPhoneNote2,
                                     edPhoneNote3, edEmail,      edWeb1,       edWebNote1, edWeb2,  edWebNote2};
        for (int i = 0; i < 17; ++i) {
            if (i >= 6 && i <= 8)
                showPhone(fields[i], r[i].toString());
            else
                fields[i]->setText(r[i].toString());
            fields[i]->setCursorPosition(0);
        }
        edNotes->setPlainText(r[17].toString());
        foto_.load(r[18]);
    }
    fileLines->load("REPO", repoId);
    pictureTouched_ = false;
    showPicture();
    endFill(false);
}

bool TfmRepo::save()
{
    QString name = edName->text();
    name.remove(QLatin1Char(' '));
    if (name.trimmed().isEmpty()) {
        markRequired(edName, true, GetUIString(LocRes::sRequestField));
        return false;
    }
    const bool isNew = fMode == ModeNew;
    int id = -1;
    const bool saved = runSave([&] {
        id = writeRow(QStringLiteral("REPO"), QStringLiteral("REPO_ID"), isNew ? -1 : fRepoId,
                      {{QStringLiteral("REPO_NAME"), edName->text()},
                       {QStringLiteral("ADDRESS"), edAddress->text()},
                       {QStringLiteral("CITY"), edCity->text()},
                       {QStringLiteral("STATE"), edState->text()},
                       {QStringLiteral("POST"), edPost->text()},
                       {QStringLiteral("COUNTRY"), edCountry->text()},
                       {QStringLiteral("PHONE1"), storedPhone(edPhone1)},
                       {QStringLiteral("PHONE2"), storedPhone(edPhone2)},
                       {QStringLiteral("PHONE3"), storedPhone(edPhone3)},
                       {QStringLiteral("NOTES"), edNotes->toPlainText()},
                       {QStringLiteral("PHONE1_NOTE"), edPhoneNote1->text()},
                       {QStringLiteral("PHONE2_NOTE"), edPhoneNote2->text()},
                       {QStringLiteral("PHONE3_NOTE"), edPhoneNote3->text()},
                       {QStringLiteral("EMAIL"), edEmail->text()},
                       {QStringLiteral("WEB1"), edWeb1->text()},
                       {QStringLiteral("WEB1_NOTE"), edWebNote1->text()},
                       {QStringLiteral("WEB2"), edWeb2->text()},
                       {QStringLiteral("WEB2_NOTE"), edWebNote2->text()}},
                      {QStringLiteral("CREATE_DATE = now()")}, {QStringLiteral("MODIFY_DATE = now()")});
        writeTouchedPicture(QStringLiteral("REPO"), QStringLiteral("REPO_ID"), id);
        writeHistory(QStringLiteral("REPO_HIST"), QStringLiteral("REPO_ID"), id, isNew);
    });
    if (saved)
        fRepoId = id;
    return saved;
}

bool ShowRepo(int mode, int& id)
{
    return showReferenceEditor(mode != RecordEditor::ModeNew, id, &TfmRepo::LoadRepo, &TfmRepo::PrepareNewRepo, &TfmRepo::fRepoId);
}

} // namespace kl
