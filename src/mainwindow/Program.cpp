#include "mainwindow/Program.h"

#include "common/strings/Localizer.h"
#include "common/strings/UIStrings.h"
#include "common/ui/SplashScreen.h"
#include "database/TdmMain.h"
#include "database/schema/MasterUpgrade.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/TfmMain.h"
#include "platform/core/CloseRequest.h"
#include "platform/core/CloseSignals.h"
#include "platform/core/Error.h"
#include "platform/core/Paths.h"
#include "platform/db/FileCheck.h"
#include "platform/settings/Registry.h"
#include "platform/text/Format.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/DisplayLoss.h"

#include <QDir>
#include <QFile>
#include <QPointer>

#include <memory>

namespace kl {

namespace {

QString masterDbFileName()
{
    return dataDir() + QStringLiteral("KL.kldb");
}

// The interface language of the last run, for a message shown before the main
// window exists. Reads the settings file only when it is there: nothing is written.
void useStoredLanguage()
{
    Localizer& loc = Localizer::instance();
    const QString file = programDir() + QStringLiteral("KLLang.ini");
    if (!QFileInfo::exists(file) || !loc.loadFile(file))
        return;
    if (QFileInfo::exists(Registry::fileName())) {
        Registry reg;
        if (reg.openKey(QStringLiteral("SOFTWARE\\KL\\fmMain"), false)
            && reg.valueExists(QStringLiteral("LanguageIndex"))) {
            loc.setLanguageIndex(reg.readInteger(QStringLiteral("LanguageIndex")) - 1);
            return;
        }
    }
    const int system = mainHooks().systemLocaleId ? mainHooks().systemLocaleId() : 1033;
    if (system != 1033)
        loc.setLanguageByLocale(system);
}

} // namespace

QString ensureMasterDatabase()
{
    const QString master = masterDbFileName();
    const QString pristine = programDir() + QStringLiteral("KL.kldb");
    if (!QFile::exists(master) && QFile::exists(pristine)) {
        QFile::copy(pristine, master);
        QFile::setPermissions(master, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    return QFile::exists(master) ? master : QString();
}

int runProgram(int argc, char** argv)
{
    // Tests run the program inside their own application object.
    std::unique_ptr<ui::Application> ownApp;
    if (!QCoreApplication::instance())
        ownApp = std::make_unique<ui::Application>(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kinloom"));
    ui::installTerminateHandler();
    AtCloseRequest::clearRequest();

    TdmMain dataModule;
    dmMain = &dataModule;
    struct Release {
        ~Release() { dmMain = nullptr; }
    } release;

    // A data folder the program cannot write (or its master database) stops the
    // start with a message naming the folder, before anything is written there.
    const QString data = dataDir();
    if (!db::canWrite(data) || (QFile::exists(masterDbFileName()) && !db::canWrite(masterDbFileName()))) {
        useStoredLanguage();
        ui::messageBox(text::Format(GetUIString(sDataDirReadOnly), {QDir::toNativeSeparators(data)}),
                       QStringLiteral("Kinloom"), static_cast<int>(ui::Button::Ok), ui::Icon::Error);
        return 1;
    }

    const QString master = ensureMasterDatabase();
    if (master.isEmpty()) {
        const QString path = masterDbFileName();
        ui::messageBox(QStringLiteral("Ошибка запуска. Не найден файл базы данных %1").arg(path),
                       QStringLiteral("Kinloom"), static_cast<int>(ui::Button::Ok), ui::Icon::Error);
        return 1;
    }

    QPointer<TfmMain> window;
    try {
        const int system = mainHooks().systemLocaleId ? mainHooks().systemLocaleId() : 1033;
        showSplashPicture(splashPicture(system));
        TdmMain::connectTo(dataModule.ADOConnectionM, master);
        UpdateMasterDBStructure();
        window = new TfmMain;
    } catch (const Error& e) {
        HideSplashScreen();
        ui::messageBox(e.message(), QStringLiteral("Kinloom"), static_cast<int>(ui::Button::Ok), ui::Icon::Error);
        return 1;
    } catch (const std::exception& e) {
        HideSplashScreen();
        ui::messageBox(QString::fromLocal8Bit(e.what()), QStringLiteral("Kinloom"), static_cast<int>(ui::Button::Ok),
                       ui::Icon::Error);
        return 1;
    }
    QObject::connect(window, &TfmMain::startupFinished, window, [] { HideSplashScreen(); });
    window->showMaximized();
    CloseSignals closeSignals([&window] {
        if (window)
            window->closeOnRequest();
    });
    // A logout may take the display away before it sends a signal, or
    // instead: the same close, as far as a program without a display can.
    ui::DisplayLossWatch displayLoss([&window, &dataModule] {
        if (window && !window->isClosed())
            window->closeWithoutDisplay();
        dataModule.ADOConnection.close();
        dataModule.ADOConnectionM.close();
        return 0;
    });
    const int status = QApplication::exec();
    // Closed from outside: settings saved and the project closed as a close
    // of the window does.
    if (window && !window->isClosed())
        window->FormClose();
    delete window.data();
    dataModule.ADOConnection.close();
    dataModule.ADOConnectionM.close();
    return status;
}

} // namespace kl
