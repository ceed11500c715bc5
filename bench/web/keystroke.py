#!/usr/bin/python3
"""How long the page takes from a keystroke to idle with the results painted,
over a 1 MB sample, in headless Chromium: the last key of the expression, and
the last key of the sample under the whole expression. Measured in the page
itself (keydown to the status turning idle, and to the next painted frame), so
WebDriver's own round trips do not count. The page's live pause is included.

Usage: keystroke.py WEB_DIR [WEB_DIR...]   (e.g. an older build beside this one)
"""
import functools
import http.server
import os
import shutil
import statistics
import sys
import tempfile
import threading

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

# The 1 MB sample: 65,536 lines of prose-like words, one "fox" each.
SAMPLE = "quick brown fox " * 65536 + "the end"
# Each expression is typed but for its last character, which is the timed key.
EXPRESSIONS = ["end$", "fox", r"(\w+) fox", r"\w+", "."]
RUNS = 5
WAIT_S = 120


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


# Arms the page: the time of the next keydown, and of the first idle state
# after it, then of the frame painted after that.
ARM = """
window.__timing = {};
document.getElementById(arguments[0]).addEventListener('keydown', () => {
  window.__timing = {key: performance.now()};
}, {once: true});
const status = document.getElementById('status');
const observer = new MutationObserver(() => {
  const t = window.__timing;
  if (t.key !== undefined && t.idle === undefined && status.dataset.state === 'idle') {
    t.idle = performance.now();
    observer.disconnect();
    requestAnimationFrame(() => setTimeout(() => { t.painted = performance.now(); }, 0));
  }
});
observer.observe(status, {attributes: true, attributeFilter: ['data-state']});
"""


def measure(driver, url):
    driver.get(url)
    WebDriverWait(driver, WAIT_S).until(
        lambda d: d.find_element(By.ID, "version").text != "")
    text_field = driver.find_element(By.ID, "match")
    expression = driver.find_element(By.ID, "expression")
    results = {}
    for pattern in EXPRESSIONS:
        for where in ["expression", "sample"]:
            times = []
            for _ in range(RUNS):
                if where == "expression":
                    set_value(driver, text_field, SAMPLE)
                    set_value(driver, expression, pattern[:-1])
                    timed, key = expression, pattern[-1]
                else:
                    set_value(driver, expression, pattern)
                    set_value(driver, text_field, SAMPLE[:-1])
                    timed, key = text_field, SAMPLE[-1]
                    timed.send_keys(Keys.CONTROL, Keys.END)
                wait_until_idle(driver)
                driver.execute_script(ARM, timed.get_attribute("id"))
                timed.send_keys(key)
                WebDriverWait(driver, WAIT_S).until(
                    lambda d: d.execute_script("return window.__timing.painted !== undefined;"))
                timing = driver.execute_script("return window.__timing;")
                times.append((timing["idle"] - timing["key"], timing["painted"] - timing["key"]))
            results[(pattern, where)] = (statistics.median(t[0] for t in times),
                                         statistics.median(t[1] for t in times))
    return results


def set_value(driver, field, value):
    """Sets a field as typing would leave it, and lets the page search it."""
    driver.execute_script("arguments[0].value = arguments[1];"
                          "arguments[0].dispatchEvent(new Event('input', {bubbles: true}));",
                          field, value)
    wait_until_idle(driver)


def wait_until_idle(driver):
    WebDriverWait(driver, WAIT_S).until(lambda d: d.find_element(
        By.ID, "status").get_attribute("data-state") == "idle")


def main(directories):
    options = Options()
    options.binary_location = shutil.which("chromium") or shutil.which("chromium-browser")
    profile = tempfile.mkdtemp(prefix="fennick-bench-")
    for argument in ["--headless=new", "--disable-gpu", "--no-first-run",
                     "--disable-dev-shm-usage", f"--user-data-dir={profile}",
                     "--window-size=1000,1100"]:
        options.add_argument(argument)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    driver = webdriver.Chrome(options=options, service=Service(shutil.which("chromedriver")))
    try:
        for directory in directories:
            handler = functools.partial(QuietHandler, directory=os.path.abspath(directory))
            httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
            threading.Thread(target=httpd.serve_forever, daemon=True).start()
            url = f"http://127.0.0.1:{httpd.server_address[1]}/index.html"
            print(directory)
            for (pattern, where), (idle, painted) in measure(driver, url).items():
                print(f"  {pattern:8} {where:10} key to idle {idle:7.0f} ms, "
                      f"to painted {painted:7.0f} ms")
            httpd.shutdown()
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    main(sys.argv[1:])
