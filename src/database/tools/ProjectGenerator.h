#pragma once

#include "common/dates/DateWords.h"

#include <QString>

namespace kl::gen {

struct ProjectGenOptions {
    int persons = 100000;
    QString lang = QStringLiteral("ru"); // "ru" or "en": the template, the names and the date words
    quint32 seed = 1;
    // The words of the date texts: English for "en"; for "ru" the Russian ones
    // of the translation file "KLLang.ini" beside the template, unless given.
    DateWords words;
    bool wordsGiven = false;
};

struct ProjectGenStats {
    qint64 persons = 0;
    qint64 families = 0;
    qint64 children = 0;
    qint64 events = 0;
    qint64 participants = 0;
    qint64 dates = 0;
    qint64 places = 0;
    qint64 sources = 0;
    qint64 citations = 0;
    qint64 history = 0;
    qint64 photos = 0;
    double seconds = 0;
};

// Writes a realistic project of about `persons` persons into `outPath` (which
// must not exist): a copy of the language template, then, in one transaction,
// families over about ten generations (marriages, civil marriages, divorces,
// remarriages, single parents, adoptions, twins), dates of every kind, a place
// tree under place 1, events with participants and witnesses, sources,
// citations and history rows. The person and family date and place columns
// and LIFE_TIME agree with the events; every tenth person has a photo. The
// same seed gives the same project.
ProjectGenStats generateProject(const QString& templatePath, const QString& outPath, const ProjectGenOptions& options);

// Appends to an existing project one connected family group of about
// `options.persons` persons by the same rules: a founder couple of the early
// eighteenth century, their descendants and the descendants' partners (every
// tenth person with a photo). Returns the founder's PERS_ID.
qint64 appendFamilyGroup(const QString& projectPath, const ProjectGenOptions& options, ProjectGenStats* stats = nullptr);

} // namespace kl::gen
