#include "places_docs/sources/TfmSour.h"
#include "editors/reference/ReferenceFields.h"

#include "common/report/ShowTrace.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "database/relations/RelationSql.h"
#include "editors/panels/FileLinesPanel.h"
#include "platform/shell/WebLinks.h"
#include "platform/core/Error.h"
#include "platform/ui/ThemeIcon.h"
#include "platform/ui/WaitCursor.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace kl {

TfmSour::TfmSour(QWidget* parent)
    : ReferenceEditor(QStringLiteral("SOFTWARE\\KL\\fmSourV3"), parent)
{
    setObjectName(QStringLiteral("fmSour"));
    setHelpContexts(1040, 1040);
    auto* left = new QVBoxLayout;
    auto* basic = new QGroupBox(this);
    basic->setObjectName(QStringLiteral("gbBasic"));
    auto* form = new QFormLayout(basic);
    edSourName = textField(basic, "edSourName", 255);
    // The type list is the data module's shared item, read-only for the pages'
    // grids; the editor edits through it while it lives.
    ui::ImageComboItem& typeItem = dmMain->edrepSourType;
    typeWasReadOnly_ = typeItem.readOnly();
    typeItem.setReadOnly(false);
    cbSourType = qobject_cast<QComboBox*>(typeItem.createEditor(basic));
    cbSourType->setObjectName(QStringLiteral("cbSourType"));
    addRows(form, {{edSourName, LocRes::sSourTitle}, {cbSourType, LocRes::sSourType}});
    left->addWidget(basic);

    lcSourGroup1 = new QGroupBox(this);
    lcSourGroup1->setObjectName(QStringLiteral("lcSourGroup1"));
    auto* book = new QFormLayout(lcSourGroup1);
    edAbbr = textField(lcSourGroup1, "edAbbr", 255);
    edAgnc = textField(lcSourGroup1, "edAgnc", 255);
    cbRepo = new QComboBox(lcSourGroup1);
    cbRepo->setObjectName(QStringLiteral("cbRepo"));
    edAuth = textField(lcSourGroup1, "edAuth", 255);
    edPubl = textField(lcSourGroup1, "edPubl", 255);
    edCallNumber = textField(lcSourGroup1, "edCallNumber", 255);
    addRows(book, {{edAbbr, LocRes::sAbbreviation},
                   {edAgnc, LocRes::sAgency},
                   {cbRepo, LocRes::sRepo},
                   {edAuth, LocRes::sAuthor},
                   {edPubl, LocRes::sPublication},
                   {edCallNumber, LocRes::sCallNumber}});
    left->addWidget(lcSourGroup1);

    auto* more = new QFormLayout;
    edLink = textField(this, "edLink", 32767);
    QAction* open = edLink->addAction(ui::themedIcon({QStringLiteral("internet-web-browser")}, ui::badgeIcon(QStringLiteral("@"), Qt::darkBlue)),
                                      QLineEdit::TrailingPosition);
    open->setObjectName(QStringLiteral("actOpenLink"));
    connect(open, &QAction::triggered, this, [this] { shell::openDataLink(edLink->text()); });
    edAuthor = textField(this, "edAuthor", 255);
    linkRow_ = edLink;
    authorRow_ = edAuthor;
    addRows(more, {{edLink, LocRes::sTypeLink}, {edAuthor, LocRes::sAuthor}});
    left->addLayout(more);
    auto* notesGroup = new QGroupBox(this);
    notesGroup->setObjectName(QStringLiteral("gbNotes"));
    auto* notesLayout = new QVBoxLayout(notesGroup);
    edNotes = new QPlainTextEdit(notesGroup);
    edNotes->setObjectName(QStringLiteral("edNotes"));
    notesLayout->addWidget(edNotes);
    left->addWidget(notesGroup, 1);
    fileLines = new FileLinesPanel;
    fileLines->addAsGroup(left, 1);

    auto* root = new QHBoxLayout;
    root->addLayout(left, 3);
    gbFoto = makePictureBox(QStringLiteral("gbFoto"), [] { return dmMain->cxImageCollectionSour.image(); });
    auto* pictureColumn = new QVBoxLayout;
    pictureColumn->addWidget(gbFoto);
    pictureColumn->addStretch(1);
    root->addLayout(pictureColumn, 2);

    auto* outer = new QVBoxLayout(this);
    outer->addLayout(root, 1);
    addButtonRow(outer);

    watch({edSourName, edAbbr, edAgnc, edPubl, edCallNumber, edLink, cbRepo, edNotes});
    connect(edAuth, &QLineEdit::textChanged, this, [this](const QString& t) { setAuthor(t, edAuth); });
    connect(edAuthor, &QLineEdit::textChanged, this, [this](const QString& t) { setAuthor(t, edAuthor); });
    connect(edSourName, &QLineEdit::textChanged, this, [this] { markRequired(edSourName, false, QString()); });
    connect(cbSourType, &QComboBox::currentIndexChanged, this, [this] { cbSourTypeChange(); });
    resize(860, 600);
    Localize();
}

