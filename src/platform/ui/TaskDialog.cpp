/*
 * Asks a question in a modal dialog, with radio buttons or command buttons, and returns the
 * choice. While a ScriptedTaskDialogs object lives, g_script points to it and its queues answer
 * instead of a window. For command buttons a requested close is checked even before that and gives
 * Button::None. Otherwise a TaskDialogWindow builds its widgets from the Task, a clicked button
 * stores its answer before ending the dialog, and taskDialog reads that answer once execModal
 * returns.
 */
#include "platform/ui/TaskDialog.h"

#include "platform/core/CloseRequest.h"
#include "platform/core/Error.h"
#include "platform/ui/ModalRunner.h"

#include <QButtonGroup>
#include <QDialog>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QRadioButton>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QGuiApplication>
#include <QStyle>
#include <QVBoxLayout>

namespace kl::ui {

namespace {

// The innermost living script, or null while real dialogs are shown; not owned here.
ScriptedTaskDialogs* g_script = nullptr;

// Icon::None would also get the information picture, so callers test for it first.
QStyle::StandardPixmap pixmapOf(Icon icon)
{
    switch (icon) {
    case Icon::Warning:
        return QStyle::SP_MessageBoxWarning;
    case Icon::Question:
        return QStyle::SP_MessageBoxQuestion;
    case Icon::Error:
        return QStyle::SP_MessageBoxCritical;
    default:
        return QStyle::SP_MessageBoxInformation;
    }
}

} // namespace

int radioTaskDialog(const RadioTask& task, QWidget* parent)
{
    if (g_script)
        return g_script->take(task);
    QDialog dialog(parent);
    dialog.setWindowTitle(task.caption);
    auto* layout = new QVBoxLayout(&dialog);
    auto* head = new QHBoxLayout;
    if (task.icon != Icon::None) {
        auto* iconLabel = new QLabel(&dialog);
        iconLabel->setPixmap(dialog.style()->standardIcon(pixmapOf(task.icon)).pixmap(32, 32));
        head->addWidget(iconLabel, 0, Qt::AlignTop);
    }
    auto* titles = new QVBoxLayout;
    auto* title = new QLabel(task.title, &dialog);
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    titles->addWidget(title);
    auto* text = new QLabel(task.text, &dialog);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    titles->addWidget(text);
    head->addLayout(titles, 1);
    layout->addLayout(head);
    auto* group = new QButtonGroup(&dialog);
    for (int i = 0; i < task.radios.size(); ++i) {
        auto* radio = new QRadioButton(task.radios[i], &dialog);
        // A defaultIndex outside the list leaves nothing checked, and OK without a choice then
        // returns -1, the same as a close.
        radio->setChecked(i == task.defaultIndex);
        // The id is the radio button's index, which lets checkedId serve as the result.
        group->addButton(radio, i);
        layout->addWidget(radio);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return -1;
    return group->checkedId();
}

TaskDialogWindow::TaskDialogWindow(const Task& task, QWidget* parent)
    : QDialog(parent)
    , cancellable_(task.cancellable)
{
    setObjectName(QStringLiteral("TaskDialog"));
    setWindowTitle(task.caption);
    auto* layout = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    if (task.icon != Icon::None) {
        auto* iconLabel = new QLabel(this);
        iconLabel->setPixmap(style()->standardIcon(pixmapOf(task.icon)).pixmap(32, 32));
        head->addWidget(iconLabel, 0, Qt::AlignTop);
    }
    // Titles and texts may carry names from a project: never read as markup.
    auto* titles = new QVBoxLayout;
    if (!task.title.isEmpty()) {
        auto* title = new QLabel(task.title, this);
        title->setTextFormat(Qt::PlainText);
        title->setWordWrap(true);
        QFont f = title->font();
        f.setBold(true);
        title->setFont(f);
        titles->addWidget(title);
    }
    auto* text = new QLabel(task.text, this);
    text->setObjectName(QStringLiteral("lbText"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    titles->addWidget(text);
    head->addLayout(titles, 1);
    layout->addLayout(head);

    if (!task.expandedText.isEmpty()) {
        expand_ = new QPushButton(task.expandCaption, this);
        expand_->setObjectName(QStringLiteral("bnExpand"));
        expand_->setCheckable(true);
        // An auto-default button in a QDialog takes Enter while it has the focus; this one must
        // leave Enter to the answers.
        expand_->setAutoDefault(false);
        expanded_ = new QLabel(task.expandedText, this);
        expanded_->setObjectName(QStringLiteral("lbExpanded"));
        expanded_->setTextFormat(Qt::PlainText);
        expanded_->setWordWrap(true);
        expanded_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // A long list scrolls inside a bounded box instead of growing the
        // dialog past the screen.
        auto* scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("saExpanded"));
        scroll->setWidgetResizable(true);
        // The scroll area takes ownership of the label; expanded_ stays a plain pointer to it.
        scroll->setWidget(expanded_);
        const QScreen* screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
        // Two fifths of the usable screen height, but at least 160: a height of 1000 gives 400, a
        // height of 300 gives 160 rather than 120.
        const int limit = screen ? qMax(160, screen->availableGeometry().height() * 2 / 5) : 320;
        expanded_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // With a limit of 400 and a frame of 1, a text 40 high wants 40 + 2 + 4 = 46, and one 600
        // high is held at 400.
        const int wanted = qMin(limit, expanded_->sizeHint().height() + 2 * scroll->frameWidth() + 4);
        scroll->setMaximumHeight(wanted);
        // A short text has its minimum equal to its maximum (46 in the case above); a long one may
        // be squeezed down to 120.
        scroll->setMinimumHeight(qMin(wanted, 120));
        scroll->setVisible(task.expandedOpen);
        expand_->setChecked(task.expandedOpen);
        connect(expand_, &QPushButton::toggled, scroll, &QWidget::setVisible);
        layout->addWidget(scroll, 1);
    }

    auto* row = new QHBoxLayout;
    if (expand_)
        row->addWidget(expand_);
    row->addStretch(1);
    auto* box = new QDialogButtonBox(this);
    // The array fixes the order in which buttons are made and stored, and so which one counts as
    // first when no default is chosen: Yes for a task with Yes, No and Cancel. Where they stand on
    // screen is up to QDialogButtonBox and the platform's layout.
    const std::pair<Button, QDialogButtonBox::StandardButton> order[] = {
        {Button::Yes, QDialogButtonBox::Yes},       {Button::No, QDialogButtonBox::No},
        {Button::Ok, QDialogButtonBox::Ok},         {Button::Retry, QDialogButtonBox::Retry},
        {Button::Ignore, QDialogButtonBox::Ignore}, {Button::Abort, QDialogButtonBox::Abort},
        {Button::Cancel, QDialogButtonBox::Cancel}};
    // An empty mask would leave the dialog without a button, so it becomes OK.
    Buttons wanted = task.buttons ? task.buttons : static_cast<int>(Button::Ok);
    for (const auto& [b, std] : order) {
        if (!(wanted & static_cast<int>(b)))
            continue;
        QPushButton* pb = box->addButton(std);
        for (const auto& [which, text] : task.buttonTexts)
            if (which == b && !text.isEmpty())
                pb->setText(text);
        buttons_.emplace_back(b, pb);
        // A plain copy for the lambda, as structured bindings cannot be captured before C++20.
        const Button answer = b;
        connect(pb, &QPushButton::clicked, this, [this, answer] {
            // The answer is stored before done() ends the dialog. Calling done() and not reject()
            // lets a Cancel button work even when the task is not cancellable.
            answer_ = answer;
            done(answer == Button::Cancel ? QDialog::Rejected : QDialog::Accepted);
        });
    }
    // Without a chosen default the first button takes Enter.
    QPushButton* def = button(task.defaultButton);
    // button() finds nothing for Button::None or for a default that the task does not offer.
    if (!def && !buttons_.empty())
        def = buttons_.front().second;
    for (const auto& entry : buttons_)
        entry.second->setDefault(entry.second == def);
    // Focus goes to the same button, because a focused auto-default button would take Enter in its
    // place.
    if (def)
        def->setFocus();
    row->addWidget(box);
    layout->addLayout(row);
    if (!task.verificationText.isEmpty()) {
        verification_ = new QCheckBox(task.verificationText, this);
        verification_->setObjectName(QStringLiteral("cbVerification"));
        verification_->setChecked(task.verificationChecked);
        layout->addWidget(verification_);
    }
    if (!task.footerText.isEmpty()) {
        auto* footer = new QLabel(task.footerText, this);
        footer->setObjectName(QStringLiteral("lbFooter"));
        footer->setTextFormat(Qt::PlainText);
        footer->setWordWrap(true);
        QFont f = footer->font();
        f.setPointSizeF(f.pointSizeF() * 0.9);
        footer->setFont(f);
        layout->addWidget(footer);
    }
}

QPushButton* TaskDialogWindow::button(Button which) const
{
    for (const auto& [b, pb] : buttons_)
        if (b == which)
            return pb;
    return nullptr;
}

// QDialog brings both Escape and its close event here, so returning without the base call keeps
// the dialog open.
void TaskDialogWindow::reject()
{
    // Escape and the close box answer Cancel only when the dialog allows it.
    if (!cancellable_)
        return;
    answer_ = Button::Cancel;
    QDialog::reject();
}

Button taskDialog(const Task& task, QWidget* parent, bool* verified)
{
    // Nobody may be there to answer once the program is asked to close from outside.
    if (AtCloseRequest::requested()) {
        // No box was shown, so the caller gets the state the task started with.
        if (verified)
            *verified = task.verificationChecked;
        return Button::None;
    }
    if (g_script) {
        // When the script has no answer this throws, and `verified` is left unwritten.
        const Button b = g_script->take(task);
        if (verified)
            *verified = g_script->takeVerification(task.verificationChecked);
        return b;
    }
    TaskDialogWindow dialog(task, parent);
    execModal(dialog);
    if (verified)
        *verified = dialog.verificationBox() ? dialog.verificationBox()->isChecked() : task.verificationChecked;
    return dialog.answer();
}

// The box states have a queue of their own, apart from the button answers, and the taskDialog
// overload without `verified` does not take from it. An empty queue leaves the box as the task set
// it.
bool ScriptedTaskDialogs::takeVerification(bool initial)
{
    if (verifyAnswers_.empty())
        return initial;
    const bool v = verifyAnswers_.front();
    verifyAnswers_.pop_front();
    return v;
}

Button taskDialog(const Task& task, QWidget* parent)
{
    // Tested before the script, so a requested close neither uses up a queued answer nor records
    // the question.
    if (AtCloseRequest::requested())
        return Button::None;
    if (g_script)
        return g_script->take(task);
    TaskDialogWindow dialog(task, parent);
    execModal(dialog);
    return dialog.answer();
}

// Scripts nest: the new one takes over and the destructor puts the previous one back. They have to
// be destroyed in the reverse order of their creation, as local objects are.
ScriptedTaskDialogs::ScriptedTaskDialogs()
    : previous_(g_script)
{
    g_script = this;
}

ScriptedTaskDialogs::~ScriptedTaskDialogs()
{
    g_script = previous_;
}

int ScriptedTaskDialogs::take(const RadioTask& task)
{
    // Recorded before the queue is looked at, so asked() holds the question even when this throws.
    asked_.push_back(task);
    if (answers_.empty())
        throw Error(QStringLiteral("Unexpected task dialog: %1 / %2").arg(task.caption, task.text));
    const int a = answers_.front();
    answers_.pop_front();
    return a;
}

// Queued answers come before the fallback: with Yes queued and OK as fallback, the first dialog
// gets Yes and later ones OK. A fallback of Button::None means there is none, and an empty queue
// then throws.
Button ScriptedTaskDialogs::take(const Task& task)
{
    askedTasks_.push_back(task);
    if (buttonAnswers_.empty() && fallback_ != Button::None)
        return fallback_;
    if (buttonAnswers_.empty())
        throw Error(QStringLiteral("Unexpected task dialog: %1 / %2").arg(task.caption, task.text));
    const Button a = buttonAnswers_.front();
    buttonAnswers_.pop_front();
    return a;
}

} // namespace kl::ui
