#include "mainwindow/Program.h"

#include "common/strings/Localizer.h"
#include "database/TdmMain.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/TfmMain.h"
#include "platform/core/Error.h"
#include "platform/core/Paths.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"

#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QSplashScreen>

#include <memory>

namespace kl {

namespace {

// The splash picture, drawn here: Russian for Russian and Ukrainian systems.
QPixmap splashPicture(bool russian)
{
    QPixmap pm(520, 300);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 520, 300);
    g.setColorAt(0, QColor(0x2b, 0x57, 0x9a));
    g.setColorAt(1, QColor(0x6d, 0x9b, 0xd1));
    p.fillRect(pm.rect(), g);
    p.setPen(Qt::white);
    QFont title(QStringLiteral("Tahoma"), 34, QFont::Bold);
    p.setFont(title);
    p.drawText(QRect(0, 70, 520, 80), Qt::AlignCenter, russian ? QStringLiteral("Кинлум") : QStringLiteral("Kinloom"));
    p.setFont(QFont(QStringLiteral("Tahoma"), 12));
    p.drawText(QRect(0, 150, 520, 40), Qt::AlignCenter,
               (russian ? QStringLiteral("Версия ") : QStringLiteral("Version ")) + QStringLiteral(KL_VERSION_STRING));
    return pm;
}

QString masterDbFileName()
{
    return dataDir() + QStringLiteral("KL.kldb");
}

} // namespace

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

    // The master database lives in the data folder, copied from the pristine one beside the program.
    const QString master = masterDbFileName();
    const QString pristine = programDir() + QStringLiteral("KL.kldb");
    if (!QFile::exists(master) && QFile::exists(pristine)) {
        QFile::copy(pristine, master);
        QFile::setPermissions(master, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    if (!QFile::exists(master)) {
        ui::messageBox(QStringLiteral("Ошибка запуска. Не найден файл базы данных %1").arg(master),
                       QStringLiteral("Kinloom"), static_cast<int>(ui::Button::Ok), ui::Icon::Error);
        return 1;
    }

    std::unique_ptr<QSplashScreen> splash;
    QPointer<TfmMain> window;
    try {
        const int system = mainHooks().systemLocaleId ? mainHooks().systemLocaleId() : 1033;
        splash = std::make_unique<QSplashScreen>(splashPicture(system == 1049 || system == 1058));
        splash->setObjectName(QStringLiteral("splash"));
        splash->show();
        TdmMain::connectTo(dataModule.ADOConnectionM, master);
        if (mainHooks().updateMasterDBStructure)
            mainHooks().updateMasterDBStructure(dataModule.ADOConnectionM);
        window = new TfmMain;
    } catch (const Error& e) {
        splash.reset();
        ui::messageBox(e.message(), QStringLiteral("Kinloom"), static_cast<int>(ui::Button::Ok), ui::Icon::Error);
        return 1;
    } catch (const std::exception& e) {
        splash.reset();
        ui::messageBox(QString::fromLocal8Bit(e.what()), QStringLiteral("Kinloom"), static_cast<int>(ui::Button::Ok),
                       ui::Icon::Error);
        return 1;
    }
    QObject::connect(window, &TfmMain::startupFinished, window, [&splash, window] {
        if (splash)
            splash->finish(window);
    });
    window->showMaximized();
    const int status = QApplication::exec();
    delete window.data();
    dataModule.ADOConnection.close();
    dataModule.ADOConnectionM.close();
    return status;
}

} // namespace kl
