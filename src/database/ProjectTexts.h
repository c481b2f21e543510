#pragma once

#include "common/strings/LocRes.h"

#include <QString>

namespace kl {

// The two-letter code of the open project's language ("RU", "EN"); the
// interface's when no project is open.
QString projectLangCode();

// A named UI string in the open project's language: texts shown beside the
// project's own words (event type names), which the project's template wrote
// in its language.
QString projectUIString(LocRes key);

// The name of a child's birth in a parent's events: "Birth of a son", "of a
// daughter", "of a child" for any other sex, in the project's language.
QString childBirthName(const QString& childSex);

} // namespace kl
