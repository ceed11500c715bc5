#!/usr/bin/python3
"""The web page in headless Chromium, driven through WebDriver with real key
events: result lines, highlighted ranges, errors, non-ASCII text, a 1 MB text,
a heavy search that leaves the page responsive, and the keyboard.

Usage: page_test.py WEB_DIR [--screenshots DIR]
Chromium and its driver come from PATH, or from FENNICK_CHROMIUM and
FENNICK_CHROMEDRIVER.
"""
import functools
import http.server
import os
import shutil
import sys
import tempfile
import threading
import time
import unittest

from selenium import webdriver
from selenium.common.exceptions import TimeoutException
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

# Bounded waits: a result normally shows within a second.
RESULT_WAIT_S = 20
# The heavy search runs far longer than this; the page must answer meanwhile.
RESPONSIVE_WAIT_S = 5
DESKTOP_SIZE = (1000, 1100)
PHONE_SIZE = (390, 844)

WEB_DIR = None
SCREENSHOT_DIR = None
server = None
driver = None


def find_program(variable, names):
    path = os.environ.get(variable)
    if path:
        return path
    for name in names:
        found = shutil.which(name)
        if found:
            return found
    raise RuntimeError(f"none of {names} found (set {variable}, or run scripts/install-deps.sh)")


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def start_server():
    """The page on a free loopback port, served from the output folder."""
    handler = functools.partial(QuietHandler, directory=WEB_DIR)
    httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=httpd.serve_forever, daemon=True).start()
    return httpd


def start_browser(profile):
    options = Options()
    options.binary_location = find_program("FENNICK_CHROMIUM",
                                           ["chromium", "chromium-browser", "google-chrome"])
    for argument in ["--headless=new", "--disable-gpu", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync", "--no-first-run",
                     "--disable-dev-shm-usage", f"--user-data-dir={profile}",
                     f"--window-size={DESKTOP_SIZE[0]},{DESKTOP_SIZE[1]}"]:
        options.add_argument(argument)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium's sandbox refuses to run as root
    service = Service(find_program("FENNICK_CHROMEDRIVER", ["chromedriver"]))
    browser = webdriver.Chrome(options=options, service=service)
    browser.set_script_timeout(RESULT_WAIT_S)
    return browser


profile_dir = None


def setUpModule():
    global server, driver, profile_dir
    server = start_server()
    profile_dir = tempfile.mkdtemp(prefix="fennick-chromium-")
    driver = start_browser(profile_dir)


def tearDownModule():
    if driver:
        driver.quit()
    if server:
        server.shutdown()
    if profile_dir:
        shutil.rmtree(profile_dir, ignore_errors=True)


def page_url():
    return f"http://127.0.0.1:{server.server_address[1]}/index.html"


# ---- Reading and driving the page ---------------------------------------------

def field(name):
    return driver.find_element(By.ID, name)


def wait_until_idle():
    """Until the results show the fields as they are now."""
    WebDriverWait(driver, RESULT_WAIT_S).until(
        lambda d: field("status").get_attribute("data-state") == "idle")


def type_into(name, text):
    """Empties a field and types text into it, key by key."""
    element = field(name)
    element.click()
    element.send_keys(Keys.CONTROL, "a")
    element.send_keys(Keys.DELETE)
    if text:
        element.send_keys(text)


def put_into(name, text):
    """For texts too long to type, or keys no keyboard has: sets most of the
    value by script, then types its last character for real."""
    driver.execute_script(
        "arguments[0].value = arguments[1];", field(name), text[:-1])
    element = field(name)
    element.click()
    element.send_keys(Keys.CONTROL, Keys.END)
    element.send_keys(text[-1])


def result_lines():
    return driver.execute_script(
        "return [...document.getElementById('results').children].map(e => e.textContent);")


def selected_line():
    return driver.execute_script(
        "return [...document.getElementById('results').children]"
        ".findIndex(e => e.getAttribute('aria-selected') === 'true');")


