#pragma once

#include <QString>
#include <QtGlobal>

class QWidget;

namespace kl {

// The shell folder id of the user's documents.
inline constexpr int CSIDL_PERSONAL = 5;

struct FolderSize {
    qint64 size = 0;    // bytes of all files below the folder
    qint64 files = 0;   // files at every depth
    qint64 folders = 0; // sub-folders at every depth, the folder itself not counted
};

// Walks the folder at every depth. Links to folders are counted but not
// followed. Throws kl::Error when the folder is missing or cannot be read.
FolderSize getFolderSize(const QString& folder);

// Removes the folder and everything in it, silently; true when it is gone.
// Only a real folder (never a link) whose canonical path lies strictly inside
// the data folder or the open project's documents folder is touched; links
// inside it are removed as links, their targets are left alone. Anything else
// ("/", the home folder, a link, a folder elsewhere) is refused with false.
bool DeleteFolder(const QString& folder);

// Copies, replacing existing files and creating missing folders:
//   a file              -> the target file (into the target when it is an existing folder);
//   a folder            -> the target, which becomes the copy (or gets the folder
//                          inside it when it already exists);
//   "folder/*.*"        -> the folder's content into the target ("\*.*" and "/*" too).
// False when the source is missing or any copy fails. There is no progress
// window; `showProgress` is kept for the callers' sake.
bool CopyFolder(const QString& source, const QString& target, bool showProgress = false);

// The system's temporary folder, ending in a separator.
QString GetTempDir();
// The documents folder (without a trailing separator) for CSIDL_PERSONAL; "" for any other id.
QString GetSpecialFolder(QWidget* owner, int csidl);

} // namespace kl
