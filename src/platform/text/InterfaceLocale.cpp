/*
 * Keeps one locale in a function-local static, built on first use, which the setter replaces and
 * the getter returns by reference.
 */
#include "platform/text/InterfaceLocale.h"

#include <QLocale>

namespace kl::text {

namespace {
QLocale& slot()
{
    static QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}
} // namespace

void setInterfaceLocale(const QLocale& locale)
{
    slot() = locale;
}

const QLocale& interfaceLocale()
{
    return slot();
}

} // namespace kl::text
