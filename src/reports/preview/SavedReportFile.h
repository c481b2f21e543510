#pragma once

#include <QFileDevice>
#include <QString>

namespace kl {

// Every file a report save writes (Word, Excel, PDF, the page and its
// pictures) holds the user's data: it is the user's alone, whatever the
// umask, as the projects are, from its first byte on.
constexpr QFileDevice::Permissions kSavedReportRights = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Gives a file written in the program's own folder (the user's alone) the
// saved file's rights before it is moved where the user asked; false when
// they cannot be set.
bool makeSavedReportFile(const QString& path);

// Writes `source` as the new file `target` (an earlier file there removed
// first, the folder made, the file date kept), with the saved file's rights
// from its creation. Throws kl::Error; a half copy is removed.
void copySavedReportFile(const QString& source, const QString& target);

} // namespace kl
