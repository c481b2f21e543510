#pragma once

#include <QString>

#include <vector>

namespace kl {

// One row of the export dialog's chosen persons (its dxPersonSelect).
struct ExportPerson {
    qint64 id = 0;
    QString sex;
    QString name;
    bool operator==(const ExportPerson&) const = default;
};
using ExportPersonList = std::vector<ExportPerson>;

} // namespace kl
