// The page frame's behaviour: the left bar and its boxes, whose state the
// cookie "wruistyle" keeps (left bar shown, the three boxes open, unused, the
// height of the toggle bar and the data page), and the filter menu.
(function () {
  'use strict';

  function readLayout() {
    var match = document.cookie.match(/(?:^|;\s*)wruistyle=([^;]*)/);
    var fields = match ? decodeURIComponent(match[1]).split(',') : [];
    if (fields.length !== 6) fields = ['1', '1', '1', '1', '0', 'auto'];
    return fields;
  }

  function writeLayout(fields) {
    // The server reads the fields between plain commas.
    document.cookie = 'wruistyle=' + fields.join(',').replace(/[;\s]/g, '') + '; path=/; SameSite=Lax';
  }

  function show(id, shown) {
    var element = document.getElementById(id);
    if (element) element.style.display = shown ? 'block' : 'none';
  }

  var boxes = {wr_reportactions: 1, wr_reportfavorites: 2, wr_reporthistory: 3};

  window.OnBodyLoad = function () { window.OnBodyResize(); };

  // The toggle bar and the data page as high as the window below the header.
  window.OnBodyResize = function () {
    var page = document.getElementById('wr_datapage');
    var bar = document.getElementById('wr_togglebar');
    if (!page) return;
    var top = page.getBoundingClientRect().top + (window.pageYOffset || 0);
    var height = Math.max(100, window.innerHeight - top - 10);
    if (bar) bar.style.height = height + 'px';
  };

  window.QuickButtonOn = function (element) { element.className += ' wr_boxtitleover'; };
  window.QuickButtonOff = function (element) {
    element.className = element.className.replace(/\s*wr_boxtitleover/g, '');
  };

  window.ToggleMenuBox = function (title, id) {
    var element = document.getElementById(id);
    if (!element) return;
    var shown = element.style.display === 'none';
    element.style.display = shown ? 'block' : 'none';
    var fields = readLayout();
    if (boxes.hasOwnProperty(id)) fields[boxes[id]] = shown ? '1' : '0';
    writeLayout(fields);
  };

  window.ToggleLeftBar = function () {
    var fields = readLayout();
    var shown = fields[0] === '0';
    fields[0] = shown ? '1' : '0';
    show('wr_leftbar', shown);
    var content = document.getElementById('wr_content');
    if (content) content.style.marginLeft = shown ? '195px' : '5px';
    var bar = document.getElementById('wr_togglebar');
    if (bar) bar.style.left = shown ? '195px' : '5px';
    writeLayout(fields);
  };

  window.LeftToggleBarOn = function () {
    var bar = document.getElementById('wr_togglebar');
    if (bar) bar.className = 'wr_togglebarover';
  };
  window.LeftToggleBarOff = function () {
    var bar = document.getElementById('wr_togglebar');
    if (bar) bar.className = '';
  };

  // The filter menu: a saved filter is applied through the apply form, the
  // two last entries open the filter editor or the filter manager.
  window.SubmitFilterForm = function (applyForm, createForm, manageForm) {
    var select = document.getElementById('FilterNameID');
    if (!select) return;
    var chosen = select.options[select.selectedIndex];
    var count = select.options.length;
    if (select.selectedIndex === count - 1) { manageForm.submit(); return; }
    if (select.selectedIndex === count - 2) { createForm.submit(); return; }
    if (chosen.className === 'wr_disabled') return;
    var field = document.createElement('input');
    field.type = 'hidden';
    field.name = 'OldSavedFilterName';
    field.value = chosen.value;
    applyForm.appendChild(field);
    var name = document.createElement('input');
    name.type = 'hidden';
    name.name = 'FilterName';
    name.value = chosen.value;
    applyForm.appendChild(name);
    applyForm.submit();
  };
})();
