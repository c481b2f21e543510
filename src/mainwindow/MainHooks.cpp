/*
 * Creates one MainHooks object on the first call, with the screen height and locale hooks preset,
 * and returns that same object by reference, so a hook assigned by one caller is seen by later
 * ones.
 */
#include "mainwindow/MainHooks.h"

#include "common/strings/LocaleTable.h"

#include <QGuiApplication>
#include <QLocale>
#include <QScreen>

namespace kl {

MainHooks& mainHooks()
{
    static MainHooks hooks = [] {
        MainHooks h;
        h.screenHeight = []() -> std::optional<int> {
            const QList<QScreen*> screens = QGuiApplication::screens();
            if (screens.isEmpty())
                return std::nullopt;
            return screens.first()->geometry().height();
        };
        h.systemLocaleId = [] { return LocaleTable::systemLocaleId(); };
        return h;
    }();
    return hooks;
}

} // namespace kl
