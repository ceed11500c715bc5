// The page's side of the workbench: reads the expression and its samples,
// hands each Try it to the search worker, and shows what comes back: the
// result lines, every match of each sample marked in its text, the match list,
// the chosen match's groups and spans, and the compiled program. It also keeps
// the whole setup in a link (the address's fragment) and offers the quick
// reference.
'use strict';

// Results follow the fields this long after the last key; after a quick
// search (its answer shown within kQuickSearchMs, as a megabyte's million
// matches are, on a busy machine too), a shorter pause: the search runs in
// the worker, and a key that comes while it runs hands the next search to the
// spare worker, so typing stays smooth.
const kLivePauseMs = 250;
const kQuickPauseMs = 100;
const kQuickSearchMs = 300;
// "Searching..." appears only for a search slower than this, so a quick one
// does not flicker.
const kBusyNoticeMs = 120;
// A span's text in the table is cut to this many characters.
const kSpanTextShown = 60;
// A match's text in the match list is cut to this many characters.
const kMatchTextShown = 40;
// Groups past this many share colours again.
const kGroupColours = 8;
// The match list grows by this many matches as it is scrolled: building all
// of a long text's matches at once would cost the page its speed.
const kMatchesPerBatch = 100;
// The search options the page offers, by checkbox id, as the engine's bits.
const kOptionBits = Object.freeze({'opt-icase': 1, 'opt-utf8': 2, 'opt-multiline': 4});
// The fragment that holds a setup: deflated JSON in base64url, or plain
// JSON in base64url where the browser cannot deflate.
const kLinkDeflated = 'z=';
const kLinkPlain = 'j=';

// What the worker's outcome numbers mean (fennick_api.js has the same).
const Outcome = Object.freeze({match: 0, noMatch: 1, regexpError: 2, refused: 3, templateError: 4});
const Why = Object.freeze({none: 0, mustText: 1, noStart: 2, furthest: 3});

const element = (id) => document.getElementById(id);
const expressionField = element('expression');
const samplesBox = element('samples');
const resultsBox = element('results');
const statusLine = element('status');
const messageLine = element('message');
const encoder = new TextEncoder();
const decoder = new TextDecoder('utf-8');

// ---- The worker ------------------------------------------------------------

let worker = null;   // the worker that searches
let spare = null;    // a second one, loaded, to take over from a worker ended mid-search
let pendingId = 0;   // the request whose answer the page waits for; 0 for none
let lastId = 0;
let liveTimer = 0;
let busyTimer = 0;
let restoring = false;  // a link is being read into the fields
let pendingTexts = [];  // the samples as the pending request sent them
let pendingSince = 0;   // when the pending request was sent
let lastSearchMs = Infinity;  // from request to answer shown, of the last search

const kNoWorkerMessage =
    'The search worker could not start. Opened straight from a file, a browser may refuse ' +
    'to run it: serve the page instead (make web).';

// A worker whose messages count while it is the page's worker. Throws where
// the browser runs no worker.
function newWorker() {
  const made = new Worker('worker.js');
  made.onmessage = (event) => {
    if (made === worker) {
      onWorkerMessage(event.data);
    }
  };
  made.onerror = (event) => {
    event.preventDefault();
    if (made !== worker) {
      made.terminate();
      spare = spare === made ? null : spare;
      return;
    }
    stopWorker();
    finishRequest();
    showMessage(kNoWorkerMessage);
  };
  return made;
}

function startWorker() {
  if (spare) {
    worker = spare;
    spare = null;
    startSpare();
    return;
  }
  try {
    worker = newWorker();
  } catch (error) {
    worker = null;
    showMessage(kNoWorkerMessage);
  }
}

// Loading a worker takes some 30 ms: the spare is loaded beforehand, once the
// page's own worker is ready, so that ending a search costs no wait.
function startSpare() {
  if (spare || !worker) {
    return;
  }
  try {
    spare = newWorker();
  } catch (error) {
    spare = null;
  }
}

function stopWorker() {
  if (worker) {
    worker.terminate();
    worker = null;
  }
}

function onWorkerMessage(data) {
  if (data.ready) {
    element('version').textContent = data.version;
    startSpare();
    return;
  }
  if (data.id === undefined) {
    if (data.failure) {
      showMessage(data.failure);
    }
    return;
  }
  if (data.id !== pendingId) {
    return;  // the answer to a request that a newer one replaced
  }
  const texts = pendingTexts;
  if (data.failure) {
    // The module may be left unusable: the next request gets a fresh worker.
    stopWorker();
    shown = null;
    clearResults();
    showMessage(data.failure);
  } else {
    showAnswer(data, texts);
    lastSearchMs = performance.now() - pendingSince;
  }
  finishRequest();
}

// ---- Running a Try it -----------------------------------------------------------

function sampleFields() {
  return [...samplesBox.querySelectorAll('textarea')];
}

function optionBits() {
  let bits = 0;
  for (const [id, bit] of Object.entries(kOptionBits)) {
    const box = element(id);
    if (box && box.checked) {
      bits |= bit;
    }
  }
  return bits;
}

function panelOpen(name) {
  const panel = document.querySelector('details.panel[data-panel="' + name + '"]');
  return !!panel && panel.open;
}

// What the open panels need beyond the matches: a closed panel costs nothing.
function panelWants() {
  const tracing = panelOpen('debugger');
  return {
    explain: panelOpen('explain') || tracing,
    replacement: panelOpen('replace') ? element('replacement').value : null,
    trace: tracing ? Math.min(activeSample, sampleFields().length - 1) : -1,
  };
}

function tryIt() {
  window.clearTimeout(liveTimer);
  liveTimer = 0;
  if (pendingId !== 0) {
    // The worker is busy with a search nobody waits for any more: end it.
    lastSearchMs = Math.max(lastSearchMs, performance.now() - pendingSince);
    stopWorker();
  }
  if (!worker) {
    startWorker();
    if (!worker) {
      showState();
      return;
    }
  }
  pendingId = ++lastId;
  pendingSince = performance.now();
  pendingTexts = sampleFields().map((field) => field.value);
  showState();
  window.clearTimeout(busyTimer);
  busyTimer = window.setTimeout(() => {
    statusLine.textContent = 'Searching\u2026';
  }, kBusyNoticeMs);
  worker.postMessage({id: pendingId, expression: expressionField.value, samples: pendingTexts,
                      options: optionBits(), want: panelWants()});
}

function finishRequest() {
  pendingId = 0;
  window.clearTimeout(busyTimer);
  if (statusLine.textContent === 'Searching\u2026') {
    statusLine.textContent = '';
  }
  showState();
}

function tryItSoon() {
  window.clearTimeout(liveTimer);
  liveTimer = window.setTimeout(tryIt, lastSearchMs <= kQuickSearchMs ? kQuickPauseMs : kLivePauseMs);
  showState();
}

// For people who script the page: busy while a search runs, waiting while a
// live Try it is due (or a link is being read), idle once the results show the
// fields as they are.
function showState() {
  statusLine.dataset.state =
      pendingId !== 0 ? 'busy' : liveTimer !== 0 || restoring ? 'waiting' : 'idle';
}

// ---- Bytes and characters -------------------------------------------------------

