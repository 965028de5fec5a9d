// Draws the charts of the report pages in the browser. A page writes, for
// each chart, a container, a function that returns the chart's data and
//   var so<id> = new SWFObject(movie, id, width, height, version);
//   so<id>.addVariable(name, value); ...
//   so<id>.write(container);
// The movie path names the kind of chart; the variables name the data
// function ("chartDataFunction"), the series ("yLabel<i>" the key of a value
// in the data, "seriesLabel<i>" its label, "color<i>" its colour as
// "0xrrggbb"), the time charts' range choices ("timeIntervalsFunction"), a
// category chart's axis name ("categoryName"). write() replaces the
// container's content (the notice for browsers without scripts) by the chart,
// drawn with the chart library of "/charts/".
(function () {
  'use strict';
  if (window.SWFObject) return;  // included twice: the first stays

  var LIBRARY = '/charts/chart.umd.min.js';
  var libraryState = 'none';
  var waiting = [];
  var DEFAULT_COLORS = ['#3d6c9a', '#f6e17f', '#f5b25c', '#f47f55', '#f94a4a', '#73d486', '#72d4cf', '#62a9d1',
                        '#a56ccf', '#ff8dda', '#ffccff', '#afa8ef', '#f3d3c2', '#ccf397', '#f58282', '#c1c2c1'];

  function withLibrary(callback) {
    if (libraryState === 'ready') { callback(); return; }
    waiting.push(callback);
    if (libraryState === 'loading') return;
    libraryState = 'loading';
    var script = document.createElement('script');
    script.src = LIBRARY;
    script.onload = function () {
      libraryState = 'ready';
      var callbacks = waiting;
      waiting = [];
      for (var i = 0; i < callbacks.length; ++i) callbacks[i]();
    };
    script.onerror = function () { libraryState = 'failed'; };
    document.getElementsByTagName('head')[0].appendChild(script);
  }

  function color(text, index) {
    if (typeof text === 'string' && /^0x[0-9a-fA-F]{6}$/.test(text)) return '#' + text.substring(2);
    return DEFAULT_COLORS[index % DEFAULT_COLORS.length];
  }

  // The series the variables name, in order.
  function seriesOf(variables) {
    var series = [];
    for (var i = 0; variables.hasOwnProperty('yLabel' + i); ++i) {
      series.push({
        key: variables['yLabel' + i],
        label: variables.hasOwnProperty('seriesLabel' + i) ? variables['seriesLabel' + i] : variables['yLabel' + i],
        color: color(variables['color' + i], i)
      });
    }
    return series;
  }

  function callData(name) {
    var data = typeof window[name] === 'function' ? window[name]() : [];
    return data instanceof Array ? data : [];
  }

  function shortDate(time) {
    var date = new Date(time);
    function two(n) { return (n < 10 ? '0' : '') + n; }
    return date.getFullYear() + '-' + two(date.getMonth() + 1) + '-' + two(date.getDate());
  }

  function categoryChart(kind, data, variables) {
    var pie = kind.indexOf('Pie') === 0;
    var series = seriesOf(variables);
    var key = series.length > 0 ? series[0].key : 'count';
    var labels = [], values = [], colors = [];
    for (var i = 0; i < data.length; ++i) {
      labels.push(String(data[i].category));
      values.push(Number(data[i][key] !== undefined ? data[i][key] : data[i].count) || 0);
      colors.push(pie ? color(variables['color' + i], i) : (series.length > 0 ? series[0].color : DEFAULT_COLORS[0]));
    }
    return {
      type: pie ? 'pie' : 'bar',
      data: {labels: labels, datasets: [{label: series.length > 0 ? series[0].label : '', data: values,
                                          backgroundColor: colors}]},
      options: {
        animation: false, responsive: false,
        plugins: {legend: {display: pie, position: 'right'}},
        scales: pie ? {} : {x: {title: {display: !!variables.categoryName, text: variables.categoryName || ''}},
                            y: {beginAtZero: true}}
      }
    };
  }

  function timeChart(kind, data, variables, start) {
    var series = seriesOf(variables);
    var points = [];
    for (var i = 0; i < data.length; ++i) {
      var time = Date.parse(data[i].date);
      if (isNaN(time) || (start !== null && time < start)) continue;
      points.push({time: time, entry: data[i]});
    }
    var labels = points.map(function (point) { return shortDate(point.time); });
    var datasets = series.map(function (s) {
      return {
        label: s.label,
        data: points.map(function (point) { return Number(point.entry[s.key]) || 0; }),
        borderColor: s.color,
        backgroundColor: s.color,
        fill: kind.indexOf('Area') >= 0,
        pointRadius: 2
      };
    });
    return {
      type: kind.indexOf('Column') >= 0 ? 'bar' : 'line',
      data: {labels: labels, datasets: datasets},
      options: {animation: false, responsive: false, plugins: {legend: {display: series.length > 1}},
                scales: {y: {beginAtZero: true}}}
    };
  }

  function SWFObject(movie, id, width, height) {
    this.movie = String(movie);
    this.id = String(id);
    this.width = Number(width) || 400;
    this.height = Number(height) || 300;
    this.variables = {};
  }

  SWFObject.prototype.addVariable = function (name, value) { this.variables[String(name)] = String(value); };

  SWFObject.prototype.write = function (container) {
    if (!container) return;
    var chart = this;
    withLibrary(function () { chart.draw(container); });
  };

  SWFObject.prototype.draw = function (container) {
    var kind = this.movie.replace(/^.*\//, '').replace(/\.swf$/, '');
    var data = callData(this.variables.chartDataFunction);
    var variables = this.variables;
    while (container.firstChild) container.removeChild(container.firstChild);
    var choices = typeof window[variables.timeIntervalsFunction] === 'function' ?
        window[variables.timeIntervalsFunction]() : null;
    var select = null;
    if (choices instanceof Array && choices.length > 0) {
      select = document.createElement('select');
      select.className = 'wr_chartrange';
      for (var i = 0; i < choices.length; ++i) {
        var option = document.createElement('option');
        option.value = choices[i].data;
        option.appendChild(document.createTextNode(choices[i].label));
        select.appendChild(option);
      }
      container.appendChild(select);
      container.appendChild(document.createElement('br'));
    }
    var canvas = document.createElement('canvas');
    canvas.id = this.id;
    canvas.width = this.width;
    canvas.height = this.height;
    canvas.className = 'wr_chart';
    container.appendChild(canvas);
    var time = kind.indexOf('Time') === 0;
    var drawn = null;
    function render() {
      var start = null;
      if (select !== null && select.value !== 'auto') {
        var parsed = Date.parse(select.value);
        if (!isNaN(parsed)) start = parsed;
      }
      if (drawn) drawn.destroy();
      drawn = new window.Chart(canvas, time ? timeChart(kind, data, variables, start)
                                            : categoryChart(kind, data, variables));
    }
    if (select !== null) select.onchange = render;
    render();
    container.setAttribute('data-chart-drawn', kind);
  };

  window.SWFObject = SWFObject;
})();
