#pragma once

#include <QString>

namespace kl {

namespace db {
class Connection;
}

// The two-letter code of an interface locale: 1031 "DE", 1033 "EN", 1034 "ES",
// 1036 "FR", 1040 "IT", 1049 "RU", 1058 "UA"; any other gives "EN".
QString GetLangCode(int localeId);
// The code of the localiser's active language ("EN" when none is active).
QString GetLangCode();

// LANG_CODE of the project's language in the master database, or "RU" when the
// project has no row. Database errors propagate.
QString GetProjectLangCode(db::Connection& master, int projectId);
// The same for the open project (mainState().fProjectID).
QString GetProjectLangCode(db::Connection& master);

} // namespace kl