// UTF-8 length of the code point at text[index], and how many UTF-16 units it
// takes. A lone surrogate is encoded as U+FFFD, three bytes, as TextEncoder does.
function codePointSizes(text, index) {
  const unit = text.charCodeAt(index);
  if (unit < 0x80) return [1, 1];
  if (unit < 0x800) return [2, 1];
  if (unit >= 0xD800 && unit <= 0xDBFF && index + 1 < text.length) {
    const next = text.charCodeAt(index + 1);
    if (next >= 0xDC00 && next <= 0xDFFF) return [4, 2];
  }
  return [3, 1];
}

// A sample's byte offsets mapped to its characters, built in one pass: a
// start inside a character moves to its beginning (floor), an end inside one
// to its end (ceil). An ASCII text needs no table.
class CharMap {
  constructor(text) {
    this.text = text;
    this.ascii = !/[^\x00-\x7f]/.test(text);
    if (this.ascii) {
      return;
    }
    let bytes = 0;
    for (let i = 0; i < text.length;) {
      const [size, units] = codePointSizes(text, i);
      bytes += size;
      i += units;
    }
    this.index = new Int32Array(bytes + 1);
    this.starts = new Uint8Array(bytes + 1);
    let byte = 0;
    for (let i = 0; i < text.length;) {
      const [size, units] = codePointSizes(text, i);
      this.index.fill(i, byte, byte + size);
      this.starts[byte] = 1;
      byte += size;
      i += units;
    }
    this.index[bytes] = text.length;
    this.starts[bytes] = 1;
  }

  floor(offset) {
    if (this.ascii) return Math.min(offset, this.text.length);
    return offset >= this.index.length ? this.text.length : this.index[offset];
  }

  ceil(offset) {
    if (this.ascii) return Math.min(offset, this.text.length);
    if (offset >= this.index.length) return this.text.length;
    let at = offset;
    while (!this.starts[at]) ++at;
    return this.index[at];
  }

  // The offset of the first byte of the character that holds byte offset.
  charStart(offset) {
    if (this.ascii) return offset;
    let at = Math.min(offset, this.index.length - 1);
    while (!this.starts[at]) --at;
    return at;
  }

  // A byte span as characters, null when unset.
  span(start, end) {
    if (start < 0 || end < 0) return null;
    const from = this.floor(start);
    return [from, Math.max(from, this.ceil(end))];
  }
}

// ---- What was found ------------------------------------------------------------

// The last answer as the page shows it: one view per sample searched.
let shown = null;
let activeSample = 0;    // the sample whose matches the list shows
let selectedMatch = 0;   // the match of the active sample whose groups show

const kNotSearched = Object.freeze({groupCount: 0, matches: 0, spans: new Int32Array(0), result: 0,
                                    statistics: null, refused: '', notSearched: true});

// A text the last answer showed keeps its character map.
function sampleView(reply, text, before) {
  return {
    text,
    map: before && before.text === text ? before.map : new CharMap(text),
    found: reply,
  };
}

// The spans of match m of a sample, as [start, end] pairs.
function matchSpans(found, m) {
  const spans = [];
  const base = m * 2 * found.groupCount;
  for (let g = 0; g < found.groupCount; ++g) {
    spans.push([found.spans[base + 2 * g], found.spans[base + 2 * g + 1]]);
  }
  return spans;
}

// The text of a byte span of a sample, as its UTF-8 bytes decode. Of an
// ASCII sample a byte is a character; of any other, only the characters the
// span touches are encoded (a span may cut a character, whose bytes then read
// as U+FFFD, as fennick-cli's output shows them): a match list of a long text
// must not encode the whole of it.
function spanText(view, start, end) {
  const {map, text} = view;
  if (map.ascii) {
    return text.slice(start, end);
  }
  const first = map.charStart(start);
  const bytes = encoder.encode(text.slice(map.floor(first), map.ceil(end)));
  return decoder.decode(bytes.subarray(start - first, end - first));
}

// A match's result lines, as fennick-cli --all prints them: each span's text,
// "-" for a group that took no part.
function matchLines(view, spans) {
  return spans.map(([start, end]) => start < 0 ? '-' : spanText(view, start, end));
}

// ---- Showing the answer ---------------------------------------------------------

function showMessage(text) {
  messageLine.textContent = text;
}

function clearResults() {
  resultsBox.replaceChildren();
  resultsBox.removeAttribute('aria-activedescendant');
  element('legend').replaceChildren();
  element('sample-views').replaceChildren();
  showMatchList();
  element('spans').tBodies[0].replaceChildren();
  element('spans').hidden = true;
  element('listing').textContent = '';
  showExplanation(null);
  showReplaced(null, []);
  showTrace(null, []);
  showCompileError(null);
  showStatistics(null, false, null);
}

function showAnswer(answer, texts) {
  const refusedExpression = answer.outcome === Outcome.refused && answer.samples.length === 0 &&
      answer.errorDetail === '';
  showMessage(answer.outcome === Outcome.refused ? answer.message : '');
  const before = shown ? shown.views : [];
  shown = {
    answer,
    // After a regexp error nothing was searched: the texts show unmarked.
    views: texts.map((text, i) => sampleView(
        answer.samples.length > 0 ? answer.samples[i] : kNotSearched, text, before[i])),
    texts,
  };
  if (activeSample >= texts.length) {
    activeSample = 0;
  }
  selectedMatch = 0;
  if (refusedExpression) {
    clearResults();
    statusLine.textContent = '';
    return;
  }
  showCompileError(answer.outcome === Outcome.regexpError ? answer : null);
  showSampleViews();
  showChosen();
  showExplanation(answer);
  showReplaced(answer, texts);
  showTrace(answer, texts);
  statusLine.textContent = answer.outcome === Outcome.regexpError ||
      answer.outcome === Outcome.refused ? '' : 'Searched in ' + Math.round(answer.milliseconds) + ' ms';
}

// Everything that follows the chosen match: the result lines, the legend, the
// spans, the match list, the statistics and the listing's marked node.
function showChosen() {
  const {answer, views} = shown;
  const view = views[activeSample];
  const found = view ? view.found : null;
  const hasMatch = found && found.matches > 0;
  const spans = hasMatch ? matchSpans(found, selectedMatch) : [];
  if (answer.outcome === Outcome.regexpError) {
    showResultLines(answer.lines);
  } else if (view && view.found.refused) {
    showResultLines([]);
  } else if (activeSample === 0 && selectedMatch === 0 && answer.outcome !== Outcome.refused) {
    showResultLines(answer.lines);  // the dialog's own lines
  } else {
    showResultLines(hasMatch ? matchLines(view, spans) : ['No match']);
  }
  const charSpans = spans.map(([start, end]) => view.map.span(start, end));
  showLegend(spans, charSpans);
  showSpanTable(view, spans, charSpans);
  showMatchList();
  const statistics = found && !found.refused ? found.statistics : null;
  showListing(answer.listing, hasMatch ? null : statistics);
  showStatistics(statistics, hasMatch, view && !hasMatch ? furthestCharacter(view, statistics) : null);
}

// One child per line, in order, the first selected, as in the dialog's box.
function showResultLines(lines) {
  const items = lines.map((line, index) => {
    const item = document.createElement('li');
    item.id = 'result-' + index;
    item.setAttribute('role', 'option');
    item.textContent = line;
    if (line === '') {
      item.classList.add('empty-line');
    }
    return item;
  });
  resultsBox.replaceChildren(...items);
  selectResult(0, false);
}

