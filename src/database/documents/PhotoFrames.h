#pragma once

#include "common/ui/DocumentFrames.h"

#include <QList>

namespace kl::db {
class Connection;
}

namespace kl {

// The marked areas of a document from its four link tables, in the order
// persons, families, events, text comments (each by its link key). With
// `markedOnly` only links whose SEL_DOC is set (any non-zero value) are taken;
// else every link, with its stored rectangle (0 where never marked). Captions:
// a person's display name, a family's two names joined by a blank, an event's
// type name and person name joined by a blank, a comment's text.
QList<TFotoRect> loadPhotoFrames(db::Connection& project, qint64 docId, bool markedOnly);

} // namespace kl
