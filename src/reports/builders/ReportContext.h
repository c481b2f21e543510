#pragma once

#include "common/strings/LocRes.h"

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QString>

#include <array>
#include <functional>
#include <memory>

namespace kl {

class DateCache;
namespace db {
class Connection;
}

// The pictures of the program that a report writes when a record has none of its own.
enum class BuiltInPicture {
    Men,
    Miss,
    Boy,
    Girl,
    GrandMen,
    GrandMiss,
    PersEven,
    Sour,
    Repo,
    Reward,
    Cemetery,
    Church,
    Place,
    Gerb,
    Count
};

// Everything a report build reads besides its request: builders take nothing
// from the windows or the data module's shared queries, so that a build can
// run on any thread with its own connection.
struct ReportContext {
    db::Connection* project = nullptr;
    db::Connection* master = nullptr;
    // The folder report files and their pictures go to, ending in a separator.
    QString tempDir;
    int projectId = -1;
    std::shared_ptr<const DateCache> dateCache;
    // The interface language's two-letter code ("EN", "RU", ...).
    QString langCode = QStringLiteral("EN");
    // Named UI strings; GetUIString when not set.
    std::function<QString(LocRes)> uiString;
    // Preview settings the builders read.
    bool EventShowDoc = true;
    bool BirthdayShowAll = true;
    // PNG bytes of the built-in pictures, by BuiltInPicture.
    std::array<QByteArray, static_cast<std::size_t>(BuiltInPicture::Count)> pictures;
    // The locale of dates, times, numbers and coordinates written into cards.
    QLocale locale;
    // The JPEG quality of pictures a build encodes.
    int jpegQuality = 80;
    // "Now" of the file names; the date clock when not set.
    std::function<QDateTime()> clock;

    QString text(LocRes key) const;
    QDateTime now() const;
    const QByteArray& picture(BuiltInPicture which) const { return pictures[static_cast<std::size_t>(which)]; }
    // The time stamp "yyMMdd-HHmmss" of now().
    QString stamp() const;
};

} // namespace kl
