#pragma once

#include <QString>

#include <memory>

class QLockFile;

namespace kl {

// A scratch folder of one run of a long job ("<parent>/<prefix>XXXXXX"),
// held by a lock file inside it while the run lives. The folder is the
// user's alone (0700), whatever the process's file mask. The run removes it when
// it ends; a folder whose run died (killed, crashed) is found by its lock,
// which no living process holds any more, and removed by removeDead.
class RunFolder {
public:
    // Makes the folder (and `parent` when missing); path() is empty when it
    // cannot be made.
    RunFolder(const QString& parent, const QString& prefix);
    ~RunFolder(); // removes the folder and what is left in it
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    const QString& path() const { return path_; }

    // Removes the folders "<parent>/<prefix>*" of runs that are no longer
    // alive; links are removed, never followed. Returns how many went.
    static int removeDead(const QString& parent, const QString& prefix);

    // Makes the folder `path` (and any missing folder above it) the user's
    // alone, also when it was there already; false when it cannot be made or
    // is a link.
    static bool makePrivateFolder(const QString& path);
    // Writes `bytes` to `path` as a file only the user may read (0600); an
    // earlier file or link at `path` is replaced, never written through.
    static bool writePrivateFile(const QString& path, const QByteArray& bytes);
    // Every folder (0700) and file (0600) in `folder`, the folder included,
    // made the user's alone; links are left as they are, never followed.
    static void makePrivate(const QString& folder);

private:
    QString path_;
    std::unique_ptr<QLockFile> lock_;
};

} // namespace kl
