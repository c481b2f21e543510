#pragma once

#include <QPalette>
#include <QString>
#include <QStringList>

namespace kl {

// The program's skins: Fusion palettes built into the program, under the
// names the settings store ("Skin" of "SOFTWARE\KL\fmMain", default "KINWEAVE").
class SkinLibrary {
public:
    static inline const QString SkinNames = QStringLiteral(
        "KINWEAVE,OFFICE2013WHITE,OFFICE2013LIGHTGRAY,OFFICE2013DARKGRAY,OFFICE2010BLUE,OFFICE2010BLACK,"
        "OFFICE2010SILVER");
    static inline const QString kDefaultSkin = QStringLiteral("KINWEAVE");

    static QStringList names();
    // True when `name` is one of the skins, without regard to case.
    static bool contains(const QString& name);
    // The palette of a skin; throws kl::Error for an unknown name.
    static QPalette palette(const QString& name);
};

// The skins are built in, so they are always there.
bool InitSkinLibrary();
// Makes the named skin the application's look (Fusion style with the skin's
// palette); throws kl::Error for an unknown name and changes nothing then.
void LoadSkinFromLibrary(const QString& skinName);

} // namespace kl