def highlighted():
    """Each group's highlighted text, in text order, with '' for an empty span;
    a group that is not highlighted is missing."""
    return driver.execute_script("""
        const found = {};
        for (const node of document.getElementById('highlight').children) {
          if (node.dataset.groups !== undefined) {
            for (const g of node.dataset.groups.split(' ')) {
              found[g] = (found[g] || '') + node.textContent;
            }
          } else if (node.dataset.group !== undefined) {
            found[node.dataset.group] = found[node.dataset.group] || '';
          }
        }
        return found;""")


def legend():
    return [item.text for item in driver.find_elements(By.CSS_SELECTOR, "#legend li")]


def try_it(expression, text):
    type_into("expression", expression)
    type_into("match", text)
    wait_until_idle()


# ---- The cases --------------------------------------------------------------------

# expression, text, result lines, highlighted text of each group (by number)
CASES = [
    # a match with groups
    (r"(\d+)-(\d+)", "tel 555-0199", ["555-0199", "555", "0199"],
     {"0": "555-0199", "1": "555", "2": "0199"}),
    (r"(F|f)en+(ec|ick)", "The fennec fox", ["fennec", "f", "ec"],
     {"0": "fennec", "1": "f", "2": "ec"}),
    # a group that took no part, and one that matched the empty string
    ("(a)|(b)", "xb", ["b", "-", "b"], {"0": "b", "2": "b"}),
    ("(x*)y", "y", ["y", ""], {"0": "y", "1": ""}),
    ("z", "abc", ["No match"], {}),
    # the empty expression matches the empty string at the start
    ("", "abc", [""], {"0": ""}),
    # non-ASCII text: the spans are bytes, the highlight is on characters
    ("caf(\u00e9)", "un caf\u00e9 cr\u00e8me", ["caf\u00e9", "\u00e9"],
     {"0": "caf\u00e9", "1": "\u00e9"}),
    ("(\u00fc)ber", "\u00fcber \u00fcber", ["\u00fcber", "\u00fc"],
     {"0": "\u00fcber", "1": "\u00fc"}),
    ("\u65e5(\u672c)", "\u65e5\u672c\u8a9e", ["\u65e5\u672c", "\u672c"],
     {"0": "\u65e5\u672c", "1": "\u672c"}),
    # '.' takes one byte: half of a character, shown whole in the highlight
    ("(.)$", "caf\u00e9", ["\ufffd", "\ufffd"], {"0": "\u00e9", "1": "\u00e9"}),
    ("c(af.)", "caf\u00e9 au lait", ["caf\ufffd", "af\ufffd"],
     {"0": "caf\u00e9", "1": "af\u00e9"}),
    # a line that holds a line feed
    ("a.c", "xa\nc", ["a\nc"], {"0": "a\nc"}),
]

ERRORS = [
    ("*", "Regexp Error: quantifier operator invalid"),
    ("()*", "Regexp Error: quantifier operator invalid"),
    ("(", "Regexp Error: parenteses () not balanced"),
    ("a)", "Regexp Error: parenteses () not balanced"),
    ("[a", "Regexp Error: brackets [] not balanced"),
    ("[z-a]", "Regexp Error: invalid character range"),
    ("a\\", "Regexp Error: invalid escape \\ sequence"),
    ("(a)" * 128, "Regexp Error: regular expression too big"),
]


