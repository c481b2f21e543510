#pragma once

#include <QString>

#include <functional>

namespace kl {

// The event-type dialog, while it is open, registers how to clear the
// dictionary of the focused row of its typed-field grid (nullptr when it closes).
void setEventTypeFieldDictClearer(std::function<void()> clearFocusedDict);

// Value-changed handler of the field-type editor: a field that is no longer
// of type "DICT" loses its dictionary; one that becomes "DICT" keeps it to be chosen.
void edrepMainImageFieldTypesPropertiesEditValueChanged(const QString& newType);

} // namespace kl
