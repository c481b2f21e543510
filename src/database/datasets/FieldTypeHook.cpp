/*
 * Keeps one callback in a function-local static; a change to a type other than DICT calls it, or
 * does nothing while none is set.
 */
#include "database/datasets/FieldTypeHook.h"

namespace kl {

namespace {
std::function<void()>& clearer()
{
    static std::function<void()> fn;
    return fn;
}
} // namespace

void setEventTypeFieldDictClearer(std::function<void()> clearFocusedDict)
{
    clearer() = std::move(clearFocusedDict);
}

void edrepMainImageFieldTypesPropertiesEditValueChanged(const QString& newType)
{
    if (clearer() && newType != QLatin1String("DICT"))
        clearer()();
}

} // namespace kl
