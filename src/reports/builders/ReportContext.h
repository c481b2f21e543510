#pragma once

#include "common/strings/LocRes.h"

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QString>

#include <array>
#include <atomic>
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
    Birthday, // the jubilee mark of the birthdays list, 32 × 32
    Count
};

// The progress and stop request of one build, shared between the window that
// shows it and the thread that runs it.
struct ReportProgress {
    std::atomic<bool> cancelled{false};
    // Called on the build's thread with the persons written and their total
    // (0 when not known); may be empty.
    std::function<void(int done, int total)> report;
};

// Everything a report build reads besides its request: builders take nothing
// from the windows or the data module's shared queries, so that a build can
// run on any thread with its own connection.
struct ReportContext {
    db::Connection* project = nullptr;
    db::Connection* master = nullptr;
    // The folder report files and their pictures go to, ending in a separator.
    QString tempDir;
    // The project's documents folder: a document's own file is read only from
    // inside it, never through a symbolic link.
    QString docFolder;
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
    // Progress and cancel of the build; none for a build that cannot stop.
    std::shared_ptr<ReportProgress> progress;

    QString text(LocRes key) const;
    QDateTime now() const;
    const QByteArray& picture(BuiltInPicture which) const { return pictures[static_cast<std::size_t>(which)]; }
    // The time stamp "yyMMdd-HHmmss" of now().
    QString stamp() const;
    // Reports the progress; true when the build is to stop.
    bool stopped(int done, int total) const;
};

} // namespace kl