TfmSour::~TfmSour()
{
    if (dmMain)
        dmMain->edrepSourType.setReadOnly(typeWasReadOnly_);
}

QLabel* TfmSour::label(QWidget* field) const
{
    for (auto* form : findChildren<QFormLayout*>())
        if (auto* l = qobject_cast<QLabel*>(form->labelForField(field)))
            return l;
    return nullptr;
}

void TfmSour::Localize()
{
    auto s = [](LocRes k) { return GetUIString(k); };
    localizeRows();
    if (QLabel* l = label(edLink))
        l->setText(s(LocRes::sTypeLink) + QStringLiteral(" (URL)"));
    findChild<QGroupBox*>(QStringLiteral("gbBasic"))->setTitle(s(LocRes::sBasicData));
    findChild<QGroupBox*>(QStringLiteral("gbNotes"))->setTitle(s(LocRes::sNote));
    // The book group keeps its design caption in every language.
    lcSourGroup1->setTitle(GetUIString(LocRes::sSourBook));
    if (auto* open = findChild<QAction*>(QStringLiteral("actOpenLink")))
        open->setToolTip(s(LocRes::sOpenLink));
    localizePictureGroup(gbFoto, s(LocRes::sPhoto));
    fileLines->Localize();
}

void TfmSour::setAuthor(const QString& text, QLineEdit* from)
{
    // The book group's author and the separate author field edit one value.
    QLineEdit* other = from == edAuth ? edAuthor : edAuth;
    if (other->text() != text) {
        const QSignalBlocker block(other);
        other->setText(text);
    }
    changed();
}

int TfmSour::sourType() const
{
    return cbSourType->currentIndex();
}

void TfmSour::cbSourTypeChange()
{
    const SourTypeParts parts = sourTypeParts(sourType());
    lcSourGroup1->setVisible(parts.book);
    for (auto* form : findChildren<QFormLayout*>()) {
        if (form->indexOf(linkRow_) >= 0)
            form->setRowVisible(linkRow_, parts.link);
        if (form->indexOf(authorRow_) >= 0)
            form->setRowVisible(authorRow_, parts.author);
    }
    markRequired(cbSourType, false, QString());
    changed();
}

void TfmSour::openRepoList()
{
    const QSignalBlocker block(cbRepo);
    cbRepo->clear();
    // The empty entry takes the repository away again.
    cbRepo->addItem(QString(), QVariant());
    for (const auto& r : rel::rows(QStringLiteral("SELECT REPO_ID, REPO_NAME FROM REPO ORDER BY REPO_NAME")))
        cbRepo->addItem(r[1].toString(), r[0].toInt());
    cbRepo->setCurrentIndex(0);
}

void TfmSour::PrepareNewSour()
{
    beginFill();
    fSourId = -1;
    SetMode(ModeNew, GetUIString(LocRes::sSourNewCaption));
    openRepoList();
    cbSourType->setCurrentIndex(-1);
    cbSourTypeChange();
    clearPicture();
    endFill(true);
}

