#include "platform/ui/TaskDialog.h"

#include "platform/core/Error.h"

#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace kl::ui {

namespace {

ScriptedTaskDialogs* g_script = nullptr;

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
        radio->setChecked(i == task.defaultIndex);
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
    asked_.push_back(task);
    if (answers_.empty())
        throw Error(QStringLiteral("Unexpected task dialog: %1 / %2").arg(task.caption, task.text));
    const int a = answers_.front();
    answers_.pop_front();
    return a;
}

} // namespace kl::ui
