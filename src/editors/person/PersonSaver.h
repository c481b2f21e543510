#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace kl {

class TfmPers;
struct EventFieldRow;
struct FactRow;

// Stores what a person editor holds: the checks, then the person, its
// portraits, history, facts, names, documents, citations and fixed events in
// one transaction, and the link to the relative a new person was made for.
class PersonSaver {
public:
    explicit PersonSaver(TfmPers& editor) : fm(editor) {}

    bool SavePerson();

private:
    bool checkBeforeSave();
    bool checkDuplicates();
    bool checkRelative();
    void storePerson();
    void saveFacts(bool isNew);
    void saveNames();
    void savePortraits(bool isNew);
    void SaveFixedEvent(int evenTypeId, int persId, const QVariant& dateId, const QVariant& placeId);
    void SaveOrDeleteFixedEvent(bool del, int evenTypeId, const QVariant& dateId, const QVariant& placeId, int persId);
    QVariant fieldValue(const EventFieldRow& row, QString& column) const;
    QString factValueText(const FactRow& row, std::optional<int>& placeOrDate);
    // Whether a fixed event not yet stored would hold nothing: no date, place,
    // note, restriction, added participant or field value.
    bool fixedEventEmpty(int evenTypeId, const QVariant& dateId, const QVariant& placeId);
    bool linkRelative(int newId);

    TfmPers& fm;
};

} // namespace kl
