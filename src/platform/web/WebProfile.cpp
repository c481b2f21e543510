#include "platform/web/WebProfile.h"

#include "platform/core/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QWebEngineProfile>

namespace kl::web {

namespace {
void (*gSetup)(QWebEngineProfile*) = nullptr;
}

void setProfileSetup(void (*setup)(QWebEngineProfile* profile))
{
    gSetup = setup;
}

QWebEngineProfile* sharedProfile()
{
    static QWebEngineProfile* profile = [] {
        const QString folder = dataDir() + QStringLiteral("CustomCache");
        QDir().mkpath(folder);
        // Owned by the application object, so it goes before the engine shuts down.
        auto* p = new QWebEngineProfile(QStringLiteral("CustomCache"), QCoreApplication::instance());
        p->setPersistentStoragePath(folder);
        p->setCachePath(folder);
        if (gSetup)
            gSetup(p);
        return p;
    }();
    return profile;
}

} // namespace kl::web
