#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <archive_entry.h>

#include <vector>

namespace kl::test {

struct RawEntry {
    QString name;
    int type = AE_IFREG; // AE_IFREG, AE_IFDIR, AE_IFLNK
    QByteArray content;  // file bytes, or the link target
    bool hardlink = false;
};

// A ZIP written entry by entry, with names and kinds a careful zipper refuses.
void writeRaw(const QString& path, const std::vector<RawEntry>& entries);

// The shipped package's entries, less those named, plus the extra ones.
std::vector<RawEntry> shippedEntries(const QString& zip, const QStringList& leaveOut);

} // namespace kl::test
