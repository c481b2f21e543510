#include "exchange/ui/TfmSubmitter.h"

#include "common/MainState.h"
#include "common/report/ShowTrace.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "platform/core/Error.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/ThemeIcon.h"
#include "platform/ui/WaitCursor.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kl {

namespace {

const char* const kPhoneMask = "(000)999-9999;_";

QLineEdit* makeEdit(QWidget* parent, const char* name, bool phone = false)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    if (phone)
        e->setInputMask(QString::fromLatin1(kPhoneMask));
    return e;
}

} // namespace

TfmSubmitter::TfmSubmitter(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmSubmitter"));
    setWindowTitle(QStringLiteral("Сведения об авторе"));
    edName = makeEdit(this, "edName");
    edAddress = makeEdit(this, "edAddress");
    edCity = makeEdit(this, "edCity");
    edState = makeEdit(this, "edState");
    edPost = makeEdit(this, "edPost");
    edCountry = makeEdit(this, "edCountry");
    edPhone1 = makeEdit(this, "edPhone1", true);
    edPhone2 = makeEdit(this, "edPhone2", true);
    edPhone3 = makeEdit(this, "edPhone3", true);
    edFax = makeEdit(this, "edFax", true);
    edEmail = makeEdit(this, "edEmail");
    edWWW = makeEdit(this, "edWWW");
    edLang = makeEdit(this, "edLang");
    edNotes = new QPlainTextEdit(this);
    edNotes->setObjectName(QStringLiteral("edNotes"));

    nameError_ = edName->addAction(ui::fromTheme({QStringLiteral("dialog-error")}), QLineEdit::TrailingPosition);
    nameError_->setVisible(false);

    auto* form = new QFormLayout;
    const std::pair<QLineEdit*, const char*> rows[] = {
        {edName, "&ФИО автора"},     {edAddress, "&Адрес"},      {edCity, "&Город"},         {edState, "&Район"},
        {edPost, "И&ндекс"},         {edCountry, "&Страна"},     {edPhone1, "Телефон &1"},   {edPhone2, "Телефон &2"},
        {edPhone3, "Телефон &3"},    {edFax, "&Факс"},           {edEmail, "&Email"},        {edWWW, "&Веб сайт"},
        {edLang, "&Язык"}};
    for (const auto& [edit, caption] : rows) {
        auto* l = new QLabel(QString::fromUtf8(caption), this);
        l->setObjectName(QStringLiteral("lbl") + edit->objectName().mid(2));
        l->setBuddy(edit);
        form->addRow(l, edit);
    }
    auto* notesLabel = new QLabel(QStringLiteral("&Примечание"), this);
    notesLabel->setObjectName(QStringLiteral("lblNotes"));
    notesLabel->setBuddy(edNotes);
    form->addRow(notesLabel, edNotes);

    bnOk = new QPushButton(QStringLiteral("&OK"), this);
    bnOk->setObjectName(QStringLiteral("bnOk"));
    bnOk->setDefault(true);
    bnCancel = new QPushButton(QStringLiteral("О&тмена"), this);
    bnCancel->setObjectName(QStringLiteral("bnCancel"));
    connect(bnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(bnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bnOk);
    buttons->addWidget(bnCancel);
    auto* top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addLayout(buttons);
    resize(460, 560);
    connect(edName, &QLineEdit::textChanged, this, [this] {
        if (nameError_->isVisible())
            ValidateName();
    });
}

void TfmSubmitter::LocalizeCaptions()
{
    setWindowTitle(GetUIString(LocRes::sAboutAuthor));
    auto set = [this](const char* name, const QString& text) {
        if (auto* l = findChild<QLabel*>(QString::fromLatin1(name)))
            l->setText(text);
    };
    set("lblName", GetUIString(LocRes::sAuthorName));
    set("lblAddress", GetUIString(LocRes::sAddress));
    set("lblCity", GetUIString(LocRes::sCity));
    set("lblState", GetUIString(LocRes::sRegion));
    set("lblPost", GetUIString(LocRes::sPostcode));
    set("lblCountry", GetUIString(LocRes::sCountry));
    set("lblPhone1", GetUIString(LocRes::sPhone) + QStringLiteral(" 1"));
    set("lblPhone2", GetUIString(LocRes::sPhone) + QStringLiteral(" 2"));
    set("lblPhone3", GetUIString(LocRes::sPhone) + QStringLiteral(" 3"));
    set("lblFax", GetUIString(LocRes::sFax));
    set("lblWWW", GetUIString(LocRes::sWWW));
    set("lblLang", GetUIString(LocRes::sLanguage));
    set("lblNotes", GetUIString(LocRes::sNote));
    bnCancel->setText(GetUIString(LocRes::sCancel));
    nameError_->setToolTip(GetUIString(LocRes::sRequestField));
    applyMainFont(this);
}

void TfmSubmitter::Load()
{
    db::Statement s(dmMain->ADOConnection,
                    QStringLiteral("SELECT SUBM_NAME, ADDRESS, CITY, STATE, POST, COUNTRY, PHONE1, PHONE2, PHONE3, EMAIL, "
                                   "FAX, WWW, LANG, NOTES FROM SUBMITTER ORDER BY SUBM_ID LIMIT 1"));
    if (!s.step())
        return;
    QLineEdit* edits[] = {edName, edAddress, edCity, edState, edPost, edCountry, edPhone1,
                          edPhone2, edPhone3, edEmail, edFax, edWWW, edLang};
    for (int i = 0; i < 13; ++i)
        edits[i]->setText(s.isNull(i) ? QString() : s.text(i));
    edNotes->setPlainText(s.isNull(13) ? QString() : s.text(13));
}

QString TfmSubmitter::maskedText(const QLineEdit* edit)
{
    // text() of a masked edit drops the blanks; the stored form keeps them.
    if (edit->inputMask().isEmpty())
        return edit->text();
    QString t = edit->displayText();
    t.replace(QLatin1Char('_'), QLatin1Char(' '));
    return t;
}

bool TfmSubmitter::ValidateName()
{
    const bool ok = !edName->text().trimmed().isEmpty();
    nameError_->setVisible(!ok);
    nameError_->setToolTip(GetUIString(LocRes::sRequestField));
    return ok;
}

bool TfmSubmitter::nameErrorShown() const
{
    return nameError_->isVisible();
}

bool TfmSubmitter::Save()
{
    if (!ValidateName()) {
        edName->setFocus();
        return false;
    }
    ui::WaitScope wait;
    db::Connection& c = dmMain->ADOConnection;
    try {
        db::Transaction t(c);
        const QVariant id = c.scalar(QStringLiteral("SELECT MIN(SUBM_ID) FROM SUBMITTER"));
        db::Params params{{{}, edName->text()},         {{}, edAddress->text()},     {{}, edCity->text()},
                          {{}, edState->text()},        {{}, edPost->text()},        {{}, edCountry->text()},
                          {{}, maskedText(edPhone1)},   {{}, maskedText(edPhone2)},  {{}, maskedText(edPhone3)},
                          {{}, edEmail->text()},        {{}, maskedText(edFax)},     {{}, edWWW->text()},
                          {{}, edLang->text()},         {{}, edNotes->toPlainText()}};
        if (id.isNull()) {
            c.exec(QStringLiteral("INSERT INTO SUBMITTER (SUBM_NAME, ADDRESS, CITY, STATE, POST, COUNTRY, PHONE1, PHONE2, "
                                  "PHONE3, EMAIL, FAX, WWW, LANG, NOTES, CREATE_DATE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                  "?, ?, ?, now())"),
                   params);
        } else {
            params.push_back({{}, id});
            c.exec(QStringLiteral("UPDATE SUBMITTER SET SUBM_NAME = ?, ADDRESS = ?, CITY = ?, STATE = ?, POST = ?, COUNTRY = ?, "
                                  "PHONE1 = ?, PHONE2 = ?, PHONE3 = ?, EMAIL = ?, FAX = ?, WWW = ?, LANG = ?, NOTES = ?, "
                                  "MODIFY_DATE = now() WHERE SUBM_ID = ?"),
                   params);
        }
        t.commit();
        return true;
    } catch (const std::exception& e) {
        ShowTrace(e);
        return false;
    }
}

void TfmSubmitter::done(int result)
{
    if (result == QDialog::Accepted && !Save())
        return;
    QDialog::done(result);
}

bool ShowSubmitter(QWidget* parent)
{
    TfmSubmitter dialog(parent);
    {
        ui::WaitScope wait;
        dialog.LocalizeCaptions();
        dialog.Load();
    }
    return ui::execModal(dialog) == QDialog::Accepted;
}

} // namespace kl
