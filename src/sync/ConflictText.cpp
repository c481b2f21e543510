#include "sync/ConflictText.h"

#include "common/strings/FormatText.h"
#include "common/strings/UIStrings.h"
#include "platform/db/Connection.h"

#include <iterator>

namespace kl::sync {

namespace {

QString fieldName(HeldKind kind, int field)
{
    if (kind == HeldKind::Person) {
        static const LocRes names[] = {LocRes::sSyncFieldSurname, LocRes::sSyncFieldGiven,  LocRes::sSyncFieldMiddle,
                                       LocRes::sSyncFieldMarried, LocRes::sSyncFieldNotes,  LocRes::sSyncFieldBirth,
                                       LocRes::sSyncFieldDeath};
        return field >= 0 && field < int(std::size(names)) ? GetUIString(names[field]) : QString();
    }
    if (kind == HeldKind::Place) {
        static const LocRes names[] = {LocRes::sSyncFieldShortName, LocRes::sSyncFieldLongName, LocRes::sSyncFieldNotes};
        return field >= 0 && field < int(std::size(names)) ? GetUIString(names[field]) : QString();
    }
    return GetUIString(LocRes::sSyncFieldNotes);
}

QString recordName(db::Connection& project, HeldKind kind, int id)
{
    const QVariant v = QVariant::fromValue(id);
    switch (kind) {
    case HeldKind::Person:
        return formatText(GetUIString(LocRes::sSyncConflictPerson), {QString::number(id)}) + QLatin1Char(' ')
             + project.scalar(QStringLiteral("SELECT DISPLAY_NAME FROM PERS WHERE PERS_ID = ?"), {{{}, v}}).toString();
    case HeldKind::Family:
        return formatText(GetUIString(LocRes::sSyncConflictFamily), {QString::number(id)});
    case HeldKind::Place:
        return formatText(GetUIString(LocRes::sSyncConflictPlace), {QString::number(id)}) + QLatin1Char(' ')
             + project.scalar(QStringLiteral("SELECT SHORT_NAME FROM PLACE WHERE PLACE_ID = ?"), {{{}, v}}).toString();
    case HeldKind::PhonePerson:
    case HeldKind::PhoneFamily:
    case HeldKind::PhoneChild:
        // Keys of records a phone made hold no texts, so they are never in conflict.
        break;
    }
    return QString();
}

} // namespace

QString conflictText(db::Connection& project, const std::vector<MobileConflict>& conflicts)
{
    if (conflicts.empty())
        return QString();
    QString out = GetUIString(LocRes::sSyncConflicts);
    for (const MobileConflict& c : conflicts)
        out += QStringLiteral("\r\n") + recordName(project, c.kind, c.id).trimmed() + QStringLiteral(": ")
             + fieldName(c.kind, c.field);
    return out;
}

} // namespace kl::sync
