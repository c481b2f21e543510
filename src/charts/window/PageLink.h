#pragma once

#include <QUrl>

namespace kl::charts {

// What a navigation of the chart page means. The file name (after the last
// "/", "\" or ":") decides: no "_" is cancelled; "PERS_<id>" is a person
// link; "FAM_<id>" and "PERS_" without a number are cancelled and ignored;
// any other name ("output_1.html") is the page itself loading.
struct PageLink {
    enum Action { Cancel, Proceed, Person };
    Action action = Cancel;
    int persId = 0;
};
PageLink classifyPageLink(const QUrl& url);

} // namespace kl::charts
