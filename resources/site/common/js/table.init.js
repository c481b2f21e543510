// The chart buttons of a person page: one per chart kind the site was built with.
var klTreeButtons = [
  "<a @SHOW_TREE_1@ href=\"../tree/tree_t1_{id}.html\">{{UpTree}}</a>",
  "<a @SHOW_TREE_2@ href=\"../tree/tree_t2_{id}.html\">{{DownTree}}</a>",
  "<a @SHOW_TREE_3@ href=\"../tree/tree_t3_{id}.html\">{{Butterfly}}</a>",
  "<a @SHOW_TREE_4@ href=\"../tree/tree_t4_{id}.html\">{{Fan}}</a>"
];
(function () {
  "use strict";
  var box = document.querySelector(".chart-buttons");
  if (!box) return;
  var id = String(parseInt(box.getAttribute("data-person"), 10));
  box.innerHTML = klTreeButtons.map(function (b) { return b.replace("{id}", id); }).join("");
})();
