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
