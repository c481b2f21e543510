#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QString>

#include <exception>

namespace kl::db {
class Connection;
}

namespace kl::site {

// Thrown between pages when the user cancels a build.
class Cancelled : public std::exception {
public:
    const char* what() const noexcept override { return "cancelled"; }
};

// The 340 x 340 thumbnail of a document that is no picture: the 48 x 48 icon
// of its type centred on white, JPEG quality 100. A null icon on the GUI
// thread asks the system for it; elsewhere it leaves the square blank.
void writeIconThumb(const QString& target, const QString& ext, const QImage& icon);
// The file-type icons of every extension the project's documents have, by
// upper-case extension. GUI thread only.
QHash<QString, QImage> fileIconsFor(db::Connection& project);

// The eleven standard pictures a site carries, as PNG, by site path
// ("person/images/men.png"), drawn from the program's own drawings.
QHash<QString, QByteArray> standardSitePictures();

// The markup with "/" in place of a backslash inside every link it holds (href,
// xlink:href and src values, CSS url()): a chart names its pictures
// "images\men.png" for the chart window, which a web server does not serve.
// Texts outside links keep their backslashes.
QString forwardSlashLinks(const QString& markup);

} // namespace kl::site
