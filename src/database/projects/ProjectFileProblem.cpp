#include "database/projects/ProjectFileProblem.h"

#include "common/strings/UIStrings.h"
#include "platform/text/Format.h"

#include <QDir>

namespace kl {

QString projectFileProblemText(const QString& file, const db::FileCheck& check)
{
    const QString shown = QDir::toNativeSeparators(file);
    switch (check.problem) {
    case db::FileProblem::Unreadable: return text::Format(GetUIString(sProjectUnreadable), {shown});
    case db::FileProblem::ReadOnly: return text::Format(GetUIString(sProjectReadOnly), {shown});
    case db::FileProblem::Missing: return text::Format(GetUIString(sWarnOpenProject), {shown});
    case db::FileProblem::SideFiles:
        return text::Format(GetUIString(sProjectSideFiles), {shown, QDir::toNativeSeparators(check.detail)});
    case db::FileProblem::None:
    case db::FileProblem::NotDatabase: break;
    }
    return text::Format(GetUIString(sProjectDamaged), {shown});
}

} // namespace kl
