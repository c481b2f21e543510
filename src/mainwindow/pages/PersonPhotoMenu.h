#pragma once

namespace kl {

class PersonsPage;

// Before the menu of the person's photo (`pmFoto2`) opens: with a person,
// loading and the camera are offered, cut, copy, delete and save as only when
// the person has a photo, paste only when the clipboard holds a picture;
// without a person all of them are off. Entries not built yet are skipped.
void pmFoto2Popup(PersonsPage& page);

// Runs pmFoto2Popup whenever the photo's menu is about to open.
void watchPhotoMenu(PersonsPage& page);

} // namespace kl
