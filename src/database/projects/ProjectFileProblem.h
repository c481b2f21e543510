#pragma once

#include "platform/db/FileCheck.h"

#include <QString>

namespace kl {

// The message that tells why the project file `file` cannot be used, after a
// check found `problem` (the open command's messages, naming the file; a
// foreign side file is named as well).
QString projectFileProblemText(const QString& file, const db::FileCheck& check);

} // namespace kl
