// A request object for the scripts that ask the server for a page part.
function CreateRequest() {
  return new XMLHttpRequest();
}
