// Polls the page "LoadingStatus" for the fraction a long report has reached
// and shows it in the progress bar, every three seconds until it reaches 1.
function UpdateProgress(index) {
  var request = CreateRequest();
  request.onreadystatechange = function () {
    if (request.readyState !== 4 || request.status !== 200) return;
    var fraction = parseFloat(request.responseText);
    var bar = document.getElementById('wr_progressfg');
    var background = document.getElementById('wr_progressbg');
    if (isNaN(fraction) || fraction >= 1) {
      if (bar) bar.style.display = 'none';
      if (background) background.style.display = 'none';
      return;
    }
    if (background) background.style.display = 'block';
    if (bar) bar.style.width = Math.round(fraction * 100) + '%';
    setTimeout(function() { UpdateProgress(index); }, 3000);
  };
  request.open('GET', '/webreports?page=LoadingStatus&progressID=' + encodeURIComponent(index), true);
  request.send(null);
}