class PageTest(unittest.TestCase):
    def setUp(self):
        driver.set_window_size(*DESKTOP_SIZE)
        driver.get(page_url())
        WebDriverWait(driver, RESULT_WAIT_S).until(
            lambda d: field("version").text != "")

    # ---- Results as the dialog shows them --------------------------------------

    def test_result_lines_and_highlights(self):
        for expression, text, lines, groups in CASES:
            with self.subTest(expression=expression, text=text):
                try_it(expression, text)
                self.assertEqual(result_lines(), lines)
                self.assertEqual(selected_line(), 0)
                self.assertEqual(highlighted(), groups)
                self.assertEqual(field("message").text, "")

    def test_every_kind_of_regexp_error(self):
        field("match").send_keys("a")
        for expression, line in ERRORS:
            with self.subTest(expression=expression):
                type_into("expression", expression)
                wait_until_idle()
                self.assertEqual(result_lines(), [line])
                self.assertEqual(highlighted(), {})
                self.assertEqual(field("listing").text, line)

    def test_legend_says_which_group_took_no_part(self):
        try_it("(a)|(b)|()", "b")
        self.assertEqual(legend(), ["whole match", "group 1: took no part", "group 2",
                                    "group 3: took no part"])
        rows = [[cell.text for cell in row.find_elements(By.CSS_SELECTOR, "th, td")]
                for row in driver.find_elements(By.CSS_SELECTOR, "#spans tbody tr")]
        self.assertEqual(rows, [["0", "0", "1", "b"], ["1", "-1", "-1", "took no part"],
                                ["2", "0", "1", "b"], ["3", "-1", "-1", "took no part"]])

    def test_spans_are_bytes_and_highlight_on_characters_beyond_the_bmp(self):
        type_into("expression", "(x)")
        put_into("match", "\U0001F98A\u00e9 x")  # 4 + 2 + 1 bytes before the x
        wait_until_idle()
        self.assertEqual(highlighted(), {"0": "x", "1": "x"})
        starts = [row.find_elements(By.TAG_NAME, "td")[0].text
                  for row in driver.find_elements(By.CSS_SELECTOR, "#spans tbody tr")]
        self.assertEqual(starts, ["7", "7"])

    def test_program_listing_is_that_of_the_command_line(self):
        try_it("a(b|c)*d", "")
        lines = field("listing").text.split("\n")
        self.assertEqual(lines[0], "    1  ALT              48  node at 4")
        self.assertEqual(lines[-4:], ["group_count 2", "first_char 'a'", "anchored 0",
                                      "must_text none"])

    def test_nul_byte_gets_a_clear_message(self):
        type_into("expression", "b")
        put_into("match", "a\u0000b")
        wait_until_idle()
        self.assertEqual(field("message").text,
                         "The text holds a NUL byte at offset 1, which the engine cannot take.")
        self.assertEqual(result_lines(), [])
        type_into("match", "ab")
        wait_until_idle()
        self.assertEqual(field("message").text, "")
        self.assertEqual(result_lines(), ["b"])

    # ---- What the search did -------------------------------------------------------

    def test_why_no_match_and_the_steps(self):
        try_it("a(b|c)+d", "xxabcbce")
        self.assertEqual(field("why").text,
                         "Why no match: the attempt that got furthest matched up to byte 7 "
                         "(character 7, marked in the text), where node 43 (LITERAL \"d\") "
                         "failed.")
        before_marker = driver.execute_script(
            "const range = document.createRange();"
            "range.setStart(document.getElementById('highlight'), 0);"
            "range.setEndBefore(document.getElementById('furthest'));"
            "return range.toString();")
        self.assertEqual(before_marker, "xxabcbc")
        failed = driver.find_elements(By.CSS_SELECTOR, "#listing mark.failed")
        self.assertEqual([line.text for line in failed], ['   43  LITERAL          48  "d"'])
        self.assertTrue(field("steps").text.startswith("2 start positions tried, "))
        for expression, text, why in [
                (".*fox", "the dog",
                 'Why no match: the text never holds "fox", which every match needs.'),
                ("(a|b)fox", "the dog",
                 "Why no match: no position in the text can begin a match."),
                ("a(b|c)+", "xxabcbce", "")]:
            with self.subTest(expression=expression):
                try_it(expression, text)
                self.assertEqual(field("why").text, why)
        self.assertTrue(field("statistics").is_displayed())
        type_into("expression", "(")
        wait_until_idle()
        self.assertFalse(field("statistics").is_displayed())

    def test_why_counts_bytes_and_marks_characters(self):
        try_it("\u00e9(b|c)+d", "x\u00e9bcx")
        self.assertIn("matched up to byte 5 (character 4,", field("why").text)

    # ---- Long texts and heavy searches --------------------------------------------

    def test_text_of_one_megabyte(self):
        text = "quick brown fox " * 65536 + "the end"
        type_into("expression", r"(\w+) end$")
        put_into("match", text)
        wait_until_idle()
        self.assertEqual(result_lines(), ["the end", "the"])
        self.assertEqual(highlighted(), {"0": "the end", "1": "the"})
        type_into("expression", "fox$")
        wait_until_idle()
        self.assertEqual(result_lines(), ["No match"])

    def test_group_loop_over_one_megabyte(self):
        type_into("expression", "(a|b)*c")
        put_into("match", "ab" * 524288 + "c")
        wait_until_idle()
        lines = result_lines()
        self.assertEqual([len(lines[0]), lines[1]], [1048577, "b"])

    def test_heavy_search_leaves_the_page_responsive(self):
        # '.*.*' before a failing end tries every split at every start: hours here.
        put_into("match", "a" * 300000 + "xa")
        wait_until_idle()
        type_into("expression", ".*.*x$")
        WebDriverWait(driver, RESPONSIVE_WAIT_S).until(
            lambda d: field("status").text == "Searching\u2026")
        # The page still takes keys and runs its script while the worker searches.
        started = time.monotonic()
        field("expression").send_keys(Keys.END, "?")
        self.assertEqual(field("expression").get_attribute("value"), ".*.*x$?")
        self.assertLess(time.monotonic() - started, RESPONSIVE_WAIT_S)
        # A new Try it ends the old search and answers at once.
        type_into("expression", "(x)a$")
        wait_until_idle()
        self.assertEqual(result_lines(), ["xa", "x"])

    # ---- Keyboard and labels ------------------------------------------------------

    def test_try_it_button_and_enter_run_it(self):
        try_it("b+", "abbc")
        driver.execute_script("document.getElementById('match').value = 'bbbb';")  # no input event
        field("try-it").click()
        wait_until_idle()
        self.assertEqual(result_lines(), ["bbbb"])
        driver.execute_script("document.getElementById('match').value = 'xbx';")
        field("expression").send_keys(Keys.ENTER)
        wait_until_idle()
        self.assertEqual(result_lines(), ["b"])

    def test_fields_and_results_are_reachable_with_the_keyboard(self):
        try_it("(a)(b)", "ab")
        field("expression").click()
        order = []
        for _ in range(3):
            driver.switch_to.active_element.send_keys(Keys.TAB)
            order.append(driver.switch_to.active_element.get_attribute("id"))
        self.assertEqual(order, ["match", "results", "try-it"])
        field("results").send_keys(Keys.ARROW_DOWN, Keys.ARROW_DOWN)
        self.assertEqual(selected_line(), 2)
        field("results").send_keys(Keys.HOME)
        self.assertEqual(selected_line(), 0)

    def test_labels_are_those_of_the_dialog(self):
        labels = {element.get_attribute("for"): element.text
                  for element in driver.find_elements(By.TAG_NAME, "label")}
        self.assertEqual(labels, {"expression": "Regular Expression", "match": "Match"})
        results_label = field("results").get_attribute("aria-labelledby")
        self.assertEqual(field(results_label).text, "Results")
        self.assertEqual(field("try-it").text, "Try it!")

    def test_phone_width_needs_no_sideways_scrolling(self):
        driver.set_window_size(*PHONE_SIZE)
        try_it(r"(F|f)en+(ec|ick)", "The fennec fox")
        overflow = driver.execute_script(
            "return document.documentElement.scrollWidth - document.documentElement.clientWidth;")
        self.assertLessEqual(overflow, 0)

    @classmethod
    def tearDownClass(cls):
        if SCREENSHOT_DIR:
            take_screenshots(SCREENSHOT_DIR)


def take_screenshots(directory):
    """The README's pictures: the page after a Try it, at desktop and phone width."""
    for size, name in [(DESKTOP_SIZE, "fennick-web.png"), (PHONE_SIZE, "fennick-web-phone.png")]:
        driver.set_window_size(*size)
        driver.get(page_url())
        WebDriverWait(driver, RESULT_WAIT_S).until(lambda d: field("version").text != "")
        try_it(r"(F|f)en+(ec|ick)", "The fennec fox")
        field("expression").click()
        driver.save_screenshot(os.path.join(directory, name))


if __name__ == "__main__":
    arguments = sys.argv[1:]
    if "--screenshots" in arguments:
        at = arguments.index("--screenshots")
        SCREENSHOT_DIR = os.path.abspath(arguments[at + 1])
        del arguments[at:at + 2]
    if len(arguments) != 1:
        sys.exit(__doc__)
    WEB_DIR = os.path.abspath(arguments[0])
    unittest.main(argv=[sys.argv[0], "-v"])
