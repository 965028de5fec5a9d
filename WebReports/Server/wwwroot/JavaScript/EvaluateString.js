// Evaluates a relevance expression on the server and shows its answer (as
// text) in an element of the page.
function EvaluateString(expression, targetID) {
  var target = document.getElementById(targetID);
  var request = CreateRequest();
  request.onreadystatechange = function () {
    if (request.readyState !== 4 || !target) return;
    target.textContent = request.status === 200 ? request.responseText : '';
  };
  request.open('POST', '/webreports', true);
  request.setRequestHeader('Content-Type', 'application/x-www-form-urlencoded');
  request.send('page=EvaluateRelevanceOnly&Relevance=' + encodeURIComponent(expression));
}