// Scrolling the chosen line into sight forces a layout of the whole page,
// which a fresh answer over a long text cannot afford: only a key or a click
// that moves the selection scrolls.
function selectResult(index, scroll = true) {
  const items = resultsBox.children;
  if (items.length === 0) {
    resultsBox.removeAttribute('aria-activedescendant');
    return;
  }
  const chosen = Math.max(0, Math.min(index, items.length - 1));
  for (let i = 0; i < items.length; ++i) {
    items[i].setAttribute('aria-selected', i === chosen ? 'true' : 'false');
    items[i].classList.toggle('selected', i === chosen);
  }
  resultsBox.setAttribute('aria-activedescendant', items[chosen].id);
  if (scroll) {
    items[chosen].scrollIntoView({block: 'nearest'});
  }
}

function selectedResult() {
  return [...resultsBox.children].findIndex((item) => item.classList.contains('selected'));
}

// ---- An expression that does not compile ---------------------------------------

// The compiler's words and a caret under the expression where it stopped; the
// offset is a byte's, the caret goes under its character.
function showCompileError(answer) {
  const box = element('expression-error');
  expressionField.toggleAttribute('aria-invalid', !!answer);
  if (!answer || !answer.errorDetail) {
    box.hidden = true;
    element('error-caret').textContent = '';
    element('error-why').textContent = '';
    return;
  }
  const expression = expressionField.value;
  const offset = answer.errorOffset;
  let why = 'Why: ' + answer.errorDetail;
  let caret = '';
  if (offset >= 0) {
    why += ', at offset ' + offset;
    const at = new CharMap(expression).floor(offset);
    caret = expression + '\n' + ' '.repeat([...expression.slice(0, at)].length) + '^';
  }
  element('error-caret').textContent = caret;
  element('error-caret').hidden = caret === '';
  element('error-why').textContent = why;
  box.hidden = false;
}

// ---- The marked texts ---------------------------------------------------------------

function colourOf(group) {
  return group === 0 ? 'whole' : 'c' + (((group - 1) % kGroupColours) + 1);
}

