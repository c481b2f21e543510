#pragma once

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QToolButton>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace kl::charts {

// Colours are stored as 0x00BBGGRR (red in the low byte).
QColor storedToColor(int color);
int colorToStored(const QColor& color);

// A button showing a colour; a click opens the colour dialog.
class ColorPicker : public QToolButton {
    Q_OBJECT
public:
    explicit ColorPicker(QWidget* parent = nullptr);
    int color() const { return color_; }
    void setColor(int stored);
Q_SIGNALS:
    void colorChanged(int stored);

private:
    void pick();
    int color_ = 0;
};

// The font of a template (title, cards): name, size, style bits (1 bold,
// 2 italic, 4 underline, 8 strike-out) and colour.
struct TemplateFont {
    QString name = QStringLiteral("Arial");
    int size = 10;
    int style = 0;
    int color = 0;
    QFont font() const;
    // "name, size, Bold, Italic": the style in the interface's words.
    QString text() const;
};
// The style as flag names: "[fsBold fsItalic]".
QString FontStyleText(int style);
// The style in the interface's words: "Bold, Italic" (empty for none).
QString FontStyleWords(int style);

// Qt's font dialog has no colour: this one adds a colour picker under it.
class TemplateFontDialog : public QDialog {
    Q_OBJECT
public:
    explicit TemplateFontDialog(const TemplateFont& font, QWidget* parent = nullptr);
    TemplateFont result() const;
    QWidget* fontDialog;
    ColorPicker* cbColor;

private:
    TemplateFont start_;
};
// Opens the font dialog; true and `font` changed on OK.
bool editTemplateFont(TemplateFont& font, QWidget* parent);

// How one card field is written: style (0 regular, 1 italic, 2 bold, 3 bold
// italic), strike-out, underline and colour.
class TfmFontSetup : public QDialog {
    Q_OBJECT
public:
    explicit TfmFontSetup(QWidget* parent = nullptr);
    void LocalizeCaptions();
    void updateSample();
    QListWidget* lbStyle;
    QCheckBox* cbCross;
    QCheckBox* cbUnderline;
    ColorPicker* cbColor;
    QLabel* lblSample;
    QPushButton* bnOk;
    QPushButton* bnCancel;
};
bool ShowFontSetup(int& style, bool& strikeOut, bool& underline, int& color);

// The name and category of a new template (a built-in one is never changed).
class TfmNewTempl : public QDialog {
    Q_OBJECT
public:
    // `categories`: (CAT_ID, name) in list order.
    TfmNewTempl(const std::vector<std::pair<int, QString>>& categories, int catId, QWidget* parent = nullptr);
    void LocalizeCaptions();
    // Checks the name and the category; the first invalid control gets the focus.
    bool validate();
    void done(int result) override;
    QString name() const;
    int category() const;
    QLineEdit* edTemplName;
    QComboBox* cbCategory;
    QLabel* cxLabel1;
    QLabel* lblError;
    QPushButton* bnOk;
    QPushButton* bnCancel;
};

// The category list of the dialogs, by the interface language.
std::vector<std::pair<int, QString>> templateCategories();

} // namespace kl::charts
