#include "places_docs/sources/TfmSourCitat.h"

#include "common/MainState.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "editors/search/ShowSearch.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace kl {

namespace {

const QString kRegKey = QStringLiteral("SOFTWARE\\KL\\fmSourCitat");
const char* const kMarkProperty = "klRequired";

} // namespace

void SourceEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Backspace && onClear) {
        onClear();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

TfmSourCitat::TfmSourCitat(QWidget* parent)
    : RecordEditor(kRegKey, parent)
{
    setObjectName(QStringLiteral("fmSourCitat"));
    setWindowTitle(GetUIString(LocRes::sLinkSour));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;

    edSour = new SourceEdit(this);
    edSour->setObjectName(QStringLiteral("edSour"));
    edSour->setReadOnly(true);
    edSour->onClear = [this] { setSource(-1, QString()); };
    bnSour = edSour->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
    bnSour->setObjectName(QStringLiteral("bnSour"));
    connect(bnSour, &QAction::triggered, this, [this] { bnSourClick(); });
    lbSour = new QLabel(GetUIString(LocRes::sSour), this);
    form->addRow(lbSour, edSour);

    edPage = new QPlainTextEdit(this);
    edPage->setObjectName(QStringLiteral("edPage"));
    edPage->setTabChangesFocus(true);
    edPage->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edPage->setFixedHeight(edPage->fontMetrics().lineSpacing() * 3 + 2 * edPage->frameWidth() + 8);
    lbPage = new QLabel(GetUIString(LocRes::sPageSour), this);
    form->addRow(lbPage, edPage);

    edSourText = new QPlainTextEdit(this);
    edSourText->setObjectName(QStringLiteral("edSourText"));
    edSourText->setTabChangesFocus(true);
    // Word wrap as the main window's setting says; without it both scroll bars.
    edSourText->setLineWrapMode(mainState().WordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    edSourText->setHorizontalScrollBarPolicy(mainState().WordWrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
    edSourText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    lbSourText = new QLabel(GetUIString(LocRes::sTextSour), this);
    form->addRow(lbSourText, edSourText);

    // The reliability list is the data module's shared item, read-only for
    // the grids; the dialog edits through it while it lives.
    ui::ImageComboItem& quayItem = dmMain->edrepSourCitatQuay;
    quayWasReadOnly_ = quayItem.readOnly();
    quayItem.setReadOnly(false);
    cbQuay = qobject_cast<QComboBox*>(quayItem.createEditor(this));
    cbQuay->setObjectName(QStringLiteral("cbQuay"));
    // After the shared item's entries, so that their positions stay its own.
    cbQuay->addItem(GetUIString(LocRes::sNotDefinedFemale));
    cbQuay->setCurrentIndex(cbQuay->count() - 1);
    lbQuay = new QLabel(GetUIString(LocRes::sReliability), this);
    form->addRow(lbQuay, cbQuay);
    layout->addLayout(form, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    createButtons();
    buttons->addWidget(bnOk);
    buttons->addWidget(bnCancel);
    layout->addLayout(buttons);
    // OK always runs the checks; a Cancel never asks (the values are the caller's).
    fMode = ModeNew;
    fModified = true;
    fUserEdited = false;
    // What the user changes is kept when the program is closed from outside.
    const auto edited = [this] { fUserEdited = true; };
    connect(edSour, &QLineEdit::textChanged, this, edited);
    connect(edPage, &QPlainTextEdit::textChanged, this, edited);
    connect(edSourText, &QPlainTextEdit::textChanged, this, edited);
    connect(cbQuay, &QComboBox::currentIndexChanged, this, edited);
    resize(520, 360);
}

TfmSourCitat::~TfmSourCitat()
{
    if (dmMain)
        dmMain->edrepSourCitatQuay.setReadOnly(quayWasReadOnly_);
}

void TfmSourCitat::setSource(int sourId, const QString& name)
{
    sourId_ = sourId > 0 ? sourId : -1;
    edSour->setText(name);
    mark(edSour, false);
    if (sourId_ > 0) {
        // A source that no longer exists reads as type 0.
        const QVariant type =
            dmMain->ADOConnection.scalar(QStringLiteral("SELECT MEDIA_TYPE FROM SOUR WHERE SOUR_ID = ?"),
                                         {{{}, sourId_}});
        bool ok = false;
        const int t = type.toInt(&ok);
        sourceType_ = ok ? t : 0;
        applySourceType();
    }
}

void TfmSourCitat::applySourceType()
{
    // The page stays in view whatever the type: a citation of a story or of
    // an electronic source has its page too (imported ones often do), and a
    // hidden field would keep what the user cannot see.
    switch (sourceType_) {
    case 0:
    case 1:
    case 3:
        lbPage->setText(GetUIString(sourceType_ == 1 ? LocRes::sURL : LocRes::sPagePos));
        lbSourText->setText(GetUIString(LocRes::sTextSour));
        break;
    case 2:
        lbPage->setText(GetUIString(LocRes::sPagePos));
        lbSourText->setText(GetUIString(LocRes::sStoryContent));
        break;
    default:
        break;
    }
}

QString TfmSourCitat::page() const
{
    return edPage->toPlainText();
}

void TfmSourCitat::setPage(const QString& page)
{
    edPage->setPlainText(page);
}

QString TfmSourCitat::sourText() const
{
    return edSourText->toPlainText();
}

void TfmSourCitat::setSourText(const QString& text)
{
    edSourText->setPlainText(text);
}

QVariant TfmSourCitat::quay() const
{
    // Past the shared item's entries lie "not given" (none) and a stored
    // value the dictionary no longer lists (kept as it was).
    if (cbQuay->currentIndex() >= dmMain->edrepSourCitatQuay.count()) {
        const QVariant kept = cbQuay->currentData();
        return kept.isValid() ? QVariant(kept.toInt()) : QVariant();
    }
    const QVariant v = dmMain->edrepSourCitatQuay.editorValue(cbQuay);
    return v.isValid() && !v.isNull() ? QVariant(v.toInt()) : QVariant();
}

void TfmSourCitat::setQuay(const QVariant& value)
{
    if (!value.isValid() || value.isNull()) {
        cbQuay->setCurrentIndex(dmMain->edrepSourCitatQuay.count());
        return;
    }
    dmMain->edrepSourCitatQuay.setEditorValue(cbQuay, value);
    if (cbQuay->currentIndex() < 0) {
        cbQuay->addItem(value.toString(), value.toInt());
        cbQuay->setCurrentIndex(cbQuay->count() - 1);
    }
}

void TfmSourCitat::firstShow()
{
    RecordEditor::firstShow();
    // The caller's values are no change of the user's.
    fUserEdited = false;
}

void TfmSourCitat::bnSourClick()
{
    SearchResult chosen;
    if (!ShowSearch(SearchKindId::Source, sourId_, TPersParam{}, chosen, false))
        return;
    for (auto it = chosen.cbegin(); it != chosen.cend(); ++it)
        setSource(it.key(), it.value());
}

bool TfmSourCitat::isMarked(const QWidget* field)
{
    return field && field->property(kMarkProperty).toBool();
}

void TfmSourCitat::mark(QWidget* field, bool invalid)
{
    if (isMarked(field) == invalid)
        return;
    field->setProperty(kMarkProperty, invalid);
    field->setToolTip(invalid ? GetUIString(LocRes::sRequestField) : QString());
    field->setStyleSheet(invalid ? QStringLiteral("border: 1px solid red;") : QString());
}

QJsonObject TfmSourCitat::draftContext() const
{
    // The source is kept by its key: its name alone could not choose it again.
    QJsonObject o = draftOwner_;
    o.insert(QStringLiteral("sourId"), sourId_);
    return o;
}

bool TfmSourCitat::validate()
{
    const bool sourOk = !edSour->text().isEmpty();
    QString compact = page();
    compact.remove(QLatin1Char(' '));
    const bool pageOk = sourceType_ != 1 || !compact.isEmpty();
    mark(edSour, !sourOk);
    mark(edPage, !pageOk);
    return sourOk && pageOk;
}

} // namespace kl
