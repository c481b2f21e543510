#pragma once

#include <QString>

class QWebEngineProfile;

namespace kl::web {

// Takes WebRTC out of every page and frame the profile shows, before any of
// the page's own scripts runs: no page of the program talks to peers, and
// WebRTC's connections (to STUN and TURN servers over UDP, TCP or TLS, and to
// peers) go around the request check that holds every other request.
void addNoWebRtcScript(QWebEngineProfile* profile);

// The script, in the page's own world, that removes WebRTC from the window
// it runs in and from every window that window reaches before the window's
// own copy of the script ran (a new frame, a window it opens).
QString noWebRtcScript();

// The script, in a world of its own that no page script reaches, that tells
// the program of a click of the user on a link: a console message of
// `token` followed by the link's own address. Only the user's input makes
// such a click (a script's click is no trusted event).
QString linkClickScript(const QString& token);

} // namespace kl::web
