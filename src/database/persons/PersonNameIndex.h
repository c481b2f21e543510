#pragma once

#include <QHash>
#include <QString>

#include <vector>

namespace kl {

namespace db {
class Connection;
}

// A person found by name: the key and the display name as stored.
struct PersonNameEntry {
    int persId = 0;
    QString displayName;
};

// The open project's persons by upper-cased display name, for choosing a
// person by typing: built by one query on first use, sorted, answering a
// prefix with at most a few dozen persons, so that no window loads every
// person. It belongs to its connection and is rebuilt after the connection
// opened another file (a project open drops it).
//
// The editors keep it in step with their saves and deletes: addPerson,
// updatePerson and removePerson take effect after the outermost commit of the
// connection's transaction (at once outside one) and are dropped with a
// rollback.
class PersonNameIndex {
public:
    static constexpr int kMaxMatches = 50;

    // The index of a project connection (of the data module's project when none is given).
    static PersonNameIndex& of(db::Connection& project);
    static PersonNameIndex& ofProject();

    // Persons whose upper-cased display name starts with the upper-cased
    // prefix (blanks at its start ignored), in name order, at most `limit`.
    std::vector<PersonNameEntry> find(const QString& prefix, int limit = kMaxMatches);

    void addPerson(int persId, const QString& displayName);
    void updatePerson(int persId, const QString& displayName);
    void removePerson(int persId);

    // Forgets the rows; the next use reads them again.
    void drop();
    bool built() const { return built_; }
    int size() const { return static_cast<int>(rows_.size()); }

    explicit PersonNameIndex(db::Connection& project);
    ~PersonNameIndex();
    PersonNameIndex(const PersonNameIndex&) = delete;
    PersonNameIndex& operator=(const PersonNameIndex&) = delete;

private:
    struct Row {
        QString key; // upper-cased display name
        int persId;
        QString displayName;
    };
    void ensureBuilt();
    void applyPut(int persId, const QString& displayName);
    void applyRemove(int persId);
    void eraseRow(int persId);

    db::Connection& project_;
    quint64 generation_ = 0;
    bool built_ = false;
    // Built while a transaction was open: it may hold rows that roll back.
    bool provisional_ = false;
    int rollbackListener_ = 0;
    std::vector<Row> rows_;
    QHash<int, QString> keys_;
};

} // namespace kl