void TfmSour::LoadSour(int sourId, int mode)
{
    beginFill();
    fSourId = sourId;
    const bool view = mode == ModeView;
    SetMode(view ? ModeView : ModeEdit,
            QStringLiteral("%1, [%2]").arg(GetUIString(view ? LocRes::sViewSour : LocRes::sSourEditCaption)).arg(sourId));
    openRepoList();
    const auto r = loadRow(QStringLiteral("SOUR"), QStringLiteral("SOUR_ID"), sourId,
                           {QStringLiteral("SOUR_NAME"), QStringLiteral("REPO_ID"), QStringLiteral("MEDIA_TYPE"), QStringLiteral("AUTH"),
                            QStringLiteral("AGNC"), QStringLiteral("CALL_NUMBER"), QStringLiteral("ABBR"), QStringLiteral("PUBL"),
                            QStringLiteral("LINK"), QStringLiteral("NOTES"), QStringLiteral("IMAGE_FOTO")});
    if (!r.empty()) {
        edSourName->setText(r[0].toString());
        if (!r[1].isNull()) {
            const int at = cbRepo->findData(r[1].toInt());
            cbRepo->setCurrentIndex(at >= 0 ? at : 0);
        }
        // Every column is loaded whatever the type: a later save writes them all.
        edAuth->setText(r[3].toString());
        edAgnc->setText(r[4].toString());
        edCallNumber->setText(r[5].toString());
        edAbbr->setText(r[6].toString());
        edPubl->setText(r[7].toString());
        edLink->setText(r[8].toString());
        edNotes->setPlainText(r[9].toString());
        foto_.load(r[10]);
        cbSourType->setCurrentIndex(sourTypeItem(r[2].toString()));
    }
    cbSourTypeChange();
    fileLines->load("SOUR", sourId);
    pictureTouched_ = false;
    showPicture();
    if (view) {
        for (QLineEdit* e : findChildren<QLineEdit*>())
            e->setReadOnly(true);
        edNotes->setReadOnly(true);
        cbSourType->setEnabled(false);
        cbRepo->setEnabled(false);
        if (auto* menu = gbFoto->findChild<QToolButton*>(QStringLiteral("gbFotoMenu")))
            menu->hide();
    }
    endFill(false);
}

bool TfmSour::save()
{
    if (fMode == ModeView)
        return true;
    QString name = edSourName->text();
    name.remove(QLatin1Char(' '));
    if (name.trimmed().isEmpty()) {
        markRequired(edSourName, true, GetUIString(LocRes::sRequestField));
        return false;
    }
    if (sourType() < 0) {
        markRequired(cbSourType, true, GetUIString(LocRes::sRequestField));
        return false;
    }
    const bool isNew = fMode == ModeNew;
    int id = -1;
    const bool saved = runSave([&] {
        id = writeRow(QStringLiteral("SOUR"), QStringLiteral("SOUR_ID"), isNew ? -1 : fSourId,
                      {{QStringLiteral("SOUR_NAME"), edSourName->text()},
                       {QStringLiteral("NOTES"), edNotes->toPlainText()},
                       {QStringLiteral("REPO_ID"), cbRepo->currentData().isValid() ? cbRepo->currentData() : noKey()},
                       {QStringLiteral("AGNC"), edAgnc->text()},
                       {QStringLiteral("CALL_NUMBER"), edCallNumber->text()},
                       {QStringLiteral("MEDIA_TYPE"), QString::number(sourType())},
                       {QStringLiteral("ABBR"), edAbbr->text()},
                       {QStringLiteral("AUTH"), edAuth->text()},
                       {QStringLiteral("PUBL"), edPubl->text()},
                       {QStringLiteral("LINK"), edLink->text()}},
                      {QStringLiteral("CREATE_DATE = now()")}, {QStringLiteral("MODIFY_DATE = now()")});
        // A removed picture becomes NULL.
        writeTouchedPicture(QStringLiteral("SOUR"), QStringLiteral("SOUR_ID"), id);
        writeHistory(QStringLiteral("SOUR_HIST"), QStringLiteral("SOUR_ID"), id, isNew);
    });
    if (saved)
        fSourId = id;
    return saved;
}

bool ShowSour(int mode, int& id)
{
    TfmSour dialog;
    const bool ok = showRecordEditor(dialog, [&] {
        if (mode == RecordEditor::ModeNew)
            dialog.PrepareNewSour();
        else
            dialog.LoadSour(id, mode);
    });
    if (ok)
        id = dialog.fSourId;
    return ok;
}

} // namespace kl
