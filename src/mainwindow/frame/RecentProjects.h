#pragma once

#include <QString>

class QListWidget;

namespace kl {

// The backstage's list of recently opened projects and its stored copy in
// the settings: at most ten entries, newest first, each project once.
class RecentProjects {
public:
    explicit RecentProjects(QListWidget& list);

    // Fills the list from the settings, in the order it was written.
    void restore();
    // Writes the list to the settings; raises when the file cannot be written.
    void save() const;
    // Puts the project at the head of the list, dropping its older entry.
    void add(int projectId, const QString& caption, const QString& description);
    bool contains(int projectId) const;

private:
    QListWidget& list_;
};

} // namespace kl
