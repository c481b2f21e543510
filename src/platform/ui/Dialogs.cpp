/*
 * Routes every question to the user through one replaceable provider. dialogs() returns the
 * installed provider, or the Qt one when the pointer from current() is null; messageBox and
 * showMessage ask it only after checking that the program is not being closed from outside. The Qt
 * provider builds each dialog on the stack, runs it modally and translates the result back to the
 * program's own types. ScriptedDialogs puts itself in that pointer while it lives and answers from
 * a queue, so queue the answers before the code under test asks.
 */
#include "platform/ui/Dialogs.h"

#include "platform/core/CloseRequest.h"
#include "platform/core/Error.h"
#include "platform/text/InterfaceLocale.h"

#include <QAbstractItemView>
#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QHeaderView>
#include <QLocale>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QTreeView>

#include <algorithm>

namespace kl::ui {

namespace {

// The file list's dates in the interface language rather than the system's,
// with their whole time.
class FileDatesProxy : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    // Column 3 is the modification date in QFileSystemModel. The index belongs to this proxy, so
    // it must be mapped to the source before the file model may be asked about it. Other columns
    // and roles, or a source of another type, pass through unchanged.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DisplayRole && index.column() == 3)
            if (auto* files = qobject_cast<QFileSystemModel*>(sourceModel()))
                return text::interfaceLocale().toString(files->lastModified(mapToSource(index)), QLocale::ShortFormat);
        return QIdentityProxyModel::data(index, role);
    }
};

// The toolkit's own file dialog opens with its places narrower than a
// translated "Computer" and its date column narrower than a date with its
// time: both are widened to their texts once the dialog shows (its sizes are
// restored from the last dialog until then). A dialog the system draws
// itself has neither and is left alone.
void fitFileDialog(QFileDialog& d)
{
    prepareFileDialog(d);
    // The zero timer fires once exec() runs the event loop, after the dialog has restored its
    // sizes. With the dialog as context the call is dropped if the dialog goes first, so the
    // captured reference stays valid.
    QTimer::singleShot(0, &d, [&d] {
        // These are object names inside Qt's own dialog. A lookup that finds nothing gives null,
        // and that part of the widening is skipped.
        auto* places = d.findChild<QAbstractItemView*>(QStringLiteral("sidebar"));
        auto* split = d.findChild<QSplitter*>(QStringLiteral("splitter"));
        if (places && places->model() && split && split->count() == 2) {
            int wanted = 0;
            for (int row = 0; row < places->model()->rowCount(); ++row)
                wanted = std::max(wanted, places->fontMetrics().horizontalAdvance(
                                              places->model()->index(row, 0).data().toString()));
            // The widest place name still needs room for its icon, the spacing around it, the
            // frame on both sides and a small margin.
            wanted += places->iconSize().width() + 3 * places->style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing)
                + 2 * places->frameWidth() + 16;
            QList<int> sizes = split->sizes();
            const int total = sizes[0] + sizes[1];
            // Widens only when the places stay under half of the whole: with 150 wanted, sizes 90
            // and 510 become 150 and 450, while a total of 300 or less is left as it is.
            if (sizes[0] < wanted && total > 2 * wanted) {
                sizes[0] = wanted;
                sizes[1] = total - wanted;
                split->setSizes(sizes);
            }
        }
        if (auto* list = d.findChild<QTreeView*>(QStringLiteral("treeView")); list && list->header()->count() > 3) {
            // Day, month, hour, minute and second all have two digits here, so the sample is about
            // as long as a date gets in this locale.
            const QString sample =
                text::interfaceLocale().toString(QDateTime(QDate(2000, 12, 28), QTime(23, 59, 59)), QLocale::ShortFormat);
            const int wanted = list->fontMetrics().horizontalAdvance(sample) + 24;
            if (list->header()->sectionSize(3) < wanted)
                list->header()->resizeSection(3, wanted);
        }
    });
}

} // namespace

void prepareFileDialog(QFileDialog& d)
{
    // The dialog is the proxy's parent and deletes it.
    d.setProxyModel(new FileDatesProxy(&d));
}

