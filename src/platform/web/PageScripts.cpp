/*
 * Supplies the JavaScript that goes into pages: one script takes WebRTC out of a window, the other
 * reports the user's link clicks on the console. addNoWebRtcScript installs the first in a
 * profile, while linkClickScript only returns its text for the caller to install.
 */
#include "platform/web/PageScripts.h"

#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace kl::web {

// secure() replaces each name with a locked undefined, so page scripts cannot define it again. It
// then wraps the getters and window.open through which other windows are reached: when a page
// reads a new frame's contentWindow, the wrapper secures that window before handing it over. The
// set of windows already done stops repeated work and endless loops between windows that refer to
// each other. Each step has its own try, because a window of another origin throws on access and
// one failure must not stop the rest.
QString noWebRtcScript()
{
    // Runs before the page's scripts, which may then change any built-in:
    // what it uses later (a window's getters, window.open) it took first and
    // calls through Reflect.apply, and what it remembers it keeps in its own
    // closure.
    return QStringLiteral(R"JS((function () {
'use strict';
var apply = Reflect.apply, getOwn = Object.getOwnPropertyDescriptor, define = Object.defineProperty;
var WeakSetOf = WeakSet, has = WeakSet.prototype.has, add = WeakSet.prototype.add;
var names = ['RTCPeerConnection', 'webkitRTCPeerConnection', 'mozRTCPeerConnection', 'RTCDataChannel',
  'RTCSessionDescription', 'webkitRTCSessionDescription', 'RTCIceCandidate', 'webkitRTCIceCandidate',
  'RTCRtpSender', 'RTCRtpReceiver', 'RTCRtpTransceiver', 'RTCCertificate', 'RTCDtlsTransport', 'RTCIceTransport',
  'RTCSctpTransport', 'RTCDTMFSender', 'RTCDTMFToneChangeEvent', 'RTCStatsReport', 'RTCPeerConnectionIceEvent',
  'RTCPeerConnectionIceErrorEvent', 'RTCDataChannelEvent', 'RTCTrackEvent', 'RTCError', 'RTCErrorEvent',
  'RTCEncodedAudioFrame', 'RTCEncodedVideoFrame'];
var done = new WeakSetOf();
function secure(w) {
  try {
    if (!w || apply(has, done, [w])) return;
    apply(add, done, [w]);
  } catch (e) { return; }
  for (var i = 0; i < names.length; i++) {
    try { delete w[names[i]]; } catch (e) {}
    try { define(w, names[i], {value: undefined, writable: false, enumerable: false, configurable: false}); } catch (e) {}
  }
  try {
    var nav = w.Navigator && w.Navigator.prototype;
    var media = w.MediaDevices && w.MediaDevices.prototype;
    var off = ['getUserMedia', 'webkitGetUserMedia', 'getDisplayMedia'];
    for (var j = 0; j < off.length; j++) {
      if (nav) try { delete nav[off[j]]; } catch (e) {}
      if (media) try { delete media[off[j]]; } catch (e) {}
    }
  } catch (e) {}
  // A window reached from here before its own document ran this script:
  // a frame's window, a document's window, an opened window.
  function guard(proto, prop, toWindow) {
    try {
      var d = proto && getOwn(proto, prop);
      if (!d || !d.get) return;
      var get = d.get;
      define(proto, prop, {enumerable: d.enumerable, configurable: false, get: function () {
        var v = apply(get, this, []);
        try { secure(toWindow ? toWindow(v) : v); } catch (e) {}
        return v;
      }});
    } catch (e) {}
  }
  var docWindow = function (doc) { return doc ? doc.defaultView : null; };
  var kinds = ['HTMLIFrameElement', 'HTMLFrameElement', 'HTMLObjectElement', 'HTMLEmbedElement'];
  for (var k = 0; k < kinds.length; k++) {
    try {
      var proto = w[kinds[k]] && w[kinds[k]].prototype;
      guard(proto, 'contentWindow');
      guard(proto, 'contentDocument', docWindow);
    } catch (e) {}
  }
  try {
    var open = w.open;
    if (typeof open === 'function')
      define(w, 'open', {writable: false, configurable: false, enumerable: true, value: function () {
        var v = apply(open, this, arguments);
        secure(v);
        return v;
      }});
  } catch (e) {}
  try { guard(w.MessageEvent && w.MessageEvent.prototype, 'source'); } catch (e) {}
}
secure(window);
})();)JS");
}

QString linkClickScript(const QString& token)
{
    QString script = QStringLiteral(R"JS((function () {
'use strict';
var XLINK = 'http://www.w3.org/1999/xlink';
function link(e) {
  var path = e.composedPath();
  for (var i = 0; i < path.length; i++) {
    var n = path[i];
    if (n && n.nodeType === 1 && (n.localName === 'a' || n.localName === 'area')
        && (n.hasAttribute('href') || n.hasAttributeNS(XLINK, 'href')))
      return n;
  }
  return null;
}
function report(e) {
  if (!e.isTrusted || (e.type === 'click' && e.button !== 0) || (e.type === 'auxclick' && e.button !== 1))
    return;
  var n = link(e);
  if (!n)
    return;
  var raw = n.hasAttribute('href') ? n.getAttribute('href') : n.getAttributeNS(XLINK, 'href');
  try { console.info('@TOKEN@' + new URL(raw, n.baseURI).href); } catch (x) {}
}
window.addEventListener('click', report, true);
window.addEventListener('auxclick', report, true);
})();)JS");
    // The token lands inside a single-quoted JavaScript string without escaping, so it must hold
    // no quote, backslash or line break.
    return script.replace(QStringLiteral("@TOKEN@"), token);
}

void addNoWebRtcScript(QWebEngineProfile* profile)
{
    QWebEngineScript s;
    s.setName(QStringLiteral("kl-no-webrtc"));
    s.setInjectionPoint(QWebEngineScript::DocumentCreation);
    // The script must share the page's globals: in another world it would delete only that world's
    // view of them and leave the page's own in place.
    s.setWorldId(QWebEngineScript::MainWorld);
    // Needed because a script otherwise runs in the main frame only.
    s.setRunsOnSubFrames(true);
    s.setSourceCode(noWebRtcScript());
    profile->scripts()->insert(s);
}

} // namespace kl::web
