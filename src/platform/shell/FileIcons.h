#pragma once

#include <QIcon>
#include <QString>

namespace kl::shell {

// Icons and type names of files by their name's extension, as the desktop's
// file manager shows them; the file need not exist. Answers are cached per
// extension (and size), since galleries ask them per row.
class FileIcons {
public:
    // The icon of the file's type: the MIME type's theme icon, else its generic
    // icon, else the plain file icon. `size` is the edge in pixels the caller
    // draws at; the icon holds a pixmap of that size when the theme has one.
    static QIcon icon(const QString& fileName, int size);
    // The plain file icon shown for types nobody claims.
    static QIcon genericIcon();
    // The type's description ("PDF document"), at most 80 characters; "" for an
    // extension no type claims.
    static QString typeName(const QString& fileName);
    // Selects the bundled icon theme when the platform named none.
    static void ensureIconTheme();
    static void clearCache();
};

} // namespace kl::shell
