#pragma once

#include <QByteArray>
#include <QString>

namespace kl {

class TdmMain;

// The parts of a source that its type shows: the book fields (short title,
// agency, repository, author, publisher, call number), the link and the
// separate author field.
struct SourTypeParts {
    bool book = false;
    bool link = false;
    bool author = false;
};
// The type item a stored MEDIA_TYPE selects, compared as text: "0".."3" their
// own item, anything else (imported texts, null) the fourth.
int sourTypeItem(const QString& mediaType);
// The parts type item 0..3 shows; any other item shows none.
SourTypeParts sourTypeParts(int item);

// What the sources panel shows of one source.
struct SourPanel {
    bool found = false;
    int sourId = -1;
    QString name, abbr, agnc, repoName, auth, publ, callNumber, link, notes;
    QByteArray picture; // IMAGE_FOTO; empty when the source has none
    SourTypeParts parts;
};

// The source page's data-change handler: reads the panel of the source and
// reopens the five lists of what cites it (qrySourPers, qrySourFam,
// qrySourEven, qrySourDoc, qrySourPlace) at their first rows, every time it
// is called, also for the source it showed last.
SourPanel dsSourDataChange(TdmMain& dm, int sourId);

} // namespace kl
