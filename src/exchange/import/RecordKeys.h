#pragma once

#include "exchange/import/GedcomModel.h"

#include <QString>
#include <QVariant>

#include <vector>

namespace kl::gedcom {

// The keys the model's records were written under, and the texts of their notes.
class RecordKeys {
public:
    explicit RecordKeys(const GedcomModel& model) : m_(model) {}

    QString joinedNotes(const std::vector<TNoteStr>& notes) const;
    QString resolveNote(const QString& text, int noteIndex) const;
    QVariant sourId(int index) const;
    qint64 objeDocId(int index) const;
    qint64 indiPersId(int index) const;
    // With persons written while the file is parsed, sources are defined
    // later than the persons citing them: their keys follow the order they
    // were first named in (which is the order they are written in), from
    // `base` on; 0 once they are written.
    void setSourKeyBase(qint64 base) { sourKeyBase_ = base; }
    qint64 sourKeyBase() const { return sourKeyBase_; }

private:
    const GedcomModel& m_;
    qint64 sourKeyBase_ = 0;
};

} // namespace kl::gedcom
