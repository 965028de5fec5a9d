"""The headless browser of the web-reports end-to-end tests (Debian chromium
and chromium-driver, driven through python3-selenium) and the waits every
browser test takes from here.

A test waits for what it checks, within a bound, never for a fixed time:

- a page it opens or a click that replaces the page: the old document gone,
  the new one loaded and no request of its scripts still under way (each
  page counts its own XMLHttpRequest and fetch calls, see
  REQUEST_COUNTER);
- an element: present (and, when asked, shown) before it is used;
- the images of the page: each one finished loading before its size is
  read, so that a picture still on its way is not taken for a broken one;
- anything else: a condition polled until it holds, its exceptions (a page
  replaced meanwhile, an element not there yet) counting as "not yet".

A wait that runs out fails the test with what it waited for and the start of
the page."""

import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "Shared", "TestSupport",
                                "python"))
from vnttest.waiting import wait_until as shared_wait_until  # noqa: E402

# Seconds a wait lasts before the test fails; long enough for a loaded
# machine (the sanitizer build, other suites beside), short enough that a
# real fault ends the test.
WAIT_SECONDS = 60

# Counts the page's requests under way, installed into every document before
# its own scripts run.
REQUEST_COUNTER = """
(function () {
  if (window.__vntPendingRequests !== undefined) return;
  window.__vntPendingRequests = 0;
  var send = XMLHttpRequest.prototype.send;
  XMLHttpRequest.prototype.send = function () {
    var request = this, counted = true;
    window.__vntPendingRequests++;
    request.addEventListener('loadend', function () {
      if (counted) { counted = false; window.__vntPendingRequests--; }
    });
    try {
      return send.apply(request, arguments);
    } catch (error) {
      if (counted) { counted = false; window.__vntPendingRequests--; }
      throw error;
    }
  };
  if (window.fetch) {
    var fetch = window.fetch;
    window.fetch = function () {
      window.__vntPendingRequests++;
      var done = function () { window.__vntPendingRequests--; };
      var answer = fetch.apply(this, arguments);
      answer.then(done, done);
      return answer;
    };
  }
})();
"""

# True once the document is loaded, its requests are answered and its images
# have finished loading (well or not).
PAGE_SETTLED = """
return document.readyState === 'complete'
  && (window.__vntPendingRequests === undefined || window.__vntPendingRequests === 0)
  && Array.from(document.images).every(function (image) { return image.complete; });
"""


def browser_available():
    try:
        import selenium  # noqa: F401
    except ImportError:
        return False
    return shutil.which("chromedriver") is not None and (shutil.which("chromium") is not None)


def make_driver(arguments=()):
    """A headless chromium whose pages count their requests, with its
    console's messages kept and a bound on every page load; the arguments
    are added to its command line."""
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    options = webdriver.ChromeOptions()
    for argument in ("--headless=new", "--no-sandbox", "--disable-dev-shm-usage", "--disable-gpu") + tuple(arguments):
        options.add_argument(argument)
    options.binary_location = shutil.which("chromium")
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)
    driver.set_page_load_timeout(WAIT_SECONDS)
    driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": REQUEST_COUNTER})
    return driver


def wait_until(condition, seconds=WAIT_SECONDS):
    """Polls the condition until it gives a true value, which it returns;
    None when the time ran out. An exception of the condition counts as not
    yet (the page it looked at was being replaced)."""
    return shared_wait_until(condition, seconds, retry_on=Exception)


