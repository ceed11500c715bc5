#!/usr/bin/python3
"""The web page in headless Chromium, driven through WebDriver with real key
events: result lines, highlighted ranges, errors, non-ASCII text, a 1 MB text,
a heavy search that leaves the page responsive, and the keyboard; every match
of several samples, the shareable link and the quick reference. What the page
finds is checked against fennick-cli for the same input.

Usage: page_test.py WEB_DIR [--screenshots DIR] [unittest's options, e.g. -k NAME]
Chromium and its driver come from PATH, or from FENNICK_CHROMIUM and
FENNICK_CHROMEDRIVER; fennick-cli from FENNICK_CLI, or the release build's.
"""
import functools
import http.server
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from selenium import webdriver
from selenium.common.exceptions import TimeoutException
from selenium.webdriver.common.action_chains import ActionChains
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
PANEL_SHOT_HEIGHT = 4000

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


def cli_path():
    path = os.environ.get("FENNICK_CLI") or os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
        "build", "release", "app", "cli", "fennick-cli")
    if not os.access(path, os.X_OK):
        raise RuntimeError(f"no fennick-cli at {path} (set FENNICK_CLI, or build the release "
                           "preset: make test-web does)")
    return path


def cli(*arguments):
    """fennick-cli's exit status and standard output (bytes) for the arguments."""
    done = subprocess.run([cli_path(), *arguments], capture_output=True, timeout=60)
    return done.returncode, done.stdout


