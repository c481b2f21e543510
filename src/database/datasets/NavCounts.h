#pragma once

#include "database/DmDatasets.h"

namespace kl::datasets {

// Reopens a page dataset of `d` on the same row and renews its navigation
// caption; a closed counted dataset only has its table counted, through `counter`.
void updateNavCounts(DmDatasets& d, db::Query& counter, db::Query* dataset, const QString& keyField);

} // namespace kl::datasets
