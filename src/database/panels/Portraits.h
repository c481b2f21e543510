#pragma once

#include <QByteArray>
#include <QString>

namespace kl {

class TdmMain;

// The persons page's portraits, written at once: the main photo is
// PERS.IMAGE_FOTO, further portraits are PERS_AVAT rows. Each routine runs
// in one transaction; on an error it rolls back, reports once and returns
// false, leaving every picture where it was.

// A new main photo; the old one, if any, becomes a further portrait. An
// empty JPEG stores nothing (true).
bool StorePortrait(TdmMain& dm, int persId, const QByteArray& jpeg);

// Exchanges the main photo with the further portrait `avatId` (both keep their ids).
bool SwapPortrait(TdmMain& dm, int persId, int avatId);

// Removes the main photo; the first further portrait (by key), if any, is
// promoted to main photo and its row deleted.
bool DeleteMainPortrait(TdmMain& dm, int persId);

// The picture file a portrait is cut from when it is picked among the
// project's documents: the document's own file, or, when that file is gone,
// its stored thumbnail written to "FOTO_AVATAR_<yyMMdd-hhmmss>.jpg" in the
// program's own temporary folder, readable by the user alone (`temporary`
// tells which; the caller removes it when done). Empty when the document has neither.
QString portraitSourceFile(TdmMain& dm, int docId, bool* temporary = nullptr);

} // namespace kl
