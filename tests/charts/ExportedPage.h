#pragma once

#include "platform/web/BrowserView.h"
#include "support/web/WebStandIn.h"

#include <QString>

namespace kl::test {

// The person page shown in the pop-up of an exported chart page: the frame's
// address, "|" and the page's text; empty until the frame has loaded.
inline QString shownPersonPage(web::BrowserView* view)
{
    return evalScript(view, QStringLiteral("(function(){ var f = document.getElementById('idetail'); if (!f || "
                                           "!f.contentDocument || f.contentDocument.readyState !== 'complete') "
                                           "return ''; return f.getAttribute('src') + '|' + "
                                           "f.contentDocument.body.innerText; })()"))
        .toString();
}

} // namespace kl::test
