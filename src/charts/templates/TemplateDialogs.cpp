/*
 * Builds the modal dialogs that edit a template's fonts, colours, field style, name and category,
 * with the helpers that turn their stored numbers into Qt objects and text. Colours and style
 * flags stay packed integers between calls and become QColor or QFont for display. A dialog is
 * filled first, run modally and read back after it was accepted, so a cancelled one leaves the
 * caller's values as they were. Captions are set by LocalizeCaptions once the widgets exist,
 * because it reaches them through pointers and object names.
 */
#include "charts/templates/TemplateDialogs.h"

#include "common/MainState.h"
#include "common/strings/UIStrings.h"
#include "common/utils/LangCodes.h"
#include "database/TdmMain.h"
#include "platform/db/Statement.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/OkCancel.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace kl::charts {

// Each channel is masked to one byte, so bits above the low 24 are ignored: 0x0000FF gives pure
// red, 0xFF0000 pure blue.
QColor storedToColor(int c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Alpha is dropped and the top byte stays zero, so the result is never negative.
int colorToStored(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

ColorPicker::ColorPicker(QWidget* parent)
    : QToolButton(parent)
{
    // The icon size must be set before setColor, which draws its swatch at that size.
    setIconSize(QSize(36, 14));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setColor(0);
    connect(this, &QToolButton::clicked, this, &ColorPicker::pick);
}

// Emits no signal: code that sets a colour itself has to refresh whatever depends on it, as
// ShowFontSetup does with updateSample.
void ColorPicker::setColor(int stored)
{
    // A negative value is taken as black, so color() never returns one.
    color_ = stored < 0 ? 0 : stored;
    QPixmap swatch(iconSize());
    swatch.fill(storedToColor(color_));
    QPainter p(&swatch);
    p.setPen(Qt::gray);
    // A one-pixel outline is drawn one pixel beyond the right and bottom of its rectangle; without
    // the adjustment those two sides would fall outside the swatch.
    p.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
    p.end();
    setIcon(QIcon(swatch));
    setToolTip(storedToColor(color_).name());
}

void ColorPicker::pick()
{
    const QColor c = QColorDialog::getColor(storedToColor(color_), this);
    // A cancelled colour dialog returns an invalid colour; the old one then stays and no signal
    // goes out.
    if (!c.isValid())
        return;
    setColor(colorToStored(c));
    Q_EMIT colorChanged(color_);
}

// Tests the bits in rising order, so 3 gives "[fsBold fsItalic]" and 0 gives "[]".
QString FontStyleText(int style)
{
    QString s = QStringLiteral("[");
    if (style & 1)
        s += QStringLiteral("fsBold");
    if (style & 2)
        s += QStringLiteral(" fsItalic");
    if (style & 4)
        s += QStringLiteral(" fsUnderline");
    if (style & 8)
        s += QStringLiteral(" fsStrikeOut");
    return s + QStringLiteral("]");
}

QFont TemplateFont::font() const
{
    QFont f(name);
    // QFont wants a positive point size, so zero or less falls back to 10.
    f.setPointSize(size > 0 ? size : 10);
    f.setBold(style & 1);
    f.setItalic(style & 2);
    f.setUnderline(style & 4);
    f.setStrikeOut(style & 8);
    return f;
}

QString FontStyleWords(int style)
{
    QStringList words;
    // The order of this table is the order of the words; it must keep the bit values used by
    // TemplateFont::font.
    const std::pair<int, LocRes> parts[] = {{1, LocRes::sBold}, {2, LocRes::sItalic}, {4, LocRes::sUnderlined},
                                            {8, LocRes::sCrossed}};
    for (const auto& [bit, key] : parts)
        if (style & bit)
            words << GetUIString(key);
    return words.join(QStringLiteral(", "));
}

QString TemplateFont::text() const
{
    // Shown to the user: the style in the interface's words, not its stored flags.
    const QString words = FontStyleWords(style);
    // The size is shown as stored, even where font() would replace it by 10. With no style bits
    // the text ends here, as in "Arial, 10".
    QString out = QStringLiteral("%1, %2").arg(name).arg(size);
    if (!words.isEmpty())
        out += QStringLiteral(", ") + words;
    return out;
}

TemplateFontDialog::TemplateFontDialog(const TemplateFont& font, QWidget* parent)
    : QDialog(parent)
    , start_(font)
{
    setObjectName(QStringLiteral("TemplateFontDialog"));
    setWindowTitle(GetUIString(LocRes::sFont));
    auto* layout = new QVBoxLayout(this);
    auto* dialog = new QFontDialog(font.font(), this);
    // The font dialog is embedded as a plain child: its own buttons are off because this dialog
    // adds OK and Cancel, and a native dialog could not be placed in a layout.
    dialog->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    // Without this flag the QFontDialog would remain a window of its own instead of a part of the
    // layout.
    dialog->setWindowFlags(Qt::Widget);
    fontDialog = dialog;
    layout->addWidget(dialog);
    auto* row = new QHBoxLayout;
    auto* caption = new QLabel(GetUIString(LocRes::sColor), this);
    cbColor = new ColorPicker(this);
    cbColor->setObjectName(QStringLiteral("cbColor"));
    cbColor->setColor(font.color);
    row->addWidget(caption);
    row->addWidget(cbColor);
    row->addStretch();
    layout->addLayout(row);
    auto buttons = ui::addOkCancel(this, layout);
    buttons.ok->setText(QStringLiteral("OK"));
    buttons.cancel->setText(GetUIString(LocRes::sCancel));
}

TemplateFont TemplateFontDialog::result() const
{
    const QFont f = static_cast<QFontDialog*>(fontDialog)->currentFont();
    // Starts from the font the dialog was opened with, so a value the font dialog cannot supply
    // keeps its former setting.
    TemplateFont out = start_;
    out.name = f.family();
    // pointSize() is -1 for a font sized in pixels; the starting size is kept then.
    out.size = f.pointSize() > 0 ? f.pointSize() : start_.size;
    out.style = (f.bold() ? 1 : 0) | (f.italic() ? 2 : 0) | (f.underline() ? 4 : 0) | (f.strikeOut() ? 8 : 0);
    out.color = cbColor->color();
    return out;
}

bool editTemplateFont(TemplateFont& font, QWidget* parent)
{
    TemplateFontDialog dialog(font, parent);
    if (ui::execModal(dialog) != QDialog::Accepted)
        return false;
    font = dialog.result();
    return true;
}

TfmFontSetup::TfmFontSetup(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TfmFontSetup"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* styleBox = new QGroupBox(this);
    styleBox->setObjectName(QStringLiteral("gbStyle"));
    auto* styleLayout = new QVBoxLayout(styleBox);
    lbStyle = new QListWidget(styleBox);
    lbStyle->setObjectName(QStringLiteral("lbStyle"));
    // The four rows are created empty because LocalizeCaptions fills them by index and needs the
    // items to exist.
    for (int i = 0; i < 4; ++i)
        lbStyle->addItem(QString());
    styleLayout->addWidget(lbStyle);
    top->addWidget(styleBox);
    auto* modBox = new QGroupBox(this);
    modBox->setObjectName(QStringLiteral("gbModific"));
    auto* modLayout = new QVBoxLayout(modBox);
    cbCross = new QCheckBox(modBox);
    cbCross->setObjectName(QStringLiteral("cbCross"));
    cbUnderline = new QCheckBox(modBox);
    cbUnderline->setObjectName(QStringLiteral("cbUnderline"));
    auto* colorRow = new QHBoxLayout;
    auto* colorCaption = new QLabel(modBox);
    colorCaption->setObjectName(QStringLiteral("lblColor"));
    cbColor = new ColorPicker(modBox);
    cbColor->setObjectName(QStringLiteral("cbColor"));
    colorRow->addWidget(colorCaption);
    colorRow->addWidget(cbColor);
    colorRow->addStretch();
    modLayout->addWidget(cbCross);
    modLayout->addWidget(cbUnderline);
    modLayout->addLayout(colorRow);
    modLayout->addStretch();
    top->addWidget(modBox);
    layout->addLayout(top);
    auto* sampleBox = new QGroupBox(this);
    sampleBox->setObjectName(QStringLiteral("gbSample"));
    auto* sampleLayout = new QVBoxLayout(sampleBox);
    lblSample = new QLabel(sampleBox);
    lblSample->setObjectName(QStringLiteral("lblSample"));
    lblSample->setAlignment(Qt::AlignCenter);
    lblSample->setMinimumHeight(40);
    sampleLayout->addWidget(lblSample);
    layout->addWidget(sampleBox);
    auto buttons = ui::addOkCancel(this, layout);
    bnOk = buttons.ok;
    bnCancel = buttons.cancel;
    LocalizeCaptions();
    // Connected after the widgets are built and captioned, so the sample is not redrawn while the
    // dialog is still incomplete.
    connect(lbStyle, &QListWidget::currentRowChanged, this, &TfmFontSetup::updateSample);
    connect(cbCross, &QCheckBox::toggled, this, &TfmFontSetup::updateSample);
    connect(cbUnderline, &QCheckBox::toggled, this, &TfmFontSetup::updateSample);
    connect(cbColor, &ColorPicker::colorChanged, this, &TfmFontSetup::updateSample);
    applyMainFont(this);
}

void TfmFontSetup::LocalizeCaptions()
{
    setWindowTitle(GetUIString(LocRes::sFont));
    // The position in this array is the style number that updateSample and ShowFontSetup work
    // with, so reordering the captions would change the meaning of stored values.
    const LocRes styles[] = {LocRes::sNormal2, LocRes::sItalic, LocRes::sBold, LocRes::sBoldItalic};
    for (int i = 0; i < 4; ++i)
        lbStyle->item(i)->setText(GetUIString(styles[i]));
    // These lookups go by the object names given in the constructor, and the results are used
    // unchecked: a name changed there must be changed here too.
    findChild<QGroupBox*>(QStringLiteral("gbStyle"))->setTitle(GetUIString(LocRes::sInscription));
    findChild<QGroupBox*>(QStringLiteral("gbModific"))->setTitle(GetUIString(LocRes::sModific));
    findChild<QGroupBox*>(QStringLiteral("gbSample"))->setTitle(GetUIString(LocRes::sSample));
    findChild<QLabel*>(QStringLiteral("lblColor"))->setText(GetUIString(LocRes::sColor));
    cbCross->setText(GetUIString(LocRes::sCrossed));
    cbUnderline->setText(GetUIString(LocRes::sUnderlined));
    lblSample->setText(GetUIString(LocRes::sExample));
    bnOk->setText(QStringLiteral("Ok"));
    bnCancel->setText(GetUIString(LocRes::sCancel));
}

void TfmFontSetup::updateSample()
{
    QFont f = lblSample->font();
    const int style = lbStyle->currentRow();
    // Row 3 sets both italic and bold; with no row selected (-1) the sample is neither.
    f.setItalic(style == 1 || style == 3);
    f.setBold(style == 2 || style == 3);
    f.setStrikeOut(cbCross->isChecked());
    f.setUnderline(cbUnderline->isChecked());
    f.setPointSize(14);
    lblSample->setFont(f);
    QPalette pal = lblSample->palette();
    // QLabel draws its text in the palette's WindowText colour, so the sample is coloured without
    // a style sheet.
    pal.setColor(QPalette::WindowText, storedToColor(cbColor->color()));
    lblSample->setPalette(pal);
}

// Returns false and writes none of the four arguments when the dialog is cancelled.
bool ShowFontSetup(int& style, bool& strikeOut, bool& underline, int& color)
{
    TfmFontSetup dialog;
    // A style outside 0 to 3 opens the dialog on the regular row.
    dialog.lbStyle->setCurrentRow(style >= 0 && style <= 3 ? style : 0);
    dialog.cbCross->setChecked(strikeOut);
    dialog.cbUnderline->setChecked(underline);
    dialog.cbColor->setColor(color == -1 ? 0 : color);
    // Needed because setColor emits nothing, and the other setters emit nothing when the value
    // does not change.
    dialog.updateSample();
    if (ui::execModal(dialog) != QDialog::Accepted)
        return false;
    // The list reports -1 without a selection; that is returned as regular.
    style = std::max(0, dialog.lbStyle->currentRow());
    strikeOut = dialog.cbCross->isChecked();
    underline = dialog.cbUnderline->isChecked();
    color = dialog.cbColor->color();
    return true;
}

TfmNewTempl::TfmNewTempl(const std::vector<std::pair<int, QString>>& categories, int catId, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TfmNewTempl"));
    auto* layout = new QVBoxLayout(this);
    cxLabel1 = new QLabel(this);
    cxLabel1->setObjectName(QStringLiteral("cxLabel1"));
    cxLabel1->setWordWrap(true);
    layout->addWidget(cxLabel1);
    auto* form = new QFormLayout;
    edTemplName = new QLineEdit(this);
    edTemplName->setObjectName(QStringLiteral("edTemplName"));
    edTemplName->setMaxLength(255);
    cbCategory = new QComboBox(this);
    cbCategory->setObjectName(QStringLiteral("cbCategory"));
    for (const auto& [id, name] : categories)
        cbCategory->addItem(name, id);
    // An id missing from the list gives index -1, which clears the selection, so validate() then
    // asks for a category.
    cbCategory->setCurrentIndex(cbCategory->findData(catId));
    // The dash is a placeholder: QFormLayout creates no label for an empty text, and
    // LocalizeCaptions needs the label to put the caption in.
    form->addRow(QStringLiteral("-"), edTemplName);
    form->addRow(QStringLiteral("-"), cbCategory);
    layout->addLayout(form);
    lblError = new QLabel(this);
    lblError->setObjectName(QStringLiteral("lblError"));
    lblError->setStyleSheet(QStringLiteral("color: #c00000;"));
    lblError->hide();
    layout->addWidget(lblError);
    auto buttons = ui::addOkCancel(this, layout);
    bnOk = buttons.ok;
    bnCancel = buttons.cancel;
    LocalizeCaptions();
    applyMainFont(this);
    setMinimumWidth(420);
}

void TfmNewTempl::LocalizeCaptions()
{
    setWindowTitle(GetUIString(LocRes::sNewTemplate));
    cxLabel1->setText(GetUIString(LocRes::sNewTemplWarn));
    auto* form = findChild<QFormLayout*>();
    static_cast<QLabel*>(form->labelForField(edTemplName))->setText(GetUIString(LocRes::sTemplName));
    static_cast<QLabel*>(form->labelForField(cbCategory))->setText(GetUIString(LocRes::sCategory));
    bnOk->setText(QStringLiteral("&OK"));
    bnCancel->setText(GetUIString(LocRes::sCancel));
}

// The text is returned as typed, with its outer spaces, although validate() ignores them.
QString TfmNewTempl::name() const { return edTemplName->text(); }

int TfmNewTempl::category() const { return cbCategory->currentIndex() < 0 ? 0 : cbCategory->currentData().toInt(); }

bool TfmNewTempl::validate()
{
    QWidget* bad = nullptr;
    // simplified() turns tabs and other white space into single spaces; removing those too makes a
    // name of nothing but blanks count as empty. The name is tested first, so it gets the focus
    // when both fields are missing.
    if (edTemplName->text().simplified().remove(QLatin1Char(' ')).isEmpty())
        bad = edTemplName;
    else if (cbCategory->currentIndex() < 0)
        bad = cbCategory;
    lblError->setVisible(bad != nullptr);
    if (!bad)
        return true;
    lblError->setText(GetUIString(LocRes::sRequestField));
    bad->setFocus();
    return false;
}

// Both accept() and reject() end in done(), so this one place can hold the dialog open: returning
// without the base call leaves it running. Cancel is not checked.
void TfmNewTempl::done(int result)
{
    if (result == QDialog::Accepted && !validate())
        return;
    QDialog::done(result);
}

// Without an open main database the list is empty, not an error.
std::vector<std::pair<int, QString>> templateCategories()
{
    std::vector<std::pair<int, QString>> out;
    if (!dmMain || !dmMain->ADOConnectionM.isOpen())
        return out;
    const QString lang = GetLangCode();
    const bool ru = lang == QLatin1String("RU") || lang == QLatin1String("UA");
    db::Statement st(dmMain->ADOConnectionM,
                     ru ? QStringLiteral("SELECT CAT_ID, CAT_NAME AS CAT_NAME FROM CATEGORY ORDER BY CAT_NAME")
                        : QStringLiteral("SELECT CAT_ID, CAT_NAME_EN AS CAT_NAME FROM CATEGORY ORDER BY CAT_NAME_EN"));
    while (st.step())
        out.emplace_back(static_cast<int>(st.int64(0)), st.text(1));
    return out;
}

} // namespace kl::charts
