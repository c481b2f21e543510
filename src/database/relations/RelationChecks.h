#pragma once

#include <initializer_list>

namespace kl::rel {

// One person a relationship operation is asked to link: its key, and whether
// the operation needs one (optional parents take 0 or less for "none").
struct LinkedPerson {
    int id;
    bool required = true;
};

// Whether the persons may be linked: every given key names a person of the
// project and no person appears twice (nobody is their own parent, child or
// partner). When not, the user is told through a message box and the
// operation must write nothing.
bool linkAllowed(std::initializer_list<LinkedPerson> persons);

} // namespace kl::rel
