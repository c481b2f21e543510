/* Kinloom person pages: tables without rows are left out. */
(function () {
  "use strict";
  Array.prototype.forEach.call(document.querySelectorAll("table.list"), function (t) {
    var rows = t.querySelectorAll("td");
    if (!rows.length) {
      var section = t.closest ? t.closest("section") : null;
      if (section) section.classList.add("hidden");
    }
  });
})();
