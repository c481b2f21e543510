#pragma once

#include <QSet>
#include <QString>

#include <functional>

namespace kl::db {
class Connection;
}

namespace kl::charts {

// The persons of `wanted` who get a page: those of the project that may be
// published (confidential records stay out, as on a web site).
QSet<int> pagedPersons(db::Connection& project, const QSet<int>& wanted);

// Writes "person_<id>.html" into `resourceFolder` for every person of
// `persons` (as `pagedPersons` gives them) from the page template
// `templateFile`, with the photos in "person_images" and the documents with
// their thumbnails in "images/doc". A page links only to the pages written:
// a relative without one is named without a link. Project texts are written
// as plain text. `progress` is asked before each page with the pages done
// and the total; false stops, and the result is false. Throws kl::Error
// naming a file that cannot be read or written.
bool writePersonPages(db::Connection& project, const QString& templateFile, const QString& resourceFolder,
                      const QSet<int>& persons, const std::function<bool(int done, int total)>& progress);

} // namespace kl::charts