namespace {

class QtDialogs : public DialogProvider {
public:
    Button message(QWidget* parent, const QString& caption, const QString& text, Buttons buttons, Icon icon,
                   Button defaultButton) override
    {
        QMessageBox box(parent);
        box.setWindowTitle(caption);
        // Messages name persons, files and places from data: never rich text.
        box.setTextFormat(Qt::PlainText);
        box.setText(text);
        switch (icon) {
        case Icon::Information: box.setIcon(QMessageBox::Information); break;
        case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
        case Icon::Question: box.setIcon(QMessageBox::Question); break;
        case Icon::Error: box.setIcon(QMessageBox::Critical); break;
        case Icon::None: break;
        }
        // One table serves three passes: collecting the buttons to show, finding the default one,
        // and translating Qt's result back.
        const std::pair<Button, QMessageBox::StandardButton> map[] = {
            {Button::Ok, QMessageBox::Ok},         {Button::Cancel, QMessageBox::Cancel},
            {Button::Abort, QMessageBox::Abort},   {Button::Retry, QMessageBox::Retry},
            {Button::Ignore, QMessageBox::Ignore}, {Button::Yes, QMessageBox::Yes},
            {Button::No, QMessageBox::No}};
        QMessageBox::StandardButtons std;
        for (const auto& [b, s] : map)
            if (buttons & static_cast<int>(b))
                std |= s;
        // Without a known button flag the box would have nothing to press that this code can
        // translate, so it gets Ok.
        if (!std)
            std = QMessageBox::Ok;
        box.setStandardButtons(std);
        // Button::None matches no entry, which leaves the choice of the default button to Qt.
        for (const auto& [b, s] : map)
            if (b == defaultButton)
                box.setDefaultButton(s);
        const int r = box.exec();
        for (const auto& [b, s] : map)
            if (r == s)
                return b;
        // Reached when the result matches no entry of the table: it counts as Cancel if the caller
        // offered that, otherwise as no answer.
        return (buttons & static_cast<int>(Button::Cancel)) ? Button::Cancel : Button::None;
    }
    QString openFileName(QWidget* parent, const QString& title, const QString& dir, const QString& filter) override
    {
        QFileDialog d(parent, title, dir, toQtFilter(filter));
        d.setFileMode(QFileDialog::ExistingFile);
        fitFileDialog(d);
        if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
            return {};
        return d.selectedFiles().front();
    }
    QStringList openFileNames(QWidget* parent, const QString& title, const QString& dir,
                              const QString& filter) override
    {
        QFileDialog d(parent, title, dir, toQtFilter(filter));
        d.setFileMode(QFileDialog::ExistingFiles);
        fitFileDialog(d);
        if (d.exec() != QDialog::Accepted)
            return {};
        return d.selectedFiles();
    }
    QString saveFileName(QWidget* parent, const QString& title, const QString& fileName, const QString& filter,
                         const QString& defaultExt, int* filterIndex) override
    {
        QFileDialog d(parent, title, fileName, toQtFilter(filter));
        d.setAcceptMode(QFileDialog::AcceptSave);
        d.setDefaultSuffix(defaultExt);
        if (!fileName.isEmpty())
            d.selectFile(fileName);
        const QStringList filters = d.nameFilters();
        // The default extension follows the file type the user picks.
        QObject::connect(&d, &QFileDialog::filterSelected, &d, [&d](const QString& chosen) {
            // Takes the first plain extension of the chosen filter: "Images (*.png *.jpg)" gives
            // "png". "All (*.*)" does not match, so the suffix set before stays.
            static const QRegularExpression ext(QStringLiteral("\\*\\.([A-Za-z0-9]+)"));
            const QRegularExpressionMatch m = ext.match(chosen);
            if (m.hasMatch())
                d.setDefaultSuffix(m.captured(1));
        });
        fitFileDialog(d);
        if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
            return {};
        // indexOf counts from 0 and callers count from 1: the first filter gives 1, and one not in
        // the list gives 0. After a cancel the caller's variable is left untouched.
        if (filterIndex)
            *filterIndex = static_cast<int>(filters.indexOf(d.selectedNameFilter())) + 1;
        return d.selectedFiles().front();
    }
    QString folder(QWidget* parent, const QString& title, const QString& dir) override
    {
        QFileDialog d(parent, title, dir);
        d.setFileMode(QFileDialog::Directory);
        d.setOption(QFileDialog::ShowDirsOnly);
        fitFileDialog(d);
        if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
            return {};
        return d.selectedFiles().front();
    }
};

QtDialogs& qtDialogs()
{
    static QtDialogs d;
    return d;
}

// Returns a reference to the pointer itself, so that setDialogProvider can assign through it.
// Being a local static, it is ready even when first used during static initialization.
DialogProvider*& current()
{
    static DialogProvider* p = nullptr;
    return p;
}

} // namespace

DialogProvider& dialogs()
{
    return current() ? *current() : qtDialogs();
}

void setDialogProvider(DialogProvider* provider)
{
    current() = provider;
}

// Walks the parts in pairs of text and pattern: "Images|*.png;*.jpg|All|*.*" becomes "Images
// (*.png *.jpg);;All (*.*)". A last part without a partner is dropped, and an empty filter gives
// an empty string.
QString toQtFilter(const QString& pipeFilter)
{
    const QStringList parts = pipeFilter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString pattern = parts[i + 1];
        pattern.replace(QLatin1Char(';'), QLatin1Char(' '));
        const QString& text = parts[i];
        // Qt reads the patterns from the parentheses: add them unless the text shows them already.
        out << (text.contains(QLatin1Char('(') + pattern + QLatin1Char(')'))
                    ? text
                    : text + QStringLiteral(" (") + pattern + QLatin1Char(')'));
    }
    return out.join(QStringLiteral(";;"));
}

