#pragma once

#include <QString>
#include <QStringList>

namespace kl::web {

// Makes ready what the browser engine reads when it starts; call before the
// application object exists. No page reaches the network save the hosts in
// `directHosts` (and their sub-domains): every other connection of the engine,
// WebRTC's included, goes to a proxy that takes none. Started by the
// superuser, the engine's sandbox
// refuses to run and ends the whole program, so there it starts without the
// sandbox (the switch the tests use); other users keep it.
void prepareEngineStart(const QStringList& directHosts = {});

// Why the browser engine cannot start on this machine (its helper program is
// missing, which would end the program at the first page), or empty when it can.
QString engineStartProblem();
// The helper program the engine cannot find, or empty when it can start.
QString missingEngineHelper();

} // namespace kl::web
