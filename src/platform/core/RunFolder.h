#pragma once

#include <QString>

#include <memory>

class QLockFile;

namespace kl {

// A scratch folder of one run of a long job ("<parent>/<prefix>XXXXXX"),
// held by a lock file inside it while the run lives. The run removes it when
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

private:
    QString path_;
    std::unique_ptr<QLockFile> lock_;
};

} // namespace kl
