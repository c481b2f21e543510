#pragma once

#include <QSet>

namespace kl::db {
class Connection;
}

namespace kl {

// The records that anything published from a project leaves out: confidential
// persons (and, when asked, the living), families that are confidential or
// have no partner left, events that are confidential or belong to a person
// left out, and the documents of every record left out.
struct PrivacySets {
    QSet<int> persons, families, events, docs;
};

PrivacySets loadPrivacySets(db::Connection& project, bool hideLiving);

} // namespace kl
