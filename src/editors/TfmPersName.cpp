#include "editors/TfmPersName.h"

#include "common/MainState.h"
#include "common/strings/UIStrings.h"
#include "database/relations/RelationSql.h"
#include "editors/RecordEditor.h"
#include "platform/settings/Registry.h"
#include "platform/ui/OkCancel.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kl {

TfmPersName::TfmPersName(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmPersName"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    cbType = new QComboBox(this);
    cbType->setObjectName(QStringLiteral("cbType"));
    auto line = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    edLastName = line("edLastName");
    edFirstName = line("edFirstName");
    edMiddleName = line("edMiddleName");
    edPrefName = line("edPrefName");
    edSufName = line("edSufName");
    edPrefFName = line("edPrefFName");
    edNick = line("edNick");
    edAltName = line("edAltName");
    edNotes = new QPlainTextEdit(this);
    edNotes->setObjectName(QStringLiteral("edNotes"));
    edNotes->setLineWrapMode(QPlainTextEdit::NoWrap);
    edNotes->setMaximumHeight(90);
    QWidget* fields[10] = {cbType, edLastName, edFirstName, edMiddleName, edPrefName, edSufName, edPrefFName, edNick,
                           edAltName, edNotes};
    for (int i = 0; i < 10; ++i) {
        labels_[i] = new QLabel(this);
        form->addRow(labels_[i], fields[i]);
    }
    layout->addLayout(form);
    const ui::OkCancel okCancel = ui::addOkCancel(this, layout);
    bnOk = okCancel.ok;
    bnCancel = okCancel.cancel;
    connect(cbType, &QComboBox::currentIndexChanged, this, [this] { RecordEditor::markRequired(cbType, false, {}); });
    Localize();
}

TfmPersName::~TfmPersName() = default;

void TfmPersName::Localize()
{
    setWindowTitle(GetUIString(LocRes::sNamePers));
    const LocRes keys[10] = {LocRes::sType,       LocRes::sSurName,    LocRes::sName,    LocRes::sMiddleName,
                             LocRes::sSurNamePrefix, LocRes::sNameSuffix, LocRes::sNamePrefix, LocRes::sNickName,
                             LocRes::sAltName,    LocRes::sNote};
    for (int i = 0; i < 10; ++i)
        labels_[i]->setText(GetUIString(keys[i]));
    bnCancel->setText(GetUIString(LocRes::sCancel).remove(QLatin1Char('&')));
}

void TfmPersName::openTypes()
{
    cbType->clear();
    for (const auto& r : rel::rows(QStringLiteral("SELECT PERS_NAME_TYPE_ID, PERS_NAME_TYPE_NAME FROM PERS_NAME_TYPE")))
        cbType->addItem(r[1].toString(), r[0]);
    cbType->setCurrentIndex(-1);
}

int TfmPersName::typeId() const
{
    return cbType->currentIndex() < 0 ? -1 : cbType->currentData().toInt();
}

QString TfmPersName::typeName() const
{
    return cbType->currentIndex() < 0 ? QString() : cbType->currentText();
}

void TfmPersName::setTypeId(int id)
{
    cbType->setCurrentIndex(cbType->findData(id));
}

bool TfmPersName::validate()
{
    const bool missing = cbType->currentIndex() < 0;
    RecordEditor::markRequired(cbType, missing, GetUIString(LocRes::sRequestField));
    return !missing;
}

void TfmPersName::done(int result)
{
    if (result == QDialog::Accepted && !validate())
        return;
    Registry::savePlacement(this, QString::fromLatin1(kRegistryKey));
    QDialog::done(result);
}

void TfmPersName::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (fShown_)
        return;
    fShown_ = true;
    Registry::restorePlacement(this, QString::fromLatin1(kRegistryKey));
    applyMainFont(this);
}

} // namespace kl
