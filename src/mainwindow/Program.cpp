#include "mainwindow/Program.h"

#include "common/ui/SplashScreen.h"
#include "database/TdmMain.h"
#include "database/schema/MasterUpgrade.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/TfmMain.h"
#include "platform/core/Error.h"
#include "platform/core/Paths.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"

#include <QFile>
#include <QPointer>

#include <memory>

namespace kl {

namespace {

QString masterDbFileName()
{
    return dataDir() + QStringLiteral("KL.kldb");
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

    TdmMain dataModule;
    dmMain = &dataModule;
    struct Release {
        ~Release() { dmMain = nullptr; }
    } release;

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
    const int status = QApplication::exec();
    delete window.data();
    dataModule.ADOConnection.close();
    dataModule.ADOConnectionM.close();
    return status;
}

} // namespace kl
