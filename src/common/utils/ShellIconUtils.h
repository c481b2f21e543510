#pragma once

#include <QIcon>
#include <QString>

namespace kl {

// System image-list kinds and their edge in pixels: 0 large (32), 1 small (16),
// 2 extra large (48), 4 jumbo (256). Other kinds give 32.
int ImageListKindSize(int kind);

// The icon the desktop associates with the file name's extension at the size
// of an image-list kind; the file need not exist. Width and height receive the
// icon's size (0 when there is no icon); either may be null.
QIcon GetAssocIcon(const QString& fileName, int kind, int* width = nullptr, int* height = nullptr);
// The small (16 px) icon of a file name or "*." pattern.
QIcon GetSmallShellIcon(const QString& fileName);
// The extra-large (48 px) icon of a file name or pattern.
QIcon GetExtraLargeShellIcon(const QString& fileName);
// The type name the file manager shows ("PDF document"), at most 80 characters;
// "" when no type claims the extension.
QString GetFileTypeName(const QString& fileName);
// The clockwise turn, in degrees, that puts a photo with this EXIF orientation upright.
int ExifOrientationToAngle(int orientation);

} // namespace kl
