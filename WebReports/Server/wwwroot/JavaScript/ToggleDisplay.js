// Shows or hides an element and switches its plus/minus picture.
function ToggleDisplay(elementID, imageID, imagesURL) {
  var element = document.getElementById(elementID);
  var image = document.getElementById(imageID);
  if (!element) return;
  var hidden = element.style.display === 'none';
  element.style.display = hidden ? 'inline' : 'none';
  if (image) image.src = imagesURL + (hidden ? 'minus.bmp' : 'plus.bmp');
}
