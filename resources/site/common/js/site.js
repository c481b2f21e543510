// Family site: slider and photo carousels, lightbox, list tables, colours.
(function () {
  "use strict";
  function all(sel, root) { return Array.prototype.slice.call((root || document).querySelectorAll(sel)); }

  // Colours chosen in the settings panel, kept for the next page.
  var theme = "";
  try { theme = window.localStorage.getItem("kl-theme") || ""; } catch (e) { theme = ""; }
  function applyTheme(t) {
    document.body.classList.remove("theme-dark", "theme-sepia");
    if (t === "dark" || t === "sepia") document.body.classList.add("theme-" + t);
  }
  applyTheme(theme);
  all(".setup-button").forEach(function (b) {
    b.addEventListener("click", function () { all(".setup-panel").forEach(function (p) { p.classList.toggle("hidden"); }); });
  });
  all(".setup-panel button").forEach(function (b) {
    b.addEventListener("click", function () {
      var t = b.getAttribute("data-theme") || "";
      applyTheme(t);
      try { window.localStorage.setItem("kl-theme", t); } catch (e) { /* no storage: this page only */ }
    });
  });

  // Carousels: the main slider and the photo lists of person and family pages.
  all(".carousel").forEach(function (c) {
    var items = all(".item", c);
    if (!items.length) return;
    if (!items.some(function (i) { return i.classList.contains("active"); })) items[0].classList.add("active");
    var dots = all(".carousel-indicators li", c);
    function show(n) {
      var cur = items.findIndex(function (i) { return i.classList.contains("active"); });
      var next = (n + items.length) % items.length;
      if (cur >= 0) { items[cur].classList.remove("active"); if (dots[cur]) dots[cur].classList.remove("active"); }
      items[next].classList.add("active");
      if (dots[next]) dots[next].classList.add("active");
    }
    dots.forEach(function (d, i) { d.addEventListener("click", function () { show(i); }); });
    if (items.length > 1) {
      ["prev", "next"].forEach(function (k) {
        var b = document.createElement("button");
        b.type = "button";
        b.className = "carousel-control " + k;
        b.textContent = k === "prev" ? "\u2039" : "\u203A";
        b.addEventListener("click", function () {
          var cur = items.findIndex(function (i) { return i.classList.contains("active"); });
          show(cur + (k === "prev" ? -1 : 1));
        });
        c.appendChild(b);
      });
      if (c.getAttribute("data-auto") !== "false") {
        window.setInterval(function () {
          var cur = items.findIndex(function (i) { return i.classList.contains("active"); });
          show(cur + 1);
        }, 6000);
      }
    }
  });

  // Lightbox: pictures open over the page; other documents open as links.
  var overlay = document.querySelector(".lightbox-overlay");
  if (overlay) {
    var img = overlay.querySelector("img"), title = overlay.querySelector(".lightbox-title");
    document.addEventListener("click", function (ev) {
      var a = ev.target.closest ? ev.target.closest("a.lightbox") : null;
      if (!a) return;
      var href = a.getAttribute("href") || "";
      if (!/\.(png|bmp|jpe?g|gif|ico)$/i.test(href)) return;
      ev.preventDefault();
      img.src = href;
      title.textContent = a.getAttribute("title") || "";
      overlay.classList.remove("hidden");
    });
    overlay.addEventListener("click", function () { overlay.classList.add("hidden"); img.removeAttribute("src"); });
  }

  // List tables: a filter box and sorting by a click on a column heading.
  all("table.list").forEach(function (t) {
    var body = t.tBodies[0];
    if (!body) return;
    if (t.hasAttribute("data-filter")) {
      var box = document.createElement("input");
      box.type = "search";
      box.className = "list-filter";
      box.placeholder = t.getAttribute("data-filter");
      t.parentNode.insertBefore(box, t);
      box.addEventListener("input", function () {
        var q = box.value.toLowerCase();
        all("tr", body).forEach(function (r) { r.style.display = r.textContent.toLowerCase().indexOf(q) >= 0 ? "" : "none"; });
      });
    }
    all("th", t).forEach(function (th, col) {
      th.addEventListener("click", function () {
        var asc = !th.classList.contains("sorted-asc");
        all("th", t).forEach(function (h) { h.classList.remove("sorted-asc", "sorted-desc"); });
        th.classList.add(asc ? "sorted-asc" : "sorted-desc");
        var rows = all("tr", body);
        rows.sort(function (a, b) {
          var x = (a.cells[col] || {}).textContent || "", y = (b.cells[col] || {}).textContent || "";
          var nx = parseFloat(x), ny = parseFloat(y);
          var r = (!isNaN(nx) && !isNaN(ny) && String(nx) === x.trim() && String(ny) === y.trim()) ? nx - ny : x.localeCompare(y);
          return asc ? r : -r;
        });
        rows.forEach(function (r) { body.appendChild(r); });
      });
    });
  });
})();