namespace {

// Once the program is asked to close from outside nobody may be there to
// answer: the box is not shown, and what it said goes to the log.
bool unanswerable(const QString& text)
{
    if (!AtCloseRequest::requested())
        return false;
    qWarning("Not shown while the program closes: %s", qPrintable(text));
    return true;
}

} // namespace

// Returns Button::None without asking once a close was requested, even if None was not among the
// buttons, so callers must treat it as no answer.
Button messageBox(const QString& text, const QString& caption, Buttons buttons, Icon icon, Button defaultButton,
                  QWidget* parent)
{
    if (unanswerable(text))
        return Button::None;
    return dialogs().message(parent, caption, text, buttons, icon, defaultButton);
}

void showMessage(const QString& text, const QString& caption, Icon icon)
{
    if (unanswerable(text))
        return;
    dialogs().message(nullptr, caption, text, static_cast<int>(Button::Ok), icon, Button::Ok);
}

// ---- ScriptedDialogs ---------------------------------------------------------------------

ScriptedDialogs::ScriptedDialogs()
    : previous_(current())
{
    // previous_ was read in the initializer list, before this line replaces the pointer. Nested
    // instances must therefore be destroyed in reverse order, as scopes do, for each to put back
    // the right one; a null previous_ brings back the Qt provider.
    setDialogProvider(this);
}

ScriptedDialogs::~ScriptedDialogs()
{
    setDialogProvider(previous_);
}

ScriptedDialogs::Answer ScriptedDialogs::take(const Asked& asked)
{
    // Recorded before the queue is checked, so that asked() also shows the question that made this
    // throw.
    asked_.push_back(asked);
    if (answers_.empty())
        throw Error(QStringLiteral("Unexpected %1 dialog: %2 / %3").arg(asked.kind, asked.caption, asked.text));
    Answer a = answers_.front();
    answers_.pop_front();
    return a;
}

// Only a Button answers a message box. Another type means the script is out of step with the
// questions, so it throws; the answer has already left the queue by then.
Button ScriptedDialogs::message(QWidget*, const QString& caption, const QString& text, Buttons buttons, Icon icon,
                                Button)
{
    const Answer a = take({QStringLiteral("message"), caption, text, buttons, icon, QString()});
    if (const auto* b = std::get_if<Button>(&a))
        return *b;
    throw Error(QStringLiteral("Scripted answer for a message box is not a button: %1").arg(text));
}

QString ScriptedDialogs::openFileName(QWidget*, const QString& title, const QString& dir, const QString& filter)
{
    const Answer a = take({QStringLiteral("open"), title, dir, 0, Icon::None, filter});
    if (const auto* s = std::get_if<QString>(&a))
        return *s;
    // Any button stands for a cancelled dialog, whichever one was queued; a list or a save answer
    // throws instead.
    if (std::get_if<Button>(&a))
        return {};
    throw Error(QStringLiteral("Scripted answer for an open dialog is not a path"));
}

// A single path is accepted as a list of one. Other answers, such as a button, count as cancelled
// and give an empty list.
QStringList ScriptedDialogs::openFileNames(QWidget*, const QString& title, const QString& dir, const QString& filter)
{
    const Answer a = take({QStringLiteral("openMany"), title, dir, 0, Icon::None, filter});
    if (const auto* l = std::get_if<QStringList>(&a))
        return *l;
    if (const auto* s = std::get_if<QString>(&a))
        return {*s};
    return {};
}

QString ScriptedDialogs::saveFileName(QWidget*, const QString& title, const QString& fileName, const QString& filter,
                                      const QString&, int* filterIndex)
{
    const Answer a = take({QStringLiteral("save"), title, fileName, 0, Icon::None, filter});
    // A plain path stands for the first filter; a SaveAnswer replaces this below. Unlike the Qt
    // dialog, the index is also written when the answer means cancelled.
    if (filterIndex)
        *filterIndex = 1;
    if (const auto* s = std::get_if<QString>(&a))
        return *s;
    if (const auto* s = std::get_if<SaveAnswer>(&a)) {
        if (filterIndex)
            *filterIndex = s->filterIndex;
        return s->path;
    }
    return {};
}

// Anything but a single path counts as cancelled here and gives an empty string.
QString ScriptedDialogs::folder(QWidget*, const QString& title, const QString& dir)
{
    const Answer a = take({QStringLiteral("folder"), title, dir, 0, Icon::None, QString()});
    if (const auto* s = std::get_if<QString>(&a))
        return *s;
    return {};
}

} // namespace kl::ui
