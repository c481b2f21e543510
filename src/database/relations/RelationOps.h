#pragma once

namespace kl {

// Linking two existing persons as parent and child or as partners. Each runs
// inside the caller's transaction and returns false only when the user
// cancelled the family parameters dialog, or when the link was refused (a
// person as their own parent, child or partner, or a key that names no
// person: the user is told and nothing is written): the caller then rolls
// back, otherwise it commits. A database error, or a family or event delete that
// failed, raises kl::Error (kl::ReportedError when the user has seen it).

bool AddFather(int child, int father);
bool AddMother(int child, int mother);
bool AddAdopFather(int child, int father);
bool AddAdopMother(int child, int mother);
// Parents of 0 or less mean none. True unless refused.
bool AddChild(int child, int father, int mother);
bool AddAdopChild(int child, int father, int mother);

bool AddHusband(int husband, int wife);
bool AddWife(int husband, int wife);
bool LinkPartners(int husband, int wife);

} // namespace kl
