/*
 * Writes test archives straight through libarchive and turns an existing package into the same
 * list of RawEntry values. A test can take shippedEntries, change the list and hand it to
 * writeRaw, which writes the entries in the order given and does no checking of their names.
 */
#include "support/RawZip.h"

#include "platform/zip/ZipArchive.h"

#include <archive.h>
#include <gtest/gtest.h>

namespace kl::test {

// A ZIP written entry by entry, with names and kinds a careful zipper refuses.
void writeRaw(const QString& path, const std::vector<RawEntry>& entries)
{
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    const QByteArray native = path.toLocal8Bit();
    // A failed ASSERT_EQ returns from this function only; the calling test runs on unless it
    // checks for the failure.
    ASSERT_EQ(archive_write_open_filename(a, native.constData()), ARCHIVE_OK);
    for (const RawEntry& r : entries) {
        archive_entry* e = archive_entry_new();
        const QByteArray name = r.name.toUtf8();
        archive_entry_set_pathname(e, name.constData());
        archive_entry_set_perm(e, 0644);
        // Tested before the type, because a hard link keeps the default AE_IFREG. Its content is
        // the target's name, so the size is 0 and no data follows.
        if (r.hardlink) {
            archive_entry_set_filetype(e, AE_IFREG);
            archive_entry_set_hardlink(e, r.content.constData());
            archive_entry_set_size(e, 0);
        } else if (r.type == AE_IFLNK) {
            archive_entry_set_filetype(e, AE_IFLNK);
            archive_entry_set_symlink(e, r.content.constData());
            archive_entry_set_size(e, 0);
        } else {
            archive_entry_set_filetype(e, static_cast<unsigned>(r.type));
            // The header is written before the data, so the size must be known here.
            archive_entry_set_size(e, r.type == AE_IFREG ? r.content.size() : 0);
        }
        archive_write_header(a, e);
        if (r.type == AE_IFREG && !r.hardlink)
            archive_write_data(a, r.content.constData(), static_cast<size_t>(r.content.size()));
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
}

// The shipped package's entries, less those named, plus the extra ones.
std::vector<RawEntry> shippedEntries(const QString& zip, const QStringList& leaveOut)
{
    std::vector<RawEntry> out;
    for (const zip::EntryInfo& e : zip::listEntries(zip)) {
        // Matches the whole entry name, and case counts.
        if (leaveOut.contains(e.name))
            continue;
        if (e.isDir)
            out.push_back({e.name, AE_IFDIR, {}});
        else
            out.push_back({e.name, AE_IFREG, zip::readEntry(zip, e.name)});
    }
    return out;
}


} // namespace kl::test
