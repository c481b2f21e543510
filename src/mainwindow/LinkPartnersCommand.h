#pragma once

#include <QList>

namespace kl {

// The core of the main window's command that links partners picked in the
// pick dialog to the current person: the person's sex decides who is the
// husband; each picked person is linked in a transaction of its own, kept
// when the link is made and rolled back when the user cancelled or it failed.
// A person of another sex than "M" or "F" gets a warning and nothing changes.
// Returns the number of links made.
int linkPickedPartners(int currentPersId, const QList<int>& pickedIds);

} // namespace kl