class BrowserTestCase(unittest.TestCase):
    """The waits and looks of a test class with a browser in self.driver
    and its server in self.deployment."""

    driver = None
    deployment = None

    # ---- waiting ----
    def wait_for(self, condition, seconds=WAIT_SECONDS, what="the condition"):
        """Waits until the condition holds; its value. Fails the test when
        it does not hold within the seconds."""
        value = wait_until(condition, seconds)
        if not value:
            self.fail("timed out after %d s waiting for %s; %s" % (seconds, what, self.failure_details()))
        return value

    def failure_details(self):
        """What a failed wait shows besides what it waited for."""
        return "page:\n" + self.page_start()

    def wait_for_page(self, seconds=WAIT_SECONDS):
        """Waits until the document is loaded, its scripts' requests are
        answered and its images finished loading."""
        self.wait_for(lambda: self.driver.execute_script(PAGE_SETTLED), seconds, "the page to settle")

    def element(self, by, value, displayed=False, seconds=WAIT_SECONDS):
        """The first element found, once there (and shown, when asked)."""
        def found():
            elements = self.driver.find_elements(by, value)
            if elements and (not displayed or elements[0].is_displayed()):
                return elements[0]
            return None
        return self.wait_for(found, seconds, "the element %s=%s" % (by, value))

    def elements(self, by, value, seconds=WAIT_SECONDS):
        """The elements found, once there is at least one."""
        return self.wait_for(lambda: self.driver.find_elements(by, value), seconds,
                             "an element %s=%s" % (by, value))

    def click_and_wait(self, element, condition=None, seconds=WAIT_SECONDS, what="the next page"):
        """Clicks an element that replaces the page (a link, a form's
        button), waits for the old document to go and the new one to
        settle, then for the condition when one is given."""
        document = self.driver.find_element("tag name", "html")
        element.click()
        self.wait_for(lambda: self.is_stale(document), seconds, what + " to replace the page")
        self.wait_for_page(seconds)
        if condition is not None:
            self.wait_for(condition, seconds, what)

    def click_in_page(self, element, condition, seconds=WAIT_SECONDS, what="the page's answer"):
        """Clicks an element the page's scripts answer in place, then waits
        for their requests and images and for the condition."""
        element.click()
        self.wait_for_page(seconds)
        self.wait_for(condition, seconds, what)

    @staticmethod
    def is_stale(element):
        """The element's page was replaced (the browser then says the element
        is stale, or that it belongs to no document)."""
        from selenium.common.exceptions import WebDriverException
        try:
            element.tag_name
            return False
        except WebDriverException:
            return True

    # ---- pages ----
    def page(self):
        return self.driver.page_source

    def page_start(self):
        try:
            return self.page()[:3000]
        except Exception as error:  # noqa: BLE001 - the browser itself failed
            return "(no page: %s)" % error

    def open_url(self, url, condition=None, what="the page"):
        """Opens an address and waits for its page to settle (and for the
        condition, when given)."""
        self.driver.get(url)
        self.wait_for_page()
        if condition is not None:
            self.wait_for(condition, what=what)

    def open_until(self, url, condition, seconds=120, what="the page"):
        """Opens the address again and again until its page shows what the
        condition looks for (data the server loads in the background);
        fails when it does not within the seconds."""
        def shown():
            self.open_url(url)
            return condition()
        self.wait_for(shown, seconds, what)

    def broken_images(self):
        """The addresses of the page's images that did not load, once every
        image finished loading."""
        self.wait_for(lambda: self.driver.execute_script(
            "return Array.from(document.images).every(function (image) { return image.complete; });"),
            what="the page's images to load")
        return self.driver.execute_script(
            "return Array.from(document.images).filter(function (image) {"
            "  return image.naturalWidth === 0; }).map(function (image) { return image.src; });")

    def drawn_pixels(self, chart_id):
        """How many pixels of the chart's canvas are painted (not transparent);
        -1 while it has no canvas."""
        return self.driver.execute_script(
            "var canvas = document.querySelector('#' + arguments[0] + ' canvas');"
            "if (!canvas) return -1;"
            "var data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;"
            "var painted = 0; for (var i = 3; i < data.length; i += 4) if (data[i] > 0) ++painted;"
            "return painted;", chart_id)

    def assert_charts_drawn(self, chart_ids):
        """Each chart's canvas, once drawn, has more than 500 painted pixels."""
        for chart_id in chart_ids:
            self.wait_for(lambda: self.drawn_pixels(chart_id) > 500, what="the chart %s to be drawn" % chart_id)

    def script_errors(self):
        """The browser console's errors since the last call (the favicon is
        served: its request is no error either)."""
        return [entry["message"] for entry in self.driver.get_log("browser")
                if entry["level"] == "SEVERE"]

    def save_screenshot(self, build, name):
        folder = os.path.join(build, "WebReports", "Server", "Tests", "screenshots")
        os.makedirs(folder, exist_ok=True)
        self.driver.save_screenshot(os.path.join(folder, name + ".png"))
