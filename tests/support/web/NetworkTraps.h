#pragma once

#include <QHostAddress>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

class QTcpServer;
class QUdpSocket;

namespace kl::web {
class BrowserView;
}

namespace kl::test {

// Servers on loopback addresses that stand for a stranger's: TCP on
// 127.0.0.1, 127.0.0.2 and ::1, UDP on 127.0.0.1. They note every
// connection and datagram that reaches them.
class NetworkTraps {
public:
    NetworkTraps();
    ~NetworkTraps();

    // A page whose script tries every way it has to reach the servers above
    // (WebRTC to STUN and TURN servers over UDP, TCP and TLS, from every
    // window and frame it can get, connections made ahead of time,
    // WebTransport), with the secret of the page in what it sends. Its title
    // turns to "done:<attempts>" once every attempt has ended.
    QString page() const;
    // What reached the servers so far, one line each.
    QStringList arrivals() const;

private:
    struct Tcp;
    std::vector<std::unique_ptr<Tcp>> tcp_;
    std::unique_ptr<QUdpSocket> udp_;
    QStringList arrivals_;
};

// A page script's function `attempt(win, server)`: a promise of how a WebRTC
// connection from the window `win` to the one ICE `server` ended: "none" (the
// window has no WebRTC), "gathered", "refused" or "error".
QString webRtcAttemptScript();

// Loads NetworkTraps' page into `view` (the view of a window of the program,
// with its own page and rules), as the file `fileName` in `folder` (the folder
// whose files the window shows; a window that goes only to pages named as its
// own needs such a name) or, with no folder, as text; waits until the page
// says every attempt ended, and fails when anything reached the servers.
::testing::AssertionResult nothingReachesTheNetwork(web::BrowserView* view, const QString& folder = {},
                                                    const QString& fileName = QStringLiteral("network-traps.html"));

} // namespace kl::test
