/*
 * Holds the start-up splash in one function-local pointer that showing, hiding and the visibility
 * query share, so at most one splash exists. Showing a picture removes the previous splash first,
 * even when the new picture then fails to load.
 */
#include "common/ui/SplashScreen.h"

#include "common/strings/LocaleTable.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QPixmap>
#include <QSplashScreen>

#include <memory>

Q_LOGGING_CATEGORY(lcSplash, "kl.splash")

namespace kl {

namespace {

std::unique_ptr<QSplashScreen>& splash()
{
    static std::unique_ptr<QSplashScreen> s;
    return s;
}

} // namespace

QString splashPicture(int localeId)
{
    return localeId == 1049 || localeId == 1058 ? QStringLiteral(":/splash/KLSplRu.png")
                                                : QStringLiteral(":/splash/KLSpl.png");
}

bool ShowSplashScreen()
{
    return showSplashPicture(splashPicture(LocaleTable::systemLocaleId()));
}

bool showSplashPicture(const QString& path)
{
    HideSplashScreen();
    const QPixmap picture(path);
    if (picture.isNull()) {
        qCInfo(lcSplash).noquote() << "No splash picture" << path;
        return false;
    }
    auto& s = splash();
    s = std::make_unique<QSplashScreen>(picture);
    s->setObjectName(QStringLiteral("splash"));
    s->show();
    // Lets the splash paint at once, since start-up code may keep the event loop waiting.
    QApplication::processEvents();
    return true;
}

void HideSplashScreen()
{
    auto& s = splash();
    if (!s)
        return;
    // Closing leaves the object alive; reset destroys it and makes a second call do nothing.
    s->close();
    s.reset();
}

bool isSplashShown()
{
    return splash() != nullptr && splash()->isVisible();
}

} // namespace kl