const kEscapes = {'&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;'};
function escapeHtml(text) {
  return text.replace(/[&<>"]/g, (c) => kEscapes[c]);
}

// The group a stretch of text shows in: the narrowest span covering it, the
// later group on a tie (an inner group comes after its outer one).
function innermost(groups, charSpans) {
  let best = groups[0];
  for (const group of groups) {
    const width = charSpans[group][1] - charSpans[group][0];
    const bestWidth = charSpans[best][1] - charSpans[best][0];
    if (width < bestWidth || (width === bestWidth && group > best)) {
      best = group;
    }
  }
  return best;
}

// The chosen match cut at every span boundary: each covered piece a <mark>
// whose data-groups lists every group covering it, each empty span a marker
// with data-group. from and to bound it in characters.
function chosenMatchHtml(text, charSpans, from, to, m) {
  const clipped = charSpans.map((span) =>
    span && [Math.min(Math.max(span[0], from), to), Math.min(Math.max(span[1], from), to)]);
  const cuts = new Set([from, to]);
  clipped.forEach((span) => {
    if (span) {
      cuts.add(span[0]);
      cuts.add(span[1]);
    }
  });
  const points = [...cuts].sort((a, b) => a - b);
  let html = '';
  points.forEach((point, i) => {
    clipped.forEach((span, group) => {
      if (span && span[0] === point && span[1] === point) {
        html += '<span class="empty-span ' + colourOf(group) + '" data-group="' + group +
            '" data-match="' + m + '" title="group ' + group + ': empty, before character ' +
            point + '"></span>';
      }
    });
    if (i + 1 === points.length) {
      return;
    }
    const end = points[i + 1];
    const groups = [];
    clipped.forEach((span, group) => {
      if (span && span[0] <= point && end <= span[1]) {
        groups.push(group);
      }
    });
    const piece = escapeHtml(text.slice(point, end));
    html += groups.length === 0 ? piece
        : '<mark class="chosen ' + colourOf(innermost(groups, clipped)) + '" data-groups="' +
          groups.join(' ') + '" data-match="' + m + '">' + piece + '</mark>';
  });
  return html;
}

// Each match of a view in characters, [from, to) pairs, made once per answer.
// Two matches may cut one character between them: it shows in the first.
function charMatches(view) {
  if (view.charMatches) {
    return view.charMatches;
  }
  const {map, found} = view;
  const pairs = 2 * found.groupCount;
  if (map.ascii && pairs === 2) {
    // A byte is a character, and matches never overlap: the spans are the marks.
    view.charMatches = found.spans;
    return found.spans;
  }
  const marks = new Int32Array(2 * found.matches);
  if (map.ascii) {
    for (let m = 0; m < found.matches; ++m) {
      marks[2 * m] = found.spans[m * pairs];
      marks[2 * m + 1] = found.spans[m * pairs + 1];
    }
    view.charMatches = marks;
    return marks;
  }
  let cursor = 0;
  for (let m = 0; m < found.matches; ++m) {
    const from = Math.max(map.floor(found.spans[m * pairs]), cursor);
    const to = Math.max(map.ceil(found.spans[m * pairs + 1]), from);
    marks[2 * m] = from;
    marks[2 * m + 1] = to;
    cursor = to;
  }
  view.charMatches = marks;
  return marks;
}

// The first match that ends at or after character lo.
function firstMatchFrom(marks, lo) {
  let low = 0;
  let high = marks.length / 2;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (marks[2 * middle + 1] < lo) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

// Characters lo to hi of a sample with every match in them marked
// (data-match numbers them); the chosen one shows its groups. After no match,
// a mark where the attempt that got furthest failed. A mark that stands at hi
// belongs to the next stretch, unless hi ends the text.
function sampleHtml(view, chosen, furthest, lo, hi) {
  const {text, map, found} = view;
  const marks = charMatches(view);
  const last = hi === text.length;
  let html = '';
  let cursor = lo;
  for (let m = firstMatchFrom(marks, lo); m < found.matches; ++m) {
    const from = marks[2 * m];
    const to = marks[2 * m + 1];
    if (from > hi || (from === hi && !last) || (from === to && from < lo)) {
      if (from >= hi) break;
      continue;
    }
    const start = Math.max(from, lo);
    const end = Math.min(to, hi);
    html += escapeHtml(text.slice(cursor, start));
    if (m === chosen) {
      const charSpans = matchSpans(found, m).map(([s, e]) => map.span(s, e));
      html += chosenMatchHtml(text, charSpans, start, end, m);
    } else if (start === end) {
      html += '<span class="empty-span whole" data-match="' + m + '"></span>';
    } else {
      html += '<mark class="whole" data-match="' + m + '">' + escapeHtml(text.slice(start, end)) +
          '</mark>';
    }
    cursor = end;
  }
  if (furthest !== null && furthest >= lo && (furthest < hi || last)) {
    html += escapeHtml(text.slice(cursor, furthest)) +
        '<span class="furthest" id="furthest" title="the furthest an attempt got"></span>';
    cursor = furthest;
  }
  return html + escapeHtml(text.slice(cursor, hi));
}

function countText(found) {
  if (found.refused) return 'refused';
  if (found.notSearched) return 'not searched';
  if (found.result < 0) return 'stopped: an error';
  return found.matches === 0 ? 'No match' : plural(found.matches, 'match', 'matches');
}

// One view per sample, in order: its number, how many matches, its text. The
// blocks stay when the number of samples does, so a scrolled text stays put.
function showSampleViews() {
  const box = element('sample-views');
  if (!shown || shown.views.length === 0) {
    box.replaceChildren();
    return;
  }
  if (box.children.length !== shown.views.length) {
    box.replaceChildren(...shown.views.map((view, i) => sampleBlock(i)));
  }
  shown.views.forEach((view, i) => {
    box.children[i].querySelector('.count').textContent = countText(view.found);
    layOutSample(i);
  });
}

function sampleBlock(i) {
  const block = document.createElement('div');
  block.className = 'sample-view';
  block.dataset.sample = String(i);
  const title = document.createElement('h3');
  title.textContent = 'Sample ' + (i + 1) + ': ';
  const count = document.createElement('span');
  count.className = 'count';
  title.append(count);
  const pre = document.createElement('pre');
  pre.className = 'marks';
  pre.tabIndex = 0;
  if (i === 0) {
    pre.id = 'highlight';
    pre.setAttribute('aria-label', 'The text with every match marked');
  } else {
    pre.setAttribute('aria-label', 'Sample ' + (i + 1) + ' with every match marked');
  }
  block.append(title, pre);
  return block;
}

// ---- Long samples, marked piece by piece ----------------------------------------

// A long sample is marked in pieces of about this many characters, each as it
// scrolls into sight: a megabyte holds some 10^5 matches, and laying out that
// many marks at once would cost the page seconds. A shorter one is marked whole.
const kPieceChars = 2048;
const kMarkedWhole = 4 * kPieceChars;

// Where the pieces of a text begin, never inside a surrogate pair; the text's
// length closes the list.
function pieceStarts(text) {
  const starts = [0];
  for (let at = kPieceChars; at < text.length; at += kPieceChars) {
    const unit = text.charCodeAt(at);
    starts.push(unit >= 0xDC00 && unit <= 0xDFFF ? at + 1 : at);
  }
  starts.push(text.length);
  return starts;
}

// Puts a sample's text into its view: whole, or as plain pieces that get
// their marks when seen (and at once, for the pieces in sight and those that
// hold the chosen match or the furthest attempt). The pieces that hold the
// text they already held stay (piecesKept): only those that carry an older
// answer's marks are put back to plain text.
function layOutSample(i) {
  const view = shown.views[i];
  const pre = element('sample-views').children[i].querySelector('pre');
  const before = pre.piecesView;
  if (pre.pieceWatcher) {
    pre.pieceWatcher.disconnect();
    pre.pieceWatcher = null;
  }
  if (view.found.refused || view.found.notSearched || view.text.length <= kMarkedWhole) {
    pre.piecesView = null;
    markSample(i);
    return;
  }
  view.marked = new Set();
  view.pieces = pieceStarts(view.text);
  const kept = before ? piecesKept(before, view) : 0;
  view.seen = new Set(kept > 0 ? [...before.seen].filter((k) => k < kept) : []);
  if (kept > 0) {
    for (const k of before.marked) {
      if (k < kept && !view.seen.has(k)) {
        pre.children[k].textContent = view.text.slice(view.pieces[k], view.pieces[k + 1]);
      }
    }
  }
  while (pre.childNodes.length > kept) {
    pre.lastChild.remove();
  }
  const pieces = [];
  for (let k = kept; k + 1 < view.pieces.length; ++k) {
    const piece = document.createElement('span');
    piece.className = 'piece';
    piece.dataset.piece = String(k);
    piece.textContent = view.text.slice(view.pieces[k], view.pieces[k + 1]);
    pieces.push(piece);
  }
  pre.append(...pieces);
  pre.piecesView = view;
  pre.pieceWatcher = new IntersectionObserver((entries) => {
    if (!shown || shown.views[i] !== view) {
      return;  // a newer answer owns this text now
    }
    for (const entry of entries) {
      const k = Number(entry.target.dataset.piece);
      if (entry.isIntersecting) {
        view.seen.add(k);
        if (!view.marked.has(k)) {
          markPiece(i, k);
        }
      } else {
        view.seen.delete(k);
      }
    }
  }, {root: pre, rootMargin: '100% 0px'});
  for (const piece of pre.children) {
    pre.pieceWatcher.observe(piece);
  }
  markSample(i);
}

// How many of the pieces before laid out, from the first on, hold what the
// same pieces of view would: all of them while only the expression changes,
// those before the cursor while the text is typed.
function piecesKept(before, view) {
  const count = Math.min(before.pieces.length, view.pieces.length) - 1;
  const same = before.text === view.text;
  let k = 0;
  while (k < count && before.pieces[k + 1] === view.pieces[k + 1] &&
         (same || before.text.slice(before.pieces[k], before.pieces[k + 1]) ===
                  view.text.slice(view.pieces[k], view.pieces[k + 1]))) {
    ++k;
  }
  return k;
}

// The piece that holds character at.
function pieceOf(view, at) {
  let low = 0;
  let high = view.pieces.length - 2;
  while (low < high) {
    const middle = (low + high + 1) >> 1;
    if (view.pieces[middle] <= at) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  return low;
}

function chosenIn(i) {
  return i === activeSample ? selectedMatch : -1;
}

function furthestIn(i) {
  const view = shown.views[i];
  return i === activeSample && view.found.matches === 0
      ? furthestCharacter(view, view.found.statistics) : null;
}

function markPiece(i, k) {
  const view = shown.views[i];
  const pre = element('sample-views').children[i].querySelector('pre');
  pre.children[k].innerHTML =
      sampleHtml(view, chosenIn(i), furthestIn(i), view.pieces[k], view.pieces[k + 1]);
  view.marked.add(k);
}

// (Re)marks one sample's text: the chosen match only in the active sample. Of
// a long one, the pieces in sight and those that hold the chosen match or the
// furthest attempt.
function markSample(i) {
  const view = shown.views[i];
  const pre = element('sample-views').children[i].querySelector('pre');
  const active = i === activeSample;
  pre.parentElement.classList.toggle('active', active && shown.views.length > 1);
  if (view.found.refused || view.found.notSearched) {
    pre.textContent = view.text;
    return;
  }
  if (!view.pieces) {
    pre.innerHTML = sampleHtml(view, chosenIn(i), furthestIn(i), 0, view.text.length);
    return;
  }
  const held = new Set();  // the pieces that hold the chosen match or the furthest mark
  const chosen = chosenIn(i);
  if (chosen >= 0 && chosen < view.found.matches) {
    const marks = charMatches(view);
    const first = pieceOf(view, marks[2 * chosen]);
    const last = pieceOf(view, Math.max(marks[2 * chosen], marks[2 * chosen + 1] - 1));
    for (let k = first; k <= last; ++k) {
      held.add(k);
    }
  }
  const furthest = furthestIn(i);
  if (furthest !== null) {
    held.add(pieceOf(view, furthest));
  }
  // Those that held them before lose their marks; a piece out of sight with
  // old marks is marked anew when it comes into sight.
  const wanted = new Set([...view.seen, ...held, ...(view.held || [])]);
  wanted.forEach((k) => markPiece(i, k));
  view.held = held;
}

function showLegend(spans, charSpans) {
  const items = spans.map((span, group) => {
    const item = document.createElement('li');
    item.dataset.group = String(group);
    const swatch = document.createElement('span');
    swatch.className = 'swatch ' + colourOf(group);
    swatch.setAttribute('aria-hidden', 'true');
    let text = group === 0 ? 'whole match' : 'group ' + group;
    if (!charSpans[group]) {
      item.classList.add('no-part');
      text += ': took no part';
    } else if (span[0] === span[1]) {
      text += ': empty';
    }
    item.append(swatch, text);
    return item;
  });
  element('legend').replaceChildren(...items);
}

function cut(text, room) {
  return text.length > room ? text.slice(0, room) + '\u2026' : text;
}

function showSpanTable(view, spans, charSpans) {
  const rows = spans.map(([start, end], group) => {
    const row = document.createElement('tr');
    const span = charSpans[group];
    const shownText = span ? cut(view.text.slice(span[0], span[1]), kSpanTextShown) : '';
    const cells = [String(group), String(start), String(end), shownText];
    cells.forEach((value, i) => {
      const cell = document.createElement(i === 0 ? 'th' : 'td');
      if (i === 0) {
        cell.scope = 'row';
      }
      cell.textContent = value;
      row.append(cell);
    });
    if (!span) {
      row.classList.add('no-part');
      row.lastChild.textContent = 'took no part';
    }
    return row;
  });
  element('spans').tBodies[0].replaceChildren(...rows);
  element('spans').hidden = rows.length === 0;  // no match, no spans
}

// ---- The match list ---------------------------------------------------------------

// The match list of the active sample: one child per match, with its byte
// offsets as data-start and data-end, its text and its groups (each with its
// own data-start and data-end, -1 for a group that took no part). It is built
// a batch at a time, the next when the last one scrolls into sight, so that a
// hundred thousand matches cost no more than a few.
let listed = {view: null, count: 0, watcher: null};

function showMatchList() {
  const list = element('matches');
  const more = element('matches-more');
  const view = shown && shown.views[activeSample];
  element('matches-sample').textContent =
      shown && shown.views.length > 1 ? 'sample ' + (activeSample + 1) : 'the sample';
  if (listed.view === view && view) {
    selectListedMatch();
    return;
  }
  if (listed.watcher) {
    listed.watcher.disconnect();
  }
  listed = {view, count: 0, watcher: null};
  list.replaceChildren();
  list.setAttribute('role', 'listbox');
  more.hidden = true;
  if (!view || view.found.refused) {
    return;
  }
  listed.watcher = new IntersectionObserver((entries) => {
    if (entries.some((entry) => entry.isIntersecting)) {
      listMatchesUpTo(listed.count + kMatchesPerBatch);
    }
  }, {root: list, rootMargin: '0px 0px 50% 0px'});
  listMatchesUpTo(Math.max(kMatchesPerBatch, selectedMatch + 1));
  if (view.found.result < 0) {
    more.hidden = false;
    more.textContent = 'The searches stopped after these matches: ' + view.found.errorLine;
  }
}

// Lists the matches of the listed view up to count; the last item listed is
// watched for the next batch.
function listMatchesUpTo(count) {
  const {view} = listed;
  const found = view.found;
  const upTo = Math.min(count, found.matches);
  if (upTo <= listed.count) {
    return;
  }
  const items = [];
  for (let m = listed.count; m < upTo; ++m) {
    items.push(matchItem(view, m));
  }
  const list = element('matches');
  if (list.lastElementChild) {
    listed.watcher.unobserve(list.lastElementChild);
  }
  list.append(...items);
  listed.count = upTo;
  if (upTo < found.matches) {
    listed.watcher.observe(list.lastElementChild);
  }
}

function matchItem(view, m) {
  const spans = matchSpans(view.found, m);
  const item = document.createElement('li');
  item.dataset.start = String(spans[0][0]);
  item.dataset.end = String(spans[0][1]);
  item.dataset.match = String(m);
  item.tabIndex = -1;
  item.setAttribute('role', 'option');
  item.setAttribute('aria-selected', m === selectedMatch ? 'true' : 'false');
  item.classList.toggle('selected', m === selectedMatch);
  const lines = matchLines(view, spans);
  const where = document.createElement('span');
  where.className = 'where';
  where.textContent = spans[0][0] + '\u2013' + spans[0][1];
  const whole = document.createElement('q');
  whole.className = 'whole';
  whole.textContent = cut(lines[0], kMatchTextShown);
  item.append(where, ' ', whole);
  for (let g = 1; g < spans.length; ++g) {
    const group = document.createElement('span');
    group.className = 'group';
    group.dataset.group = String(g);
    group.dataset.start = String(spans[g][0]);
    group.dataset.end = String(spans[g][1]);
    if (spans[g][0] < 0) {
      group.textContent = g + ': -';
      group.classList.add('no-part');
    } else {
      group.append(g + ': ');
      const text = document.createElement('q');
      text.className = colourOf(g);
      text.textContent = cut(lines[g], kMatchTextShown);
      group.append(text);
    }
    item.append(' ', group);
  }
  return item;
}

// Moves the list's selection to the chosen match, listing up to it first.
function selectListedMatch() {
  if (!listed.view) {
    return;
  }
  listMatchesUpTo(selectedMatch + 1);
  for (const item of element('matches').querySelectorAll('li.selected')) {
    item.classList.remove('selected');
    item.setAttribute('aria-selected', 'false');
  }
  const item = element('matches').children[selectedMatch];
  if (item) {
    item.classList.add('selected');
    item.setAttribute('aria-selected', 'true');
  }
}

function chooseMatch(m) {
  if (!shown || m === selectedMatch) {
    return;
  }
  selectedMatch = m;
  markSample(activeSample);
  showChosen();
}

function chooseSample(i) {
  if (!shown || i === activeSample || i >= shown.views.length) {
    return;
  }
  const before = activeSample;
  activeSample = i;
  selectedMatch = 0;
  markSample(before);
  markSample(i);
  showChosen();
  if (panelOpen('debugger') && (!traced || traced.sample !== i)) {
    tryIt();  // the debugger follows the sample at hand
  }
}

// ---- The compiled program -------------------------------------------------------

// The listing's lines as they are, the node that failed furthest marked. A
// node line begins with its position in five columns.
function showListing(lines, statistics) {
  const failed = statistics && statistics.why === Why.furthest ? statistics.furthestNode : -1;
  const pieces = document.createDocumentFragment();
  lines.forEach((line, i) => {
    if (i > 0) {
      pieces.append('\n');
    }
    if (failed >= 0 && Number.parseInt(line.slice(0, 5), 10) === failed) {
      const mark = document.createElement('mark');
      mark.className = 'failed';
      mark.title = 'the node that failed furthest';
      mark.textContent = line;
      pieces.append(mark);
    } else {
      pieces.append(line);
    }
  });
  element('listing').replaceChildren(pieces);
}

// ---- What the search did ------------------------------------------------------

// The character at which the attempt that got furthest failed, or null.
function furthestCharacter(view, statistics) {
  if (!statistics || statistics.why !== Why.furthest || statistics.furthestOffset < 0) {
    return null;
  }
  return view.map.floor(statistics.furthestOffset);
}

function whyText(statistics, furthest) {
  switch (statistics.why) {
    case Why.mustText:
      return 'Why no match: the text never holds "' + statistics.mustText +
          '", which every match needs.';
    case Why.noStart:
      return 'Why no match: no position in the text can begin a match.';
    case Why.furthest:
      return 'Why no match: the attempt that got furthest matched up to byte ' +
          statistics.furthestOffset + ' (character ' + furthest + ', marked in the text), where ' +
          'node ' + statistics.furthestNode + ' (' + statistics.furthestNodeName + ') failed.';
    default:
      return '';
  }
}

function plural(count, one, many) {
  return count.toLocaleString('en') + ' ' + (count === 1 ? one : many);
}

function stepsText(statistics) {
  let text = plural(statistics.attempts, 'start position', 'start positions') + ' tried, ' +
      plural(statistics.steps, 'step', 'steps') + ', at most ' +
      plural(statistics.deepestBacktrack, 'pending choice', 'pending choices') + '.';
  if (statistics.memoUsed) {
    text += ' The failure memo stepped in (' + plural(statistics.memoBytes, 'byte', 'bytes') +
        '): this expression backtracks heavily on this text.';
  }
  return text;
}

// Why there was no match is told only when there was none: after the last
// match, the search that ended the run has its own why, of no interest.
function showStatistics(statistics, hasMatch, furthest) {
  const section = element('statistics');
  section.hidden = !statistics;
  element('why').textContent = statistics && !hasMatch ? whyText(statistics, furthest) : '';
  element('steps').textContent = statistics ? stepsText(statistics) : '';
}

// ---- Several samples ------------------------------------------------------------

function renumberSamples() {
  sampleFields().forEach((field, i) => {
    field.setAttribute('aria-label', 'Sample ' + (i + 1));
    const remove = field.parentElement.querySelector('.remove-sample');
    if (remove) {
      remove.setAttribute('aria-label', 'Remove sample ' + (i + 1));
    }
  });
}

// A new sample below the others; the first sample stays (it is the dialog's
// Match field), every other one can be removed.
function addSample(text) {
  const box = document.createElement('div');
  box.className = 'sample';
  const field = document.createElement('textarea');
  field.rows = 3;
  field.spellcheck = false;
  field.setAttribute('autocapitalize', 'off');
  field.setAttribute('autocorrect', 'off');
  field.value = text;
  const remove = document.createElement('button');
  remove.type = 'button';
  remove.className = 'remove-sample';
  remove.textContent = 'Remove';
  box.append(field, remove);
  samplesBox.append(box);
  renumberSamples();
  return field;
}

function removeSample(box) {
  const index = [...samplesBox.children].indexOf(box);
  box.remove();
  renumberSamples();
  if (activeSample >= index && activeSample > 0) {
    activeSample -= 1;
  }
}

function setSamples(texts) {
  const fields = sampleFields();
  fields.slice(1).forEach((field) => field.parentElement.remove());
  fields[0].value = texts.length > 0 ? texts[0] : '';
  texts.slice(1).forEach((text) => addSample(text));
  activeSample = 0;
}

// ---- The quick reference ----------------------------------------------------------

// The dialect in our own words: each row puts its construct into the
// expression (before and after go around the selection).
const kReference = [
  ['Characters', [
    ['a', 'a', '', 'the character a itself; every character but those below stands for itself'],
    ['.', '.', '', 'any one character, a line feed too'],
    ['\\.', '\\.', '', 'the character after the backslash, whatever it is (\\t is the letter t)'],
  ]],
  ['Sets and classes', [
    ['[abc]', '[', ']', 'any one character of those listed'],
    ['[a-z]', '[a-z', ']', 'any one character of the range'],
    ['[^abc]', '[^', ']', 'any one character that is not listed'],
    ['\\d', '\\d', '', 'a digit, 0 to 9'],
    ['\\w', '\\w', '', 'a word character: a letter, a digit or _'],
    ['\\s', '\\s', '', 'white space: space, tab, line feed and the like'],
    ['\\D \\W \\S', '\\D', '', 'an upper-case class letter takes every character the class does not'],
  ]],
  ['How many', [
    ['x*', '*', '', 'what stands before it, any number of times, as many as can be'],
    ['x+', '+', '', 'what stands before it, once or more, as many as can be'],
    ['x?', '?', '', 'what stands before it, or nothing'],
  ]],
  ['Groups and choices', [
    ['(x)', '(', ')', 'a group: its match is reported as group 1, 2, ... by its opening parenthesis'],
    ['a|b', '|', '', 'either side, the left one tried first'],
  ]],
  ['Positions', [
    ['^', '^', '', 'the start of the text'],
    ['$', '$', '', 'the end of the text'],
    ['\\<', '\\<', '', 'the start of a word'],
    ['\\>', '\\>', '', 'the end of a word: the next character is no word character, or the text ends there'],
  ]],
];

function buildQuickReference() {
  const box = element('quick-reference');
  for (const [title, rows] of kReference) {
    const heading = document.createElement('h3');
    heading.textContent = title;
    const list = document.createElement('dl');
    for (const [shownAs, before, after, words] of rows) {
      const term = document.createElement('dt');
      const button = document.createElement('button');
      button.type = 'button';
      button.className = 'insert';
      button.dataset.before = before;
      button.dataset.after = after;
      button.title = 'Put ' + before + after + ' into the expression';
      const code = document.createElement('code');
      code.textContent = shownAs;
      button.append(code);
      term.append(button);
      const meaning = document.createElement('dd');
      meaning.textContent = words;
      list.append(term, meaning);
    }
    box.append(heading, list);
  }
}

// Puts before and after around the expression field's selection, the cursor
// after the selection (inside a group or a set), and runs the Try it.
function insertConstruct(before, after) {
  const field = expressionField;
  const from = field.selectionStart ?? field.value.length;
  const to = field.selectionEnd ?? from;
  const selected = field.value.slice(from, to);
  field.value = field.value.slice(0, from) + before + selected + after + field.value.slice(to);
  const cursor = from + before.length + selected.length;
  field.focus();
  field.setSelectionRange(cursor, cursor);
  tryItSoon();
}

// ---- The explanation ---------------------------------------------------------------

// The expression as it stood when the answer was asked for, and its map from
// bytes to characters: the parts' offsets are bytes of its UTF-8.
let explained = null;

function showExplanation(answer) {
  const tree = element('explanation');
  const copy = element('explained-expression');
  const parts = answer && answer.explanation && answer.explanation.parts;
  explained = parts ? {expression: answer.expression, map: new CharMap(answer.expression), parts}
                    : null;
  if (!explained) {
    tree.replaceChildren();
    tree.dataset.state = answer && answer.outcome === Outcome.regexpError ? 'error' : 'none';
    copy.textContent = '';
    return;
  }
  tree.dataset.state = 'explained';
  tree.replaceChildren(partList(parts, 'tree'));
  markExpression(copy, explained, null);
}

// One level of the tree: each part its words, marking on hover what it
// stands for, with its own parts below it.
function partList(parts, role) {
  const list = document.createElement('ul');
  list.setAttribute('role', role);
  for (const part of parts) {
    const item = document.createElement('li');
    item.setAttribute('role', 'treeitem');
    const words = document.createElement('span');
    words.className = 'part';
    words.tabIndex = 0;
    words.dataset.start = String(part.start);
    words.dataset.end = String(part.end);
    words.dataset.kind = String(part.kind);
    words.textContent = part.words;
    item.append(words);
    if (part.parts && part.parts.length > 0) {
      item.append(partList(part.parts, 'group'));
    }
    list.append(item);
  }
  return list;
}

// The expression with the bytes start..end marked (none when span is null);
// an empty part shows as a thin mark between characters.
function markExpression(pre, source, span) {
  const text = source.expression;
  if (!span) {
    pre.textContent = text;
    return;
  }
  const from = source.map.floor(span[0]);
  const to = Math.max(from, source.map.ceil(span[1]));
  const mark = document.createElement('mark');
  mark.className = from === to ? 'part-mark empty-part' : 'part-mark';
  mark.textContent = text.slice(from, to);
  pre.replaceChildren(text.slice(0, from), mark, text.slice(to));
}

function onPartPointed(event) {
  const part = event.target.closest && event.target.closest('.part');
  if (!explained) {
    return;
  }
  for (const old of element('explanation').querySelectorAll('.part.pointed')) {
    old.classList.remove('pointed');
  }
  if (!part) {
    markExpression(element('explained-expression'), explained, null);
    return;
  }
  part.classList.add('pointed');
  markExpression(element('explained-expression'), explained,
                 [Number(part.dataset.start), Number(part.dataset.end)]);
}

// The innermost part whose code holds a node: what a trace step ran.
function partOfNode(parts, node) {
  for (const part of parts || []) {
    if (part.code_start <= node && node < part.code_end) {
      return partOfNode(part.parts, node) || part;
    }
  }
  return null;
}

// ---- The replacement ------------------------------------------------------------------

function showReplaced(answer, texts) {
  const box = element('replaced');
  const replaced = answer && answer.replaced;
  const failure = replaced && replaced.find((one) => one.outcome === Outcome.templateError);
  showTemplateError(failure || null);
  if (!replaced || failure) {
    box.replaceChildren();
    return;
  }
  box.replaceChildren(...replaced.map((one, i) => {
    const block = document.createElement('div');
    block.className = 'replaced-sample';
    if (texts.length > 1) {
      const title = document.createElement('h3');
      title.textContent = 'Sample ' + (i + 1);
      block.append(title);
    }
    const pre = document.createElement('pre');
    pre.dataset.sample = String(i);
    pre.dataset.outcome = one.outcome === Outcome.match ? 'match'
        : one.outcome === Outcome.noMatch ? 'no match' : 'refused';
    pre.textContent = one.outcome === Outcome.refused ? one.message : one.text;
    block.append(pre);
    return block;
  }));
}

// A template the engine refuses: its words and a caret under it where.
function showTemplateError(failure) {
  const box = element('replacement-error');
  const field = element('replacement');
  field.toggleAttribute('aria-invalid', !!failure);
  if (!failure) {
    box.hidden = true;
    return;
  }
  const template = field.value;
  let caret = '';
  let why = 'Why: ' + failure.message;
  if (failure.errorOffset >= 0) {
    why += ', at offset ' + failure.errorOffset;
    const at = new CharMap(template).floor(failure.errorOffset);
    caret = template + '\n' + ' '.repeat([...template.slice(0, at)].length) + '^';
  }
  element('replacement-caret').textContent = caret;
  element('replacement-caret').hidden = caret === '';
  element('replacement-why').textContent = why;
  box.hidden = false;
}

// ---- The step debugger --------------------------------------------------------------------

// A long text shows this many characters either side of the step's position.
const kStepContext = 400;
const kStepEvents = ['matched', 'failed', 'backtracked', 'ended'];

// The trace shown: its steps, the sample it searched, and the step at hand.
let traced = null;

function showTrace(answer, texts) {
  const trace = answer && answer.trace;
  const slider = element('step-slider');
  if (!trace) {
    traced = null;
    slider.max = '0';
    slider.value = '0';
    slider.disabled = true;
    element('step-forward').disabled = true;
    element('step-back').disabled = true;
    element('step-info').textContent = answer && answer.outcome === Outcome.regexpError
        ? 'Nothing to step through: the expression does not compile.' : '';
    element('step-expression').textContent = '';
    element('step-text').textContent = '';
    element('step-listing').textContent = '';
    return;
  }
  const text = texts[trace.sample];
  traced = {
    ...trace,
    recorded: trace.steps.length / 3,
    text,
    map: new CharMap(text),
    expression: {expression: answer.expression, map: new CharMap(answer.expression),
                 parts: answer.explanation && answer.explanation.parts},
    listing: answer.listing,
  };
  element('trace-sample').textContent =
      texts.length > 1 ? 'sample ' + (trace.sample + 1) : 'the sample';
  slider.disabled = traced.recorded === 0;
  slider.max = String(Math.max(0, traced.recorded - 1));
  slider.value = '0';
  showStep(0);
}

function stepLine(node, offset, event) {
  return String(node).padStart(5) + '  ' + traced.names[node] + '  ' + offset + '  ' +
      kStepEvents[event];
}

// Shows step i: its line as fennick-cli --trace prints it, its node marked in
// the expression and the listing, its position marked in the text.
function showStep(i) {
  if (!traced) {
    return;
  }
  const info = element('step-info');
  element('step-back').disabled = i <= 0;
  element('step-forward').disabled = i + 1 >= traced.recorded;
  if (traced.recorded === 0) {
    info.textContent = 'The search took no step.';
    return;
  }
  const node = traced.steps[3 * i];
  const offset = traced.steps[3 * i + 1];
  const event = traced.steps[3 * i + 2];
  element('step-slider').value = String(i);
  const line = document.createElement('code');
  line.className = 'step-line';
  line.textContent = stepLine(node, offset, event);
  let count = 'Step ' + (i + 1).toLocaleString('en') + ' of ' +
      traced.recorded.toLocaleString('en');
  if (traced.total > traced.recorded) {
    count += ' kept (' + plural(traced.total, 'step', 'steps') + ' in all)';
  }
  info.dataset.node = String(node);
  info.dataset.offset = String(offset);
  info.dataset.event = kStepEvents[event];
  info.replaceChildren(count + ': ', line);
  const part = partOfNode(traced.expression.parts, node);
  markExpression(element('step-expression'), traced.expression,
                 part ? [part.start, part.end] : null);
  showStepText(offset, event);
  showStepListing(node);
}

// The text around the step's position, a mark where the node ran.
function showStepText(offset, event) {
  const {text, map} = traced;
  const at = map.floor(offset);
  const from = Math.max(0, at - kStepContext);
  const to = Math.min(text.length, at + kStepContext);
  const marker = document.createElement('span');
  marker.className = 'step-at ' + kStepEvents[event];
  marker.id = 'step-at';
  marker.title = 'byte ' + offset;
  element('step-text').replaceChildren((from > 0 ? '\u2026' : '') + text.slice(from, at), marker,
                                       text.slice(at, to) + (to < text.length ? '\u2026' : ''));
}

function showStepListing(node) {
  const pieces = document.createDocumentFragment();
  let current = null;
  traced.listing.forEach((line, i) => {
    if (i > 0) {
      pieces.append('\n');
    }
    if (Number.parseInt(line.slice(0, 5), 10) === node) {
      current = document.createElement('mark');
      current.className = 'current';
      current.textContent = line;
      pieces.append(current);
    } else {
      pieces.append(line);
    }
  });
  const pre = element('step-listing');
  pre.replaceChildren(pieces);
  if (current) {
    // Within the listing's own box only: the page itself stays where it is.
    const top = current.offsetTop - pre.offsetTop;
    if (top < pre.scrollTop || top > pre.scrollTop + pre.clientHeight - current.offsetHeight) {
      pre.scrollTop = top - pre.clientHeight / 2;
    }
  }
}

function moveStep(by) {
  if (traced) {
    const i = Number(element('step-slider').value) + by;
    showStep(Math.max(0, Math.min(i, traced.recorded - 1)));
  }
}

// ---- The shareable link -----------------------------------------------------------

function openPanels() {
  return [...document.querySelectorAll('details.panel[open]')].map((panel) => panel.dataset.panel);
}

function setupState() {
  const options = {};
  for (const id of Object.keys(kOptionBits)) {
    const box = element(id);
    if (box) {
      options[id] = box.checked;
    }
  }
  const replacement = element('replacement');
  return {
    expression: expressionField.value,
    samples: sampleFields().map((field) => field.value),
    replacement: replacement ? replacement.value : '',
    options,
    panels: openPanels(),
  };
}

function applyState(state) {
  expressionField.value = typeof state.expression === 'string' ? state.expression : '';
  setSamples(Array.isArray(state.samples) ? state.samples.map(String) : ['']);
  const replacement = element('replacement');
  if (replacement && typeof state.replacement === 'string') {
    replacement.value = state.replacement;
  }
  for (const [id, checked] of Object.entries(state.options || {})) {
    const box = element(id);
    if (box && id in kOptionBits) {
      box.checked = !!checked;
    }
  }
  if (Array.isArray(state.panels)) {
    document.querySelectorAll('details.panel').forEach((panel) => {
      panel.open = state.panels.includes(panel.dataset.panel);
    });
  }
}

// base64url of bytes, and back; chunked so that a long text does not
// overflow the argument list.
function toBase64Url(bytes) {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  }
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

function fromBase64Url(text) {
  const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) {
    bytes[i] = binary.charCodeAt(i);
  }
  return bytes;
}

async function throughStream(bytes, stream) {
  const piped = new Blob([bytes]).stream().pipeThrough(stream);
  return new Uint8Array(await new Response(piped).arrayBuffer());
}

// The setup as a fragment. JSON keeps every character, a lone surrogate too
// (it writes it as an escape), so the texts come back exactly.
async function encodeSetup(state) {
  const json = encoder.encode(JSON.stringify(state));
  if (typeof CompressionStream === 'function') {
    return kLinkDeflated + toBase64Url(await throughStream(json, new CompressionStream('deflate-raw')));
  }
  return kLinkPlain + toBase64Url(json);
}

async function decodeSetup(fragment) {
  if (fragment.startsWith(kLinkDeflated)) {
    const bytes = fromBase64Url(fragment.slice(kLinkDeflated.length));
    return JSON.parse(decoder.decode(await throughStream(bytes, new DecompressionStream('deflate-raw'))));
  }
  if (fragment.startsWith(kLinkPlain)) {
    return JSON.parse(decoder.decode(fromBase64Url(fragment.slice(kLinkPlain.length))));
  }
  return null;
}

let ownFragment = '';  // the fragment this page wrote itself, not to be read back

async function copyLink() {
  const fragment = await encodeSetup(setupState());
  ownFragment = fragment;
  const url = new URL(window.location.href);
  url.hash = fragment;
  history.replaceState(null, '', url.href);
  const linkField = element('share-link');
  linkField.value = url.href;
  element('link-line').hidden = false;
  let note = 'Copied.';
  try {
    await navigator.clipboard.writeText(url.href);
  } catch (error) {
    note = 'Select it and copy it: the browser would not let the page do so.';
    linkField.select();
  }
  element('link-note').textContent = note + ' ' + plural(url.href.length, 'character', 'characters') + '.';
}

// Reads a setup from the address, if it holds one, and runs its Try it.
async function restoreFromAddress() {
  const fragment = window.location.hash.slice(1);
  if (fragment === '' || fragment === ownFragment) {
    return false;
  }
  restoring = true;
  showState();
  try {
    const state = await decodeSetup(fragment);
    if (state) {
      applyState(state);
      ownFragment = fragment;
    }
  } catch (error) {
    // Said beside the link, where the next Try it's message does not wipe it.
    element('share-link').value = window.location.href;
    element('link-note').textContent = 'The address holds no setup this page can read: ' +
        error.message;
    element('link-line').hidden = false;
  }
  restoring = false;
  tryIt();
  return true;
}

// ---- Wiring ---------------------------------------------------------------------

element('workbench').addEventListener('submit', (event) => {
  event.preventDefault();
  tryIt();
});
expressionField.addEventListener('input', tryItSoon);
samplesBox.addEventListener('input', tryItSoon);
samplesBox.addEventListener('focusin', (event) => {
  const index = sampleFields().indexOf(event.target);
  if (index >= 0) {
    chooseSample(index);
  }
});
samplesBox.addEventListener('click', (event) => {
  const remove = event.target.closest('.remove-sample');
  if (remove) {
    removeSample(remove.parentElement);
    tryIt();
  }
});
element('add-sample').addEventListener('click', () => {
  addSample('').focus();
  tryIt();
});
element('copy-link').addEventListener('click', () => {
  copyLink();
});
element('sample-views').addEventListener('click', (event) => {
  const block = event.target.closest('.sample-view');
  if (!block) {
    return;
  }
  chooseSample(Number(block.dataset.sample));
  const mark = event.target.closest('[data-match]');
  if (mark) {
    chooseMatch(Number(mark.dataset.match));
  }
});
element('matches').addEventListener('click', (event) => {
  const item = event.target.closest('li');
  if (item) {
    chooseMatch(Number(item.dataset.match));
  }
});
element('quick-reference').addEventListener('click', (event) => {
  const button = event.target.closest('button.insert');
  if (button) {
    insertConstruct(button.dataset.before, button.dataset.after);
  }
});
for (const id of Object.keys(kOptionBits)) {
  const box = element(id);
  if (box) {
    box.addEventListener('change', tryItSoon);
  }
}
element('explanation').addEventListener('mouseover', onPartPointed);
element('explanation').addEventListener('focusin', onPartPointed);
element('explanation').addEventListener('mouseleave', onPartPointed);
element('replacement').addEventListener('input', tryItSoon);
element('step-forward').addEventListener('click', () => moveStep(1));
element('step-back').addEventListener('click', () => moveStep(-1));
element('step-slider').addEventListener('input', () => showStep(Number(element('step-slider').value)));
// A panel opened asks for what it shows.
document.querySelectorAll('details.panel').forEach((panel) => {
  panel.addEventListener('toggle', () => {
    if (panel.open && !restoring && ['explain', 'replace', 'debugger'].includes(panel.dataset.panel)) {
      tryIt();
    }
  });
});
window.addEventListener('hashchange', () => {
  restoreFromAddress();
});

// The results list moves its selection with the arrow keys, like the dialog's box.
resultsBox.addEventListener('keydown', (event) => {
  const moves = {ArrowDown: 1, ArrowUp: -1};
  if (event.key in moves) {
    event.preventDefault();
    selectResult(selectedResult() + moves[event.key]);
  } else if (event.key === 'Home' || event.key === 'End') {
    event.preventDefault();
    selectResult(event.key === 'Home' ? 0 : resultsBox.children.length - 1);
  }
});
resultsBox.addEventListener('click', (event) => {
  const item = event.target.closest('li');
  if (item) {
    selectResult([...resultsBox.children].indexOf(item));
  }
});

buildQuickReference();
showState();
startWorker();
restoreFromAddress();
