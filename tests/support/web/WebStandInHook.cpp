// The hook the test main runs before the application object, for the test
// programs that show pages: the browser without its sandbox and GPU, and
// every page on the stand-in.
#include "platform/web/EngineStart.h"
#include "support/web/WebStandIn.h"

#include <QByteArray>
#include <QtGlobal>

extern "C" void klTestBeforeApplication()
{
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    // The switches the program starts its engine with.
    kl::web::prepareEngineStart();
    kl::test::WebStandIn::prepare();
}
