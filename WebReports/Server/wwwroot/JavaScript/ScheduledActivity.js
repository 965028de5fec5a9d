// The scripts of the scheduled-activity editor: which inputs a check box or
// radio button governs, the report chooser, and the PDF header and footer.

// The inputs each check box or radio button switches on and off.
var governedInputs = {
  'relevanceOnID': ['relevanceTextID', 'runWhenAnswerID0', 'runWhenAnswerID1', 'runWhenAnswerID2'],
  'runEveryID': ['ScheduleIntervalID', 'ScheduleIntervalUnitID'],
  'limitArchiveID': ['limitArchiveTypeID0', 'limitArchiveTypeID1', 'limitArchiveTypeID2'],
  'limitArchiveTypeID0': ['LimitArchiveTimeID', 'LimitArchiveTimeUnitID'],
  'limitArchiveTypeID1': ['LimitArchiveSpaceID'],
  'limitArchiveTypeID2': ['LimitArchiveCountID'],
  'CustomizedAction1': ['CustomizedExe1', 'CustomizedArgs1'],
  'editStartTimeID': ['ScheduleStartMonID', 'ScheduleStartDayID', 'ScheduleStartYearID', 'ScheduleStartHourID',
                      'ScheduleStartMinID'],
  'editEndTimeID': ['ScheduleEndMonID', 'ScheduleEndDayID', 'ScheduleEndYearID', 'ScheduleEndHourID',
                    'ScheduleEndMinID'],
  'editRunEveryID': ['runEveryID', 'runOnChangeID', 'runOnceID', 'ScheduleIntervalID', 'ScheduleIntervalUnitID'],
  'editRelevanceID': ['relevanceOnID', 'relevanceTextID', 'runWhenAnswerID0', 'runWhenAnswerID1',
                      'runWhenAnswerID2'],
  'editOnChangeID': ['onlyOnChangeID'],
  'editIncludeTriggerID': ['includeTriggerID'],
  'editFormatID': ['FormatHTML', 'FormatPDF', 'FormatCSV'],
  'editEmailID': ['ScheduleEmailID', 'EmailTextID', 'EmailFromID'],
  'editCustomizedActionID': ['CustomizedAction1', 'CustomizedExe1', 'CustomizedArgs1']
};

function SetInputsEnabled(ids, enabled) {
  for (var i = 0; i < ids.length; i++) {
    var input = document.getElementById(ids[i]);
    if (input) input.disabled = !enabled;
  }
}

// Enables the inputs the element governs while it is ticked (and itself
// enabled), disables them otherwise; a radio button's group is done whole.
function ConditionalDisable(elementId) {
  var element = document.getElementById(elementId);
  if (!element) return;
  if (element.type == 'radio' && element.name) {
    var group = document.getElementsByName(element.name);
    for (var i = 0; i < group.length; i++) {
      if (group[i].id && governedInputs[group[i].id])
        SetInputsEnabled(governedInputs[group[i].id], group[i].checked && !group[i].disabled);
    }
    return;
  }
  if (governedInputs[elementId]) SetInputsEnabled(governedInputs[elementId], element.checked && !element.disabled);
  if (elementId == 'limitArchiveID') ConditionalDisable('limitArchiveTypeID0');
  if (elementId == 'editRelevanceID') ConditionalDisable('relevanceOnID');
  if (elementId == 'editRunEveryID') ConditionalDisable('runEveryID');
}

// The e-mail group follows its check box.
function EmailJS() {
  var box = document.getElementById('ScheduleEmailID');
  if (!box) return;
  SetInputsEnabled(['EmailTextID', 'EmailFromID', 'EmailSubjectID', 'EmailDocID', 'includeReportTextID',
                    'includeCurrentLinkID', 'includeArchiveLinkID'], box.checked && !box.disabled);
}

// The archive group follows its check box.
function ArchiveJS() {
  var box = document.getElementById('ScheduleArchiveID');
  if (!box) return;
  SetInputsEnabled(['ArchiveFolderID', 'limitArchiveID'], box.checked);
  if (box.checked) {
    ConditionalDisable('limitArchiveID');
  } else {
    SetInputsEnabled(['limitArchiveTypeID0', 'limitArchiveTypeID1', 'limitArchiveTypeID2', 'LimitArchiveTimeID',
                      'LimitArchiveTimeUnitID', 'LimitArchiveSpaceID', 'LimitArchiveCountID'], false);
  }
}

// Fills the report chooser from reportArray for a saved-report activity
// (empty and switched off for the other types) and selects the value.
function LoadSelect(typeSelectId, reportSelectId, value) {
  var type = document.getElementById(typeSelectId);
  var reports = document.getElementById(reportSelectId);
  if (!type || !reports) return;
  reports.options.length = 0;
  var forReports = type.value == 'Stored Report';
  reports.disabled = !forReports;
  if (!forReports || typeof reportArray == 'undefined') return;
  for (var i = 0; i < reportArray.length; i++) {
    var option = new Option(reportArray[i][1], reportArray[i][0]);
    if (reportArray[i][0] == value) option.selected = true;
    reports.options[reports.options.length] = option;
  }
}

function ShowPDFHeaderFooterInput() {
  var division = document.getElementById('HeaderAndFooterDiv');
  if (division) division.style.display = '';
}

function HidePDFHeaderFooterInput() {
  var division = document.getElementById('HeaderAndFooterDiv');
  if (division) division.style.display = 'none';
}