def cli_matches(expression, text, *flags):
    """Every match as fennick-cli --all --json finds it: a list of span lists."""
    status, out = cli("--all", "--json", *flags, "--", expression, text)
    assert status in (0, 1), (expression, text, status)
    matches = []
    for line in out.decode("utf-8").splitlines():
        record = json.loads(line)
        if record["outcome"] == "match":
            matches.append([[span["start"], span["end"]] for span in record["spans"]])
    return matches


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
        const marks = '[data-groups], [data-group]';
        for (const node of document.getElementById('highlight').querySelectorAll(marks)) {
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


# The page's option boxes and the command line's flags for them.
OPTION_FLAGS = {"opt-icase": "-i", "opt-utf8": "--utf8", "opt-multiline": "--multiline"}


def set_options(*checked):
    """Checks the option boxes named (by id) and clears the others, as a click does."""
    for name in OPTION_FLAGS:
        if field(name).is_selected() != (name in checked):
            field(name).click()
    wait_until_idle()


def page_flags():
    """The command line's flags for the options the page has on."""
    return [flag for name, flag in OPTION_FLAGS.items() if field(name).is_selected()]


def sample_fields():
    return driver.find_elements(By.CSS_SELECTOR, "#samples textarea")


def set_samples(texts):
    """As many samples as texts, their values set by script, then one real key
    in the first so that the page reacts as to typing."""
    while len(sample_fields()) < len(texts):
        field("add-sample").click()
    while len(sample_fields()) > len(texts):
        driver.find_elements(By.CSS_SELECTOR, "#samples .remove-sample")[-1].click()
    for element, text in zip(sample_fields(), texts):
        driver.execute_script("arguments[0].value = arguments[1];", element, text)
    first = sample_fields()[0]
    first.click()
    first.send_keys(Keys.END, "x", Keys.BACKSPACE)
    wait_until_idle()


def listed_matches():
    """The match list: each match's spans, the whole match's then each group's."""
    return driver.execute_script("""
        return [...document.getElementById('matches').children].map((item) =>
          [[Number(item.dataset.start), Number(item.dataset.end)]].concat(
            [...item.querySelectorAll('.group')].map((g) =>
              [Number(g.dataset.start), Number(g.dataset.end)])));""")


def show_sample(index):
    """Makes sample index the one whose matches the list shows."""
    sample_fields()[index].click()
    WebDriverWait(driver, RESULT_WAIT_S).until(
        lambda d: d.execute_script(
            "return document.querySelectorAll('.sample-view')[arguments[0]]"
            ".classList.contains('active') || arguments[1] === 1;",
            index, len(sample_fields())))


def marked_matches(index):
    """How many matches sample index has marked in its text."""
    return driver.execute_script(
        "const pre = document.querySelectorAll('.sample-view pre')[arguments[0]];"
        "return new Set([...pre.querySelectorAll('[data-match]')]"
        ".map((e) => e.dataset.match)).size;", index)


def marks_by_match(index):
    """Each match marked in sample index's text: its number and its marked text."""
    return driver.execute_script("""
        const marked = {};
        const pre = document.querySelectorAll('.sample-view pre')[arguments[0]];
        for (const node of pre.querySelectorAll('[data-match]')) {
          marked[node.dataset.match] = (marked[node.dataset.match] || '') + node.textContent;
        }
        return marked;""", index)


def cli_match_lines(expression, text, *flags):
    """fennick-cli --all's lines, match by match, each as the page decodes it."""
    status, out = cli("--all", *flags, "--", expression, text)
    assert status in (0, 1), (expression, text, status)
    groups = len(cli_matches(expression, text, *flags)[0])
    lines = [line.decode("utf-8", "replace") for line in out.split(b"\n")[:-1]]
    return [lines[i:i + groups] for i in range(0, len(lines), groups)]


def open_panel(name):
    """Opens a panel (a details element) if it is closed, and waits for its results."""
    panel = driver.find_element(By.CSS_SELECTOR, f"details.panel[data-panel='{name}']")
    if panel.get_attribute("open") is None:
        panel.find_element(By.TAG_NAME, "summary").click()
    wait_until_idle()
    return panel


def explained_parts():
    """The explanation tree flattened parent first: (depth, words, start, end)."""
    return driver.execute_script("""
        const rows = [];
        const walk = (list, depth) => {
          for (const item of list.children) {
            const part = item.querySelector(':scope > .part');
            rows.push([depth, part.textContent, Number(part.dataset.start),
                       Number(part.dataset.end)]);
            const inner = item.querySelector(':scope > ul');
            if (inner) walk(inner, depth + 1);
          }
        };
        const top = document.querySelector('#explanation > ul');
        if (top) walk(top, 0);
        return rows;""")


def step_count():
    return int(field("step-slider").get_attribute("max")) + 1


def go_to_step(i):
    driver.execute_script(
        "const slider = document.getElementById('step-slider'); slider.value = arguments[0];"
        "slider.dispatchEvent(new Event('input', {bubbles: true}));", i)


def step_line():
    return driver.find_element(By.CSS_SELECTOR, "#step-info .step-line").text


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

# options checked, expression, text, result lines
OPTION_CASES = [
    # UTF-8: '.' and a set take a whole character, a quantifier repeats one
    (["opt-utf8"], "(.)$", "caf\u00e9", ["\u00e9", "\u00e9"]),
    (["opt-utf8"], "c(af.)", "caf\u00e9 au lait", ["caf\u00e9", "af\u00e9"]),
    (["opt-utf8"], "[\u00e0-\u00fc]+", "na\u00efve \u00e9t\u00e9", ["\u00ef"]),
    (["opt-utf8"], "\u00e9+", "\u00e9\u00e9\u00e9!", ["\u00e9\u00e9\u00e9"]),
    ([], "\u00e9+", "\u00e9\u00e9!", ["\u00e9"]),
    # case-insensitive, on bytes and with Unicode's folding under UTF-8
    (["opt-icase"], "sherlock", "Mr SHERLOCK Holmes", ["SHERLOCK"]),
    (["opt-icase", "opt-utf8"], "(\u00e9)t\u00e9", "\u00c9T\u00c9", ["\u00c9T\u00c9", "\u00c9"]),
    # multi-line: ^ and $ at every line's ends
    (["opt-multiline"], "^b.$", "abc\nbd\nbe", ["bd"]),
    ([], "^b.$", "abc\nbd\nbe", ["No match"]),
    (["opt-multiline", "opt-icase", "opt-utf8"], "^(\u00e9)$", "x\n\u00c9\n", ["\u00c9", "\u00c9"]),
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


# expression, its samples: every match of each, as fennick-cli --all finds them
ALL_MATCHES = [
    ("(a)|b", ["abcab", "", "xyz"]),
    # empty matches: the next search starts one byte further
    ("x*", ["axxb", ""]),
    ("", ["ab"]),
    ("$", ["abc"]),
    # byte offsets past non-ASCII characters, and a group inside a repeat
    ("(\u00e9|e)+", ["e\u00e9\u00e9 caf\u00e9 \U0001F98Ae"]),
    ("\\<(\\w)\\w*", ["the quick, brown fox"]),
    ("(\\d+)(-(\\d+))?", ["1-2 34 5-67-8"]),
]


# expression, samples, template: each sample replaced as fennick-cli --replace does
REPLACEMENTS = [
    ("(\\w+)@(\\w+)", ["mail bob@example or ann@test", "none here"], "$2:$1"),
    ("x*", ["axxb"], "[$0]"),
    ("(a)|(b)", ["abc"], "<$1|${2}>$$"),
    ("\u00e9", ["caf\u00e9 \u00e9t\u00e9"], "e"),
    ("", ["ab"], "-"),
]

# expressions explained as fennick-cli --explain does
EXPLAINED = [
    "a(b|c)+d$",
    "^\\<[^a-c]*\\>.?",
    "(a)(b(c))|\\d\\W",
    "",
    "caf\u00e9",
]

# expression, text: each step of the first search as fennick-cli --trace prints it
TRACED = [
    ("a(b|c)+d", "xabd"),
    ("x*", ""),
    ("(a|ab)c", "abc"),
    ("\\<b", "a b"),
    ("z", "abc"),
]


class PageTest(unittest.TestCase):
    def need_panel_exports(self):
        """The replacement, explanation and trace come from the module's own
        exports; a module built before they were added is skipped, loudly."""
        with open(os.path.join(WEB_DIR, "fennick_api.js"), encoding="utf-8") as api:
            if "function fennickExplain" not in api.read():
                self.skipTest("this module has no replacement, explanation or trace exports")

    def setUp(self):
        driver.set_window_size(*DESKTOP_SIZE)
        driver.get(page_url())
        WebDriverWait(driver, RESULT_WAIT_S).until(
            lambda d: field("version").text != "")

    # ---- Results as the dialog shows them --------------------------------------

    def test_result_lines_and_highlights(self):
        set_options()  # the dialog's own search, on bytes
        for expression, text, lines, groups in CASES:
            with self.subTest(expression=expression, text=text):
                try_it(expression, text)
                self.assertEqual(result_lines(), lines)
                self.assertEqual(selected_line(), 0)
                self.assertEqual(highlighted(), groups)
                self.assertEqual(field("message").text, "")

    def test_the_page_starts_in_utf8_and_each_option_changes_the_search(self):
        self.assertEqual(page_flags(), ["--utf8"])
        for checked, expression, text, lines in OPTION_CASES:
            with self.subTest(options=checked, expression=expression, text=text):
                set_options(*checked)
                try_it(expression, text)
                self.assertEqual(result_lines(), lines)
                status, out = cli(*page_flags(), "--", expression, text)
                self.assertEqual(result_lines(), out.decode("utf-8", "replace").splitlines())
                self.assertEqual(listed_matches(), cli_matches(expression, text, *page_flags()))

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

    # ---- Every match of several samples ---------------------------------------------

    def test_every_match_of_each_sample_is_that_of_the_command_line(self):
        for expression, samples in ALL_MATCHES:
            with self.subTest(expression=expression):
                type_into("expression", expression)
                set_samples(samples)
                counts = [e.text for e in driver.find_elements(By.CSS_SELECTOR,
                                                                ".sample-view .count")]
                for i, text in enumerate(samples):
                    show_sample(i)
                    expected = cli_matches(expression, text, *page_flags())
                    self.assertEqual(listed_matches(), expected, text)
                    self.assertEqual(marked_matches(i), len(expected), text)
                    self.assertEqual(counts[i], {0: "No match", 1: "1 match"}.get(
                        len(expected), f"{len(expected)} matches"))

    def test_choosing_a_match_shows_its_lines_and_the_first_shows_the_dialogs(self):
        try_it("(a)|(b)", "xab")
        driver.find_elements(By.CSS_SELECTOR, "#matches li")[1].click()
        self.assertEqual(result_lines(), ["b", "-", "b"])
        self.assertEqual(highlighted(), {"0": "b", "2": "b"})
        driver.find_elements(By.CSS_SELECTOR, "#highlight [data-match='0']")[0].click()
        self.assertEqual(result_lines(), ["a", "a", "-"])
        self.assertEqual(highlighted(), {"0": "a", "1": "a"})

    def test_samples_are_added_and_removed_each_with_its_own_matches(self):
        type_into("expression", "o+")
        field("add-sample").click()
        self.assertEqual(len(sample_fields()), 2)
        # one click gives a new sample, ready for typing
        driver.switch_to.active_element.send_keys("foo boo")
        field("add-sample").click()
        driver.switch_to.active_element.send_keys("o")
        wait_until_idle()
        counts = lambda: [e.text for e in driver.find_elements(By.CSS_SELECTOR,
                                                                ".sample-view .count")]
        self.assertEqual(counts(), ["No match", "2 matches", "1 match"])
        removes = driver.find_elements(By.CSS_SELECTOR, "#samples .remove-sample")
        self.assertEqual(len(removes), 2)  # the first sample is the dialog's Match field
        removes[0].click()
        wait_until_idle()
        self.assertEqual([f.get_attribute("value") for f in sample_fields()], ["", "o"])
        self.assertEqual(counts(), ["No match", "1 match"])

    def test_a_long_sample_has_every_match_marked_and_listed_as_it_scrolls(self):
        # Long enough to be marked piece by piece, and listed batch by batch.
        text = "x" * 50000 + "(b) " * 250 + "y" * 20000
        type_into("expression", r"\((b)\)")
        put_into("match", text)
        wait_until_idle()
        self.assertEqual(field("highlight").text, text)
        for _ in range(10):
            driver.execute_script(
                "const list = document.getElementById('matches');"
                "list.scrollTop = list.scrollHeight;")
            if len(listed_matches()) == 250:
                break
            time.sleep(0.2)
        self.assertEqual(listed_matches(), cli_matches(r"\((b)\)", text, *page_flags()))
        pre = field("highlight")
        driver.execute_script("arguments[0].scrollTop = arguments[0].scrollHeight / 2;", pre)
        WebDriverWait(driver, RESULT_WAIT_S).until(lambda d: marked_matches(0) > 0)
        for _ in range(40):
            if marked_matches(0) == 250:
                break
            driver.execute_script("arguments[0].scrollTop += 200;", pre)
            time.sleep(0.05)
        self.assertEqual(marked_matches(0), 250)
        driver.find_elements(By.CSS_SELECTOR, "#matches li")[249].click()
        self.assertEqual(highlighted(), {"0": "(b)", "1": "b"})
        self.assertEqual(result_lines(), ["(b)", "b"])
        # the first match, chosen before, is marked as any other now
        self.assertEqual(driver.execute_script(
            "return [...new Set([...document.querySelectorAll('#highlight mark.chosen')]"
            ".map((e) => e.dataset.match))];"), ["249"])

    def test_a_long_samples_marks_are_those_of_the_answer_at_hand(self):
        # The pieces of a long text stay from one answer to the next while they
        # hold the same text; marks an older answer left on them must go. The
        # chosen match is at the start, in sight; the others far below it.
        text = "(b) " * 50 + "x" * 50000 + "(b) " * 250 + "y" * 20000

        def scroll_through():
            """Every match marked as the text scrolls by: number to marked text."""
            marked = {}
            driver.execute_script("arguments[0].scrollTop = 0;", pre)
            for _ in range(80):
                time.sleep(0.05)
                marked.update(marks_by_match(0))
                if driver.execute_script("arguments[0].scrollTop += 1500;"
                                         "return arguments[0].scrollTop + "
                                         "arguments[0].clientHeight >= arguments[0].scrollHeight;",
                                         pre):
                    time.sleep(0.1)
                    marked.update(marks_by_match(0))
                    break
            return marked

        type_into("expression", r"\((b)\)")
        put_into("match", text)
        wait_until_idle()
        pre = field("highlight")
        # then the marked matches out of sight, and an answer with other matches
        driver.execute_script("arguments[0].scrollTop = arguments[0].scrollHeight * 0.71;", pre)
        WebDriverWait(driver, RESULT_WAIT_S).until(lambda d: marked_matches(0) > 100)
        driver.execute_script("arguments[0].scrollTop = 0;", pre)
        edits = [("the expression", r"b\)", text),
                 ("the text's end", r"b\)", text + "(b)"),
                 ("the text's middle", r"b\)", text[:50300] + text[51000:]),
                 ("the text's start", r"\(b", "z" + text)]
        for name, expression, sample in edits:
            with self.subTest(edit=name):
                if field("expression").get_attribute("value") != expression:
                    put_into("expression", expression)  # one answer after the other
                if field("match").get_attribute("value") != sample:
                    put_into("match", sample)
                wait_until_idle()
                found = cli_matches(expression, sample, *page_flags())
                for number, marked in marks_by_match(0).items():
                    start, end = found[int(number)][0]
                    self.assertEqual(marked, sample[start:end], number)
                self.assertEqual(scroll_through(),
                                 {str(m): sample[s[0][0]:s[0][1]] for m, s in enumerate(found)})

    def test_a_sample_edited_step_by_step_keeps_the_command_lines_matches(self):
        # The worker keeps the bytes of a sample's unchanged ASCII beginning
        # from one search to the next: each edit must still give every match.
        type_into("expression", "ab|\u00e9")
        for text in ["ab ab", "ab ab\u00e9 ab", "ab \u00e9 ab", "ab ab ab", "xab ab ab",
                     "xab ab ab\U0001f600ab", "xab"]:
            with self.subTest(text=text):
                put_into("match", text)
                wait_until_idle()
                self.assertEqual(listed_matches(), cli_matches("ab|\u00e9", text, *page_flags()))

    def test_a_chosen_matchs_lines_decode_its_bytes_as_the_command_line(self):
        # A match's text is made from its bytes alone, also where a byte
        # search cuts a character.
        cases = [((), ".", "a\u00e9\u20ac\U0001f600"),
                 ((), "..", "a\u00e9\u20ac"),
                 ((), "(\u00e9|\u20ac)(x)?", "x\u00e9\u20ac\u00e9x"),
                 (("opt-utf8",), "(.)(.)", "a\u00e9\u20ac\U0001f600b"),
                 (("opt-utf8",), "\u00e9+", "\u20ac" * 3000 + "\u00e9\u00e9 \u00e9" + "a" * 9000)]
        for options, expression, text in cases:
            with self.subTest(expression=expression, text=text[:20]):
                set_options(*options)
                type_into("expression", expression)
                put_into("match", text)
                wait_until_idle()
                expected = cli_match_lines(expression, text, *page_flags())
                for m in range(1, len(expected)):
                    driver.find_elements(By.CSS_SELECTOR, "#matches li")[m].click()
                    self.assertEqual(result_lines(), expected[m], m)

    # ---- The shareable link ---------------------------------------------------------------

    def test_link_restores_the_setup_exactly(self):
        rng = random.Random(19)
        long_text = "".join(rng.choice("ab \u00e9\u65e5\n\U0001F98A") for _ in range(40000))
        samples = ["tab\there\nline feed, # % & + = ? and \u00e9\U0001F98A", "",
                   "a NUL \u0000 inside", long_text]
        expression = "(\u00e9|#)+%?"
        type_into("expression", expression)
        set_samples(samples)
        set_options("opt-icase", "opt-multiline")
        field("reference-panel").find_element(By.TAG_NAME, "summary").click()
        field("program-panel").find_element(By.TAG_NAME, "summary").click()
        open_panel("replace")
        type_into("replacement", "<$1> ${0}$$ \u00e9")
        show_sample(3)
        before = listed_matches()
        field("copy-link").click()
        WebDriverWait(driver, RESULT_WAIT_S).until(
            lambda d: "#" in field("share-link").get_attribute("value"))
        link = field("share-link").get_attribute("value")
        self.assertLess(len(link), 100000)  # deflated: the long text is no burden
        driver.get("about:blank")
        driver.get(link)
        wait_until_idle()
        self.assertEqual(field("expression").get_attribute("value"), expression)
        self.assertEqual([f.get_attribute("value") for f in sample_fields()], samples)
        self.assertEqual(field("replacement").get_attribute("value"), "<$1> ${0}$$ \u00e9")
        self.assertEqual(page_flags(), ["-i", "--multiline"])
        self.assertEqual(field("reference-panel").get_attribute("open"), "true")
        self.assertEqual(field("replace-panel").get_attribute("open"), "true")
        self.assertIsNone(field("program-panel").get_attribute("open"))
        show_sample(3)
        self.assertEqual(listed_matches(), before)

    def test_a_damaged_link_says_so_and_leaves_the_page_usable(self):
        driver.get(page_url() + "#z=not-deflate-data")
        wait_until_idle()
        self.assertTrue(field("link-note").text.startswith("The address holds no setup"))
        try_it("b", "ab")
        self.assertEqual(result_lines(), ["b"])

    # ---- The quick reference ----------------------------------------------------------------

    def reference_buttons(self):
        return {button.text: button
                for button in driver.find_elements(By.CSS_SELECTOR, "#quick-reference button")}

    def test_quick_reference_puts_a_construct_where_the_cursor_is(self):
        field("reference-panel").find_element(By.TAG_NAME, "summary").click()
        field("match").send_keys("xaby1")
        for expression, selection, construct, after in [
                ("ab", (1, 2), "(x)", "a(b)"),   # around the selection
                ("xy", (0, 2), "[abc]", "[xy]"),
                ("ab", (2, 2), "\\d", "ab\\d"),
                ("ab", (0, 0), "^", "^ab"),
                ("ab", (1, 1), "x+", "a+b")]:
            with self.subTest(construct=construct, expression=expression):
                driver.execute_script(
                    "arguments[0].value = arguments[1];"
                    "arguments[0].setSelectionRange(arguments[2], arguments[3]);",
                    field("expression"), expression, *selection)
                self.reference_buttons()[construct].click()
                self.assertEqual(field("expression").get_attribute("value"), after)
                wait_until_idle()
                status, out = cli(*page_flags(), "--", after, "xaby1")
                self.assertEqual(result_lines(), out.decode("utf-8").splitlines())

    def test_every_example_in_the_quick_reference_compiles(self):
        for shown in self.reference_buttons():
            with self.subTest(example=shown):
                status, out = cli(*page_flags(), "--", shown, "")
                self.assertIn(status, (0, 1), out)

    # ---- An expression that does not compile -------------------------------------------------

    def test_error_offset_and_caret_are_those_of_the_command_line(self):
        field("match").send_keys("x")
        for expression in ["ab(c", "a[z-a]", "a**", "x\\", "(a))", "caf\u00e9(", "\u00e9**"]:
            with self.subTest(expression=expression):
                type_into("expression", expression)
                wait_until_idle()
                status, out = cli(*page_flags(), "--why", "--", expression, "x")
                self.assertEqual(status, 2)
                why = out.decode("utf-8", "replace").splitlines()[1]
                self.assertEqual(field("error-why").text + ":", why)
                offset = int(why.rsplit(" ", 1)[1].rstrip(":"))
                caret = field("error-caret").text.split("\n")
                self.assertEqual(caret[0], expression)
                self.assertEqual(caret[1],
                                 " " * len(expression.encode()[:offset].decode()) + "^")
                self.assertEqual(field("status").text, "")
        type_into("expression", "x")
        wait_until_idle()
        self.assertFalse(field("expression-error").is_displayed())
        self.assertTrue(field("status").text.startswith("Searched in"))

    # ---- The replacement ------------------------------------------------------------

    def test_replacement_of_each_sample_is_that_of_the_command_line(self):
        self.need_panel_exports()
        open_panel("replace")
        for expression, samples, template in REPLACEMENTS:
            with self.subTest(expression=expression, template=template):
                type_into("expression", expression)
                type_into("replacement", template)
                set_samples(samples)
                shown = driver.execute_script(
                    "return [...document.querySelectorAll('#replaced pre')]"
                    ".map((pre) => pre.textContent);")
                expected = []
                for text in samples:
                    status, out = cli("--replace", template, "--", expression, text)
                    self.assertIn(status, (0, 1))
                    expected.append(out.decode("utf-8")[:-1])  # the line feed it ends with
                self.assertEqual(shown, expected)
                self.assertFalse(field("replacement-error").is_displayed())

    def test_a_faulty_template_shows_where_as_the_command_line_does(self):
        self.need_panel_exports()
        open_panel("replace")
        type_into("expression", "(a)b")
        field("match").send_keys("ab")
        for template in ["$2", "x$", "a$b", "${1", "${12}", "\u00e9$x"]:
            with self.subTest(template=template):
                type_into("replacement", template)
                wait_until_idle()
                status, out = cli("--replace", template, "--", "(a)b", "ab")
                self.assertEqual(status, 2)
                error = subprocess.run([cli_path(), "--replace", template, "--", "(a)b", "ab"],
                                       capture_output=True).stderr.decode("utf-8")
                words = error.split("--replace: ", 1)[1].split("\n", 1)[0]  # "..., at offset N:"
                self.assertEqual(field("replacement-why").text, "Why: " + words[:-1])
                offset = int(words.rsplit(" ", 1)[1].rstrip(":"))
                caret = field("replacement-caret").text.split("\n")
                self.assertEqual(caret, [template,
                                         " " * len(template.encode()[:offset].decode()) + "^"])
                self.assertEqual(driver.find_elements(By.CSS_SELECTOR, "#replaced pre"), [])
        type_into("replacement", "<$1>")
        wait_until_idle()
        self.assertFalse(field("replacement-error").is_displayed())
        self.assertEqual(field("replaced").text, "<a>")

    # ---- The explanation --------------------------------------------------------------

    def test_explanation_is_that_of_the_command_line(self):
        self.need_panel_exports()
        for expression in EXPLAINED:
            with self.subTest(expression=expression):
                type_into("expression", expression)
                wait_until_idle()
                parts = explained_parts()
                status, out = cli("--explain", "--", expression)
                self.assertEqual(status, 0)
                lines = out.splitlines()
                self.assertEqual(len(parts), len(lines))
                source = expression.encode()
                # each line: the indented words, then in a column the bytes the part stands for
                for (depth, words, start, end), line in zip(parts, lines):
                    head = ("  " * depth + words).encode()
                    self.assertTrue(line.startswith(head), (line, head))
                    rest = line[len(head):]
                    column = source[start:end]
                    self.assertTrue(rest.endswith(column), (line, column))
                    gap = rest[:len(rest) - len(column)]
                    self.assertEqual(gap.strip(b" "), b"", line)
                    self.assertTrue(len(gap) >= 2 or column == b"", line)

    def test_pointing_at_a_part_marks_it_in_the_expression(self):
        self.need_panel_exports()
        type_into("expression", "a(b|c\u00e9)+$")
        wait_until_idle()
        marked = lambda: driver.execute_script(
            "const m = document.querySelector('#explained-expression mark');"
            "return m ? m.textContent : null;")
        parts = {words: element for element in
                 driver.find_elements(By.CSS_SELECTOR, "#explanation .part")
                 for words in [element.text]}
        for words, expected in [("one or more of", "(b|c\u00e9)+"), ("group 1", "(b|c\u00e9)"),
                                ("end of text", "$")]:
            with self.subTest(part=words):
                ActionChains(driver).move_to_element(parts[words]).perform()
                self.assertEqual(marked(), expected)
        self.assertEqual(field("explained-expression").text, "a(b|c\u00e9)+$")
        type_into("expression", "(")
        wait_until_idle()
        self.assertEqual(explained_parts(), [])

    # ---- The step debugger ------------------------------------------------------------

    def test_steps_are_those_of_the_command_line(self):
        self.need_panel_exports()
        open_panel("debugger")
        for expression, text in TRACED:
            with self.subTest(expression=expression, text=text):
                type_into("expression", expression)
                type_into("match", text)
                wait_until_idle()
                status, out = cli("--trace", "--", expression, text)
                expected = out.decode("utf-8").splitlines()
                self.assertEqual(step_count(), len(expected))
                shown = []
                for i in range(len(expected)):
                    go_to_step(i)
                    shown.append(step_line())
                self.assertEqual(shown, expected)

    def test_a_step_marks_its_node_and_position(self):
        self.need_panel_exports()
        open_panel("debugger")
        try_it("\u00e9(b|c)+d", "x\u00e9bcd")
        for i in range(step_count()):
            go_to_step(i)
            node, offset = (int(field("step-info").get_attribute("data-" + key))
                            for key in ("node", "offset"))
            listed = driver.find_element(By.CSS_SELECTOR, "#step-listing mark.current").text
            self.assertEqual(int(listed[:5]), node)
            before = driver.execute_script(
                "const range = document.createRange();"
                "range.setStart(document.getElementById('step-text'), 0);"
                "range.setEndBefore(document.getElementById('step-at'));"
                "return range.toString();")
            self.assertEqual(before, "x\u00e9bcd".encode()[:offset].decode("utf-8", "ignore"))
            if "LITERAL" in step_line():
                literal = step_line().split('"')[1]
                marked = driver.find_element(By.CSS_SELECTOR, "#step-expression mark").text
                self.assertEqual(marked, literal if literal != "\\xC3\\xA9" else "\u00e9")

    def test_stepping_forward_and_back_and_a_cut_trace(self):
        self.need_panel_exports()
        open_panel("debugger")
        try_it("a+b", "aab")
        go_to_step(0)
        first = step_line()
        self.assertFalse(field("step-back").is_enabled())
        field("step-forward").click()
        field("step-forward").click()
        self.assertEqual(field("step-slider").get_attribute("value"), "2")
        field("step-back").click()
        self.assertEqual(field("step-slider").get_attribute("value"), "1")
        field("step-back").click()
        self.assertEqual(step_line(), first)
        go_to_step(step_count() - 1)
        self.assertFalse(field("step-forward").is_enabled())
        self.assertTrue(step_line().endswith("  ended"))
        # more steps than are kept: the count of all, as --stats gives it
        text = "ab" * 6000
        put_into("match", text)
        type_into("expression", "(a|b)*(c|d)")
        wait_until_idle()
        done = subprocess.run([cli_path(), "--stats", "--trace", "--", "(a|b)*(c|d)", text],
                              capture_output=True)
        total = [line for line in done.stderr.decode().splitlines()
                 if line.startswith("stats: steps ")][0].split()[-1]
        self.assertEqual(step_count(), 100000)
        self.assertIn(f"({int(total):,} steps in all)", field("step-info").text)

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
        # '.*.*' before a failing end tries every split at every start: hours here,
        # on bytes (the search that counts its steps takes no shortcut).
        set_options()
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

    def test_keys_typed_while_searches_run_end_in_the_fields_own_results(self):
        # Each key comes while the search for the key before runs over a
        # megabyte: that search is ended, the spare worker takes the next.
        text = "quick brown fox " * 65536 + "the end"
        put_into("match", text)
        wait_until_idle()
        type_into("expression", "")
        wait_until_idle()
        for key in "[a-z]+ (f|e)":
            field("expression").send_keys(key)
            time.sleep(0.15)
        wait_until_idle()
        with tempfile.NamedTemporaryFile("w", suffix=".txt") as sample:
            sample.write(text)
            sample.flush()
            flags = page_flags()
            _, count = cli("--all", "--count", *flags, "--text-file", sample.name, "--",
                           "[a-z]+ (f|e)")
            _, first = cli(*flags, "--text-file", sample.name, "--", "[a-z]+ (f|e)")
        self.assertEqual(field("sample-views").find_element(By.CSS_SELECTOR, ".count").text,
                         f"{int(count):,} matches")
        self.assertEqual(result_lines(), first.decode().splitlines())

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
        labels = {element.get_attribute("for"): element.get_attribute("textContent").strip()
                  for element in driver.find_elements(By.TAG_NAME, "label")}
        # the dialog's two, then the page's own
        self.assertEqual(labels, {"expression": "Regular Expression", "match": "Match",
                                  "opt-icase": "Ignore case", "opt-utf8": "UTF-8",
                                  "opt-multiline": "Multi-line", "replacement": "Replace with"})
        results_label = field("results").get_attribute("aria-labelledby")
        self.assertEqual(field(results_label).text, "Results")
        self.assertEqual(field("try-it").text, "Try it!")

    def test_phone_width_needs_no_sideways_scrolling(self):
        driver.set_window_size(*PHONE_SIZE)
        try_it(r"(F|f)en+(ec|ick)", "The fennec fox")
        overflow = driver.execute_script(
            "return document.documentElement.scrollWidth - document.documentElement.clientWidth;")
        self.assertLessEqual(overflow, 0)

    # ---- Former bugs -----------------------------------------------------------------

    def test_former_bug_why_no_match_told_after_a_match(self):
        # The search after the last match fails, and its "why" was shown as if
        # the sample had no match.
        for expression, text in [("a(b|c)+", "xxabcbce"), ("(a|b)fox", "a bfox"), ("x", "x")]:
            with self.subTest(expression=expression):
                try_it(expression, text)
                self.assertEqual(field("why").text, "")
                self.assertEqual(driver.find_elements(By.ID, "furthest"), [])

    def test_former_bug_a_damaged_link_said_nothing(self):
        # Its message went to the message line, which the Try it that follows
        # empties at once.
        driver.get(page_url() + "#j=" + "e30")  # base64url of "{}": a setup with nothing in it
        wait_until_idle()
        self.assertEqual(field("expression").get_attribute("value"), "")
        driver.get(page_url() + "#j=not-json")
        wait_until_idle()
        self.assertIn("no setup this page can read", field("link-note").text)

    @classmethod
    def tearDownClass(cls):
        if SCREENSHOT_DIR:
            take_screenshots(SCREENSHOT_DIR)


def take_screenshots(directory):
    """The README's pictures: the page after a Try it, at desktop and phone width,
    then each panel on its own: every match of two samples, the explanation with
    a part pointed at, the replacement and the step debugger."""
    for size, name in [(DESKTOP_SIZE, "fennick-web.png"), (PHONE_SIZE, "fennick-web-phone.png")]:
        driver.set_window_size(*size)
        driver.get(page_url())
        WebDriverWait(driver, RESULT_WAIT_S).until(lambda d: field("version").text != "")
        try_it(r"(F|f)en+(ec|ick)", "The fennec fox")
        field("expression").click()
        driver.save_screenshot(os.path.join(directory, name))
    # Tall enough that each panel is whole in the window: a picture of an
    # element holds only what the window shows of it.
    driver.set_window_size(DESKTOP_SIZE[0], PANEL_SHOT_HEIGHT)
    driver.get(page_url())
    WebDriverWait(driver, RESULT_WAIT_S).until(lambda d: field("version").text != "")
    type_into("expression", r"(\w+)@(\w+)\.org")
    set_samples(["mail ann@fennec.org or bob@desert.org, not eve@sand.net",
                 "caf\u00e9@na\u00efve.org: no match in UTF-8's \\w, which is ASCII"])
    open_panel("replace")
    type_into("replacement", "$2 <$1>")
    wait_until_idle()
    field("sample-views").click()
    shots = [("match-view", "fennick-web-matches.png"), ("matches-view", "fennick-web-list.png"),
             ("replace-panel", "fennick-web-replace.png")]
    for element_id, name in shots:
        field(element_id).screenshot(os.path.join(directory, name))
    ActionChains(driver).move_to_element(
        [part for part in driver.find_elements(By.CSS_SELECTOR, "#explanation .part")
         if part.text == "group 2"][0]).perform()
    field("explain-panel").screenshot(os.path.join(directory, "fennick-web-explain.png"))
    open_panel("debugger")
    type_into("expression", "a(b|c)+d")
    set_samples(["xabcbd"])
    for _ in range(6):
        field("step-forward").click()
    field("debugger").screenshot(os.path.join(directory, "fennick-web-debugger.png"))


if __name__ == "__main__":
    arguments = sys.argv[1:]
    if "--screenshots" in arguments:
        at = arguments.index("--screenshots")
        SCREENSHOT_DIR = os.path.abspath(arguments[at + 1])
        del arguments[at:at + 2]
    if len(arguments) < 1:
        sys.exit(__doc__)
    WEB_DIR = os.path.abspath(arguments[0])
    unittest.main(argv=[sys.argv[0], "-v", *arguments[1:]])  # then unittest's own: -k NAME
