/*
 * Turns image-list kinds into pixel sizes, fetches icons and type names from the platform layer
 * and maps photo orientations to angles.
 */
#include "common/utils/ShellIconUtils.h"

#include "platform/shell/FileIcons.h"

namespace kl {

int ImageListKindSize(int kind)
{
    switch (kind) {
    case 1:
        return 16;
    case 2:
        return 48;
    case 4:
        return 256;
    default:
        return 32;
    }
}

QIcon GetAssocIcon(const QString& fileName, int kind, int* width, int* height)
{
    const int size = ImageListKindSize(kind);
    const QIcon icon = shell::FileIcons::icon(fileName, size);
    // The size asked for is reported, not one measured on the icon: kind 4 gives 256, a null icon
    // 0.
    const int edge = icon.isNull() ? 0 : size;
    if (width)
        *width = edge;
    if (height)
        *height = edge;
    return icon;
}

QIcon GetSmallShellIcon(const QString& fileName)
{
    return GetAssocIcon(fileName, 1);
}

QIcon GetExtraLargeShellIcon(const QString& fileName)
{
    return GetAssocIcon(fileName, 2);
}

QString GetFileTypeName(const QString& fileName)
{
    return shell::FileIcons::typeName(fileName);
}

int ExifOrientationToAngle(int orientation)
{
    // Plain turns are mapped; the mirrored orientations 2, 4, 5 and 7 give 0, like the upright 1.
    switch (orientation) {
    case 3:
        return 180;
    case 6:
        return 90;
    case 8:
        return 270;
    default:
        return 0;
    }
}

} // namespace kl
