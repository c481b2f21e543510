#pragma once

// The rows the GEDCOM export reads from a project, and the containers that
// keep them by record id.

#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>

#include <utility>
#include <vector>

namespace kl::exchange::gedcomout {

using db::Statement;

// A text column: null and empty alike.
inline QString str(const Statement& s, int i)
{
    return s.isNull(i) ? QString() : s.text(i);
}

inline int intOr(const Statement& s, int i, int fallback = 0)
{
    return s.isNull(i) ? fallback : static_cast<int>(s.int64(i));
}

// A key column: keys are 64-bit, 0 for none.
inline qint64 idOr(const Statement& s, int i)
{
    return s.isNull(i) ? 0 : s.int64(i);
}

// Walks a query ordered by owner id (column 0) in step with an owner loop
// that visits owners in ascending order.
class Stepper {
public:
    Stepper(db::Connection& c, const QString& sql) : st_(c, sql) { more_ = st_.step(); }
    template <class F>
    void each(qint64 owner, F&& f)
    {
        while (more_ && (st_.isNull(0) || st_.int64(0) < owner))
            more_ = st_.step();
        while (more_ && !st_.isNull(0) && st_.int64(0) == owner) {
            f(st_);
            more_ = st_.step();
        }
    }

private:
    Statement st_;
    bool more_ = false;
};

// Values by record id: a vector indexed by id while the ids are dense (keys
// count up from 1), a hash for ids far beyond the number of entries (a damaged
// or hand-made project), so memory stays bounded by the entries.
template <class T>
class ById {
public:
    T& operator[](qint64 id)
    {
        if (id >= 0 && (id < static_cast<qint64>(dense_.size()) || id <= 4 * count_ + 65536)) {
            if (id >= static_cast<qint64>(dense_.size())) {
                dense_.resize(static_cast<size_t>(id) + 1);
                has_.resize(static_cast<size_t>(id) + 1, false);
            }
            if (!has_[static_cast<size_t>(id)]) {
                has_[static_cast<size_t>(id)] = true;
                ++count_;
            }
            return dense_[static_cast<size_t>(id)];
        }
        if (!sparse_.contains(id))
            ++count_;
        return sparse_[id];
    }
    const T* find(qint64 id) const
    {
        if (id >= 0 && id < static_cast<qint64>(dense_.size()))
            return has_[static_cast<size_t>(id)] ? &dense_[static_cast<size_t>(id)] : nullptr;
        auto it = sparse_.constFind(id);
        return it == sparse_.constEnd() ? nullptr : &*it;
    }

private:
    std::vector<T> dense_;
    std::vector<bool> has_;
    QHash<qint64, T> sparse_;
    qint64 count_ = 0;
};

struct Citation {
    qint64 source = 0;
    QString page, date, text, notes, event, role;
    int quay = -1;
};

// The root of the place tree every project has.
constexpr qint64 kRootPlace = 1;

struct Place {
    QString name, notes;
    QByteArray lat, lon; // with their hemisphere letters; empty when not set
    QString shortName, longName, type;
    qint64 parent = -1;
};

struct EventType {
    QString code, name;
    QString typeWords;     // the TYPE of an EVEN line: the file's words a type was made for, else its name
    QByteArray tag;        // the tag of an individual event, or "EVEN"
    bool asTag = false;    // written under its own tag (no TYPE line)
    bool family = false;   // a family event code
};

struct FactType {
    QString code, name, columnType;
};

struct Doc {
    QString name, fileName, filePath, ext, notes, created, modified;
};

struct Fact;

struct Event {
    qint64 id = 0, type = 0, dateId = 0, placeId = 0;
    int resn = 0;
    QString notes;
    // A fact that says the same as the event (another program's occupation
    // is kept as both): its value goes on the event's line, its notes in
    // place of the event's, and the fact is not written apart.
    const Fact* twin = nullptr;
};

// An event from `at` on of a row: PERS_EVEN_ID, EVEN_TYPE_ID, DATE_ID,
// PLACE_ID, RESN, NOTES.
inline Event eventRow(const Statement& s, int at)
{
    Event e;
    e.id = s.int64(at);
    e.type = idOr(s, at + 1);
    e.dateId = idOr(s, at + 2);
    e.placeId = idOr(s, at + 3);
    e.resn = intOr(s, at + 4);
    e.notes = str(s, at + 5);
    return e;
}

struct Fact {
    qint64 id = 0, type = 0, dateId = 0, placeId = 0;
    int resn = 0;
    QString valueText, memo, notes;
    QVariant number;
};

// An insertion-ordered map from a record id to its cross-reference.
class XrefMap {
public:
    explicit XrefMap(QChar letter) : letter_(letter) {}
    QString add(qint64 id)
    {
        if (const int* at = index_.find(id))
            return order_[*at].second;
        const QString xref = QLatin1Char('@') + letter_ + QString::number(order_.size() + 1) + QLatin1Char('@');
        index_[id] = static_cast<int>(order_.size());
        order_.emplace_back(id, xref);
        return xref;
    }
    QString find(qint64 id) const
    {
        const int* at = index_.find(id);
        return at ? order_[*at].second : QString();
    }
    const std::vector<std::pair<qint64, QString>>& order() const { return order_; }

private:
    QChar letter_;
    ById<int> index_;
    std::vector<std::pair<qint64, QString>> order_;
};

} // namespace kl::exchange::gedcomout
