// The album tree of the photo album page and the documents of each album.
var klAlbumTree = [ @ALBUM_TREE@ ];
function klAlbumDocs(node) {
  var myarr = [];
  switch (node) {
@CLICK_DATA@
  }
  return myarr;
}
(function () {
  "use strict";
  var host = document.getElementById("album-tree");
  if (!host) return;
  var links = [];
  function select(a, href) {
    links.forEach(function (l) { l.classList.remove("selected"); });
    a.classList.add("selected");
    var ids = klAlbumDocs(href);
    Array.prototype.forEach.call(document.querySelectorAll("ul.portfolio > li"), function (li) {
      li.style.display = ids.indexOf(li.id) >= 0 ? "" : "none";
    });
  }
  function build(nodes, parent) {
    var ul = document.createElement("ul");
    nodes.forEach(function (n) {
      var li = document.createElement("li"), a = document.createElement("a");
      a.href = n.href;
      a.textContent = n.text;
      a.addEventListener("click", function (ev) { ev.preventDefault(); select(a, n.href); });
      links.push(a);
      li.appendChild(a);
      if (n.tags) {
        var t = document.createElement("span");
        t.className = "tag";
        t.textContent = n.tags[0];
        li.appendChild(t);
      }
      if (n.nodes) build(n.nodes, li);
      ul.appendChild(li);
      if (n.state && n.state.selected) window.setTimeout(function () { select(a, n.href); }, 0);
    });
    parent.appendChild(ul);
  }
  build(klAlbumTree, host);
})();
