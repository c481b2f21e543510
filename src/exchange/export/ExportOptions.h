#pragma once

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace kl::exchange {

// Done and total steps of a long export; called from the writer's thread, a
// few hundred times per run at most.
using ExportProgress = std::function<void(qint64 done, qint64 total)>;

// What the export dialog collects for the GEDCOM and XML writers.
struct ExportOptions {
    QString target;                    // the file to write
    QString description;               // the dialog's description (multi-line)
    std::optional<QSet<qint64>> persons;  // the chosen persons; none: every person
    bool hideLiving = false;           // GEDCOM: living persons keep only their links
    bool includePrivate = true;        // false: rows whose RESN is 1 are left out
    bool includeMedia = true;          // GEDCOM: portraits and documents into "<target>_files"
    // GEDCOM: an existing "<target>_files" may be emptied (the user said Yes);
    // when false and the folder exists, the writer writes nothing and returns false.
    bool clearMediaFolder = false;
    // GEDCOM: written as GEDCOM 7.0 rather than 5.5.1.
    bool gedcom7 = false;
    // GEDCOM: the project's documents folder; document files are copied only
    // from inside it and never through a link ("" checks links only).
    QString docFolder;
    // GEDCOM: the documents whose files cannot be copied (gone, a link,
    // outside the documents folder) are left out with every link to them;
    // their names are added here.
    QStringList* leftOut = nullptr;
    QString version;                   // the program's version, "1.16.0.0"
    QString languageName;              // the project's language name, "Русский"
    QDateTime now;                     // the clock of the run
    // XML: the texts of the coded values (RESN, family TYPE_ID, source MEDIA_TYPE).
    QHash<int, QString> resnTexts;
    QHash<int, QString> famTypeTexts;
    QHash<QString, QString> sourTypeTexts;
    ExportProgress progress;
    // GEDCOM: the threads that write the person and family records (0 one per
    // processor, at most 8; 1 the calling thread alone). The file is the same
    // whatever the number; an export with media is written on one thread.
    int threads = 0;
};

} // namespace kl::exchange
