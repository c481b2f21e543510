#pragma once

namespace kl::ui {
class ImageList;
}

namespace kl {

// The program's numbered icon sets. Stored numbers (dictionary values, album
// and tab icons) and the windows refer to icons by position, so every list
// keeps its full length; a position whose role is known takes the desktop
// theme's icon for that role, else a stand-in drawn here.
void fillIl16(ui::ImageList& list);
void fillIl32(ui::ImageList& list);
void fillToolbarsSmall(ui::ImageList& list);
void fillPlaceTypeImages(ui::ImageList& list);

// Sizes of the lists.
inline constexpr int kIl16Count = 214;
inline constexpr int kIl32Count = 114;
inline constexpr int kToolbarsSmallCount = 73;
inline constexpr int kPlaceTypeCount = 25;

} // namespace kl
