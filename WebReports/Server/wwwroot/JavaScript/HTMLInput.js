// Form helpers of the web-reports pages.

// The value of the checked button of a radio group (or of a single input).
function FindOutValue(group) {
  if (!group) return '';
  if (group.length === undefined) return group.checked || group.type !== 'radio' ? group.value : '';
  for (var i = 0; i < group.length; i++) {
    if (group[i].checked) return group[i].value;
  }
  return '';
}

// Ticks (1) or clears (0) every check box of the page's row lists.
function SetAllCheckboxes(flag) {
  var boxes = document.querySelectorAll('input[type=checkbox][name=ScheduledID], input[type=checkbox][name=ArchiveID]');
  for (var i = 0; i < boxes.length; i++) boxes[i].checked = flag == 1;
}

// Writes the values of the ticked boxes of that name into the field, each
// followed by "-"; the form is sent only when one is ticked.
function submitOptionForm(field, boxName) {
  var boxes = document.getElementsByName(boxName);
  var list = '';
  for (var i = 0; i < boxes.length; i++) {
    if (boxes[i].checked) list += boxes[i].value + '-';
  }
  field.value = list;
  return list != '';
}
