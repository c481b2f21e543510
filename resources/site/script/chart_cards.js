// The cards of the site's charts. A page keeps each card as its form's number
// and its own values ("3<12<340<200<Ann"); the forms above hold the markup the
// cards of the whole site share. The cards are put back in their places as
// the page is read, so that the chart shows, prints and is searched as drawn.
(function () {
  "use strict";
  var forms = typeof klCardForms !== "undefined" && Array.isArray(klCardForms) ? klCardForms : [];
  function markup(folded) {
    var values = (folded || "").split("<");
    var form = /^[0-9]+$/.test(values[0]) ? forms[parseInt(values[0], 10)] : null;
    if (!Array.isArray(form))
      return "";
    var out = "";
    for (var i = 0; i < form.length; i++) {
      var part = form[i];
      if (typeof part === "string")
        out += part;
      else if (typeof part === "number" && part >= 0 && part + 1 < values.length)
        out += values[Math.floor(part) + 1];
    }
    return out;
  }
  // Cards side by side are put back with one parse of their markup.
  var run = [], text = "";
  function putBack() {
    if (run.length === 0)
      return;
    run[0].insertAdjacentHTML("beforebegin", text);
    for (var k = 0; k < run.length; k++)
      run[k].parentNode.removeChild(run[k]);
    run = [];
    text = "";
  }
  var cards = document.querySelectorAll("g[data-card]");
  for (var i = 0; i < cards.length; i++) {
    if (run.length > 0 && cards[i].previousElementSibling !== run[run.length - 1])
      putBack();
    run.push(cards[i]);
    text += markup(cards[i].getAttribute("data-card"));
  }
  putBack();
})();
