// The choice lists that scripts fill: keyValueMap maps each site name to its
// (identifier, name) pairs, completeList each identifier to 0.
function ChangeSelect(sourceID, targetID, keyValueMap, completeList, noneLabel) {
  var source = document.getElementById(sourceID);
  var target = document.getElementById(targetID);
  if (!source || !target) return;
  while (target.options.length > 0) target.remove(0);
  if (noneLabel) target.add(new Option(noneLabel, ''));
  var any = false;
  for (var i = 0; i < source.options.length; ++i) {
    if (!source.options[i].selected) continue;
    any = true;
    var pairs = keyValueMap[source.options[i].value] || [];
    for (var j = 0; j < pairs.length; ++j) target.add(new Option(pairs[j][1], pairs[j][0]));
  }
  if (!any) {
    for (var site in keyValueMap) {
      if (!keyValueMap.hasOwnProperty(site)) continue;
      var all = keyValueMap[site];
      for (var k = 0; k < all.length; ++k) target.add(new Option(all[k][1], all[k][0]));
    }
  }
}

// Selects the options whose values the array holds.
function PreselectByName(listID, chosen) {
  var list = document.getElementById(listID);
  if (!list) return;
  for (var i = 0; i < list.options.length; ++i)
    list.options[i].selected = chosen.hasOwnProperty(list.options[i].value);
}

// Writes the texts of the list's selected options into the target element.
function MakeSelectedList(sourceID, targetID, noneText) {
  var source = document.getElementById(sourceID);
  var target = document.getElementById(targetID);
  if (!source || !target) return;
  var texts = [];
  for (var i = 0; i < source.options.length; ++i)
    if (source.options[i].selected) texts.push(source.options[i].text);
  target.textContent = texts.length > 0 ? texts.join(', ') : noneText;
}
