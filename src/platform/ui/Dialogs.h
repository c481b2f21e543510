#pragma once

#include <QString>
#include <QStringList>

#include <deque>
#include <memory>
#include <variant>
#include <vector>

class QFileDialog;
class QWidget;

namespace kl::ui {

enum class Button { None = 0, Ok = 1, Cancel = 2, Abort = 4, Retry = 8, Ignore = 16, Yes = 32, No = 64 };
using Buttons = int; // an OR of Button values
inline constexpr Buttons operator|(Button a, Button b) { return static_cast<int>(a) | static_cast<int>(b); }
inline constexpr Buttons operator|(Buttons a, Button b) { return a | static_cast<int>(b); }

enum class Icon { None, Information, Warning, Question, Error };

// What the program asks the user through message boxes and file dialogs. The
// real implementation shows Qt dialogs; tests install a ScriptedDialogs.
class DialogProvider {
public:
    virtual ~DialogProvider() = default;
    virtual Button message(QWidget* parent, const QString& caption, const QString& text, Buttons buttons,
                           Icon icon, Button defaultButton) = 0;
    // `filter` uses the "Text|*.ext|Text2|*.a;*.b" form. Empty result: cancelled.
    virtual QString openFileName(QWidget* parent, const QString& title, const QString& dir, const QString& filter) = 0;
    virtual QStringList openFileNames(QWidget* parent, const QString& title, const QString& dir,
                                      const QString& filter) = 0;
    // `filterIndex`, when given, receives the chosen filter's position (from 1);
    // the default extension follows the chosen filter.
    virtual QString saveFileName(QWidget* parent, const QString& title, const QString& fileName,
                                 const QString& filter, const QString& defaultExt, int* filterIndex = nullptr) = 0;
    virtual QString folder(QWidget* parent, const QString& title, const QString& dir) = 0;
};

// The provider in use (the Qt one unless a test installed another).
DialogProvider& dialogs();
// Makes a file dialog list its dates in the interface language's locale
// (text::interfaceLocale); the provider's dialogs do it themselves.
void prepareFileDialog(QFileDialog& dialog);
// Installs a provider; nullptr restores the Qt one. The caller keeps ownership.
void setDialogProvider(DialogProvider* provider);

// Converts "Text|*.ext|..." pairs to a Qt name filter list ("Text (*.ext);;...").
QString toQtFilter(const QString& pipeFilter);

// Shorthands.
Button messageBox(const QString& text, const QString& caption, Buttons buttons = static_cast<int>(Button::Ok),
                  Icon icon = Icon::None, Button defaultButton = Button::None, QWidget* parent = nullptr);
void showMessage(const QString& text, const QString& caption = {}, Icon icon = Icon::Information);

// A provider for tests: answers come from a queue, and every question is
// recorded. An unexpected question (empty queue) throws, so no test hangs.
class ScriptedDialogs : public DialogProvider {
public:
    struct Asked {
        QString kind;    // "message", "open", "openMany", "save", "folder"
        QString caption; // or title
        QString text;    // message text, or the proposed path / folder
        Buttons buttons = 0;
        Icon icon = Icon::None;
        QString filter;  // a file dialog's filter
    };

    ScriptedDialogs();
    ~ScriptedDialogs() override;

    void answer(Button button) { answers_.emplace_back(button); }
    void answer(const QString& path) { answers_.emplace_back(path); }
    void answer(const QStringList& paths) { answers_.emplace_back(paths); }
    // A save dialog's answer with the filter the user chose (from 1).
    void answer(const QString& path, int filterIndex) { answers_.emplace_back(SaveAnswer{path, filterIndex}); }
    const std::vector<Asked>& asked() const { return asked_; }
    void clearAsked() { asked_.clear(); }
    int pending() const { return static_cast<int>(answers_.size()); }

    Button message(QWidget*, const QString& caption, const QString& text, Buttons buttons, Icon icon,
                   Button defaultButton) override;
    QString openFileName(QWidget*, const QString& title, const QString& dir, const QString& filter) override;
    QStringList openFileNames(QWidget*, const QString& title, const QString& dir, const QString& filter) override;
    QString saveFileName(QWidget*, const QString& title, const QString& fileName, const QString& filter,
                         const QString& defaultExt, int* filterIndex = nullptr) override;
    QString folder(QWidget*, const QString& title, const QString& dir) override;

private:
    struct SaveAnswer {
        QString path;
        int filterIndex = 1;
    };
    using Answer = std::variant<Button, QString, QStringList, SaveAnswer>;
    Answer take(const Asked& asked);

    std::deque<Answer> answers_;
    std::vector<Asked> asked_;
    DialogProvider* previous_ = nullptr;
};

} // namespace kl::ui
