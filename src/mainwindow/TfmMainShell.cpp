// Language, fonts, help, exit and the error report of the main window.
#include "mainwindow/TfmMain.h"

#include "common/report/ShowTrace.h"
#include "common/strings/Localizer.h"
#include "common/strings/UIStrings.h"
#include "common/ui/ShowHelp.h"
#include "common/utils/SystemInfo.h"
#include "database/TdmMain.h"
#include "mainwindow/PersonsModel.h"
#include "platform/core/Paths.h"
#include "platform/shell/OpenUrl.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/TabStyle.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QUrl>

#include <cstdio>

namespace kl {

void TfmMain::ApplyMainFont()
{
    // Every control of the window inherits the main font.
    setFont(QFont(settings.mFontMain_Name, settings.mFontMain_Size));
    // The grid style lives in the data module, so it is set apart from the window font and skipped
    // while that module does not exist.
    if (dmMain)
        dmMain->setGridStyleFontSize(settings.mFontMain_Size);
}

void TfmMain::ApplyWordWrap(bool wrap)
{
    settings.WordWrap = wrap;
    for (QPlainTextEdit* ed : notesEditors) {
        ed->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        // Wrapped lines end at the widget's edge, so there is nothing to scroll to sideways.
        ed->setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
        ed->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
}

void TfmMain::applyHeaderAndTabs()
{
    gbHeader->setVisible(settings.ShowHeader && fProjectID != -1);
    ApplyTabStyle();
}

void TfmMain::registerTabBar(QTabBar* bar)
{
    // Null and repeated bars are ignored, so a bar is styled once per pass however often it is
    // registered.
    if (!bar || registeredTabBars().contains(bar))
        return;
    // QPointer turns null when the bar is destroyed, so no call to unregister it is needed.
    tabBars_.append(QPointer<QTabBar>(bar));
    ui::applyTabStyle(bar, settings.TabStyle);
}

QList<QTabBar*> TfmMain::registeredTabBars() const
{
    QList<QTabBar*> bars;
    for (const QPointer<QTabBar>& bar : tabBars_)
        if (bar)
            bars << bar.data();
    return bars;
}

void TfmMain::ApplyTabStyle()
{
    // The entry of a destroyed bar equals a null QPointer and is dropped here, which keeps dead
    // entries from piling up.
    tabBars_.removeAll(QPointer<QTabBar>());
    for (QTabBar* bar : registeredTabBars())
        ui::applyTabStyle(bar, settings.TabStyle);
}

void TfmMain::cbLangChange(int index)
{
    keptLanguageIndex_.reset();
    Localizer& loc = Localizer::instance();
    // Row 0 of the combo passes -1 and row 1 selects language 0, hence index - 1.
    if (loc.languageCount() > 0)
        loc.setLanguageIndex(index - 1);
    // The persons' texts (sexes and the like) follow the new language.
    persModel->retranslate();
}

void TfmMain::ShowHelp(QWidget* form, int helpContext)
{
    // The qualifier is needed: a bare ShowHelp would find this member and call itself without end.
    kl::ShowHelp(form, helpContext);
}

void TfmMain::bnExitClick()
{
    close();
}

void TfmMain::AppExceptionHandler(const QString& message, const QString& trace)
{
    // Shared by all calls and set while ShowTrace runs; a failure raised during the report finds
    // it true and opens no second one.
    static bool showing = false;
    if (showing) {
        // A failure while the report is up goes to the log only.
        std::fprintf(stderr, "Unhandled exception: %s\n%s\n", message.toLocal8Bit().constData(),
                     trace.toLocal8Bit().constData());
        return;
    }
    showing = true;
    ShowTrace(message, trace, MailSender::Handler);
    showing = false;
}

} // namespace kl
