// While a database is still loading its stores, asks the server every five
// seconds how the loading goes and shows it in the warning box until every
// database is loaded.
function UpdateCache() {
  var request = CreateRequest();
  request.onreadystatechange = function () {
    if (request.readyState !== 4) return;
    var box = document.getElementById('wr_warningbox');
    // The answer is HTML: read as a document (inert: no script runs), its
    // text has the entities decoded and the tags gone.
    var text = '';
    if (request.status === 200) {
      var page = new DOMParser().parseFromString(request.responseText, 'text/html');
      text = (page.body ? page.body.textContent : '').replace(/\s+/g, ' ').trim();
    }
    if (!box) return;
    if (text.indexOf('refreshing') < 0) {
      box.style.display = 'none';
      return;
    }
    var line = document.getElementById('wr_warningtext');
    if (!line) {
      line = document.createElement('span');
      line.id = 'wr_warningtext';
      box.appendChild(line);
    }
    line.textContent = text;
    box.style.display = 'block';
    setTimeout(UpdateCache, 5000);
  };
  request.open('GET', '/webreports?page=RefreshStoreOnly', true);
  request.send(null);
}
