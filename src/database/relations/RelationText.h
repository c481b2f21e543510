#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace kl {
struct FamilyParams;
}

namespace kl::rel {

// A named UI string with its "%s" markers replaced in order.
QString formatS(const QString& format, const QStringList& args);

// Shared steps of the relationship and partner operations.
std::optional<FamilyParams> familyParamsStep(std::optional<int> man, std::optional<int> woman);
void completeFamily(int famId, bool setMan, int partner, const FamilyParams& params);
void writeCoupleEvents(std::optional<int> man, std::optional<int> woman, const FamilyParams& params);
void deleteFamilyOrRaise(int famId);

} // namespace kl::rel
