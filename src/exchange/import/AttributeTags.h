#pragma once

#include <QString>

namespace kl::gedcom {

// The attributes of a person that other programs write under tags of their
// own, and the standard ones a project may have no fact type for: which fact
// code keeps each, and the name a fact type made for it gets.

// The fact code that keeps a person's attribute written under `tag` (upper
// case): "HEIGHT" for "_HEIG", "_MDCL" for "_MDCL"; empty for any tag that is
// no such attribute.
QString attributeFactCode(const QString& tag);

// The name of a fact type made for `code` in a project of language `langCode`
// ("RU", "EN"...): the attribute's name in words where the code is one of the
// table, else the code itself.
QString attributeFactName(const QString& code, const QString& langCode);

// A level-1 tag of a program's own that the standard has no meaning for: it
// begins with an underscore.
bool isCustomTag(QStringView tag);

} // namespace kl::gedcom
