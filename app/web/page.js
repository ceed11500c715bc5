// The page's side of the workbench: reads the two fields, hands each Try it to
// the search worker, and shows what comes back: the result lines, the match
// highlighted in the text, its spans and the compiled program.
'use strict';

// Results follow the fields this long after the last key.
const kLivePauseMs = 250;
// "Searching..." appears only for a search slower than this, so a quick one
// does not flicker.
const kBusyNoticeMs = 120;
// A span's text in the table is cut to this many characters.
const kSpanTextShown = 60;
// Groups past this many share colours again.
const kGroupColours = 8;

// What the worker's outcome numbers mean (fennick_api.js has the same).
const Outcome = Object.freeze({match: 0, noMatch: 1, regexpError: 2, refused: 3});
const Why = Object.freeze({none: 0, mustText: 1, noStart: 2, furthest: 3});

const element = (id) => document.getElementById(id);
const expressionField = element('expression');
const matchField = element('match');
const resultsBox = element('results');
const statusLine = element('status');
const messageLine = element('message');

// ---- The worker ------------------------------------------------------------

let worker = null;
let pendingId = 0;   // the request whose answer the page waits for; 0 for none
let lastId = 0;
let liveTimer = 0;
let busyTimer = 0;
let pendingText = '';

const kNoWorkerMessage =
    'The search worker could not start. Opened straight from a file, a browser may refuse ' +
    'to run it: serve the page instead (make web).';

function startWorker() {
  try {
    worker = new Worker('worker.js');
  } catch (error) {
    worker = null;
    showMessage(kNoWorkerMessage);
    return;
  }
  worker.onmessage = (event) => onWorkerMessage(event.data);
  worker.onerror = (event) => {
    event.preventDefault();
    stopWorker();
    finishRequest();
    showMessage(kNoWorkerMessage);
  };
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
  finishRequest();
  if (data.failure) {
    // The module may be left unusable: the next request gets a fresh worker.
    stopWorker();
    clearResults();
    showMessage(data.failure);
    return;
  }
  showAnswer(data);
}

// ---- Running a Try it -----------------------------------------------------------

function tryIt() {
  window.clearTimeout(liveTimer);
  liveTimer = 0;
  if (pendingId !== 0) {
    // The worker is busy with a search nobody waits for any more: end it.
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
  pendingText = matchField.value;
  showState();
  window.clearTimeout(busyTimer);
  busyTimer = window.setTimeout(() => {
    statusLine.textContent = 'Searching\u2026';
  }, kBusyNoticeMs);
  worker.postMessage({id: pendingId, expression: expressionField.value, text: pendingText});
}

function finishRequest() {
  pendingId = 0;
  window.clearTimeout(busyTimer);
  statusLine.textContent = '';
  showState();
}

function tryItSoon() {
  window.clearTimeout(liveTimer);
  liveTimer = window.setTimeout(tryIt, kLivePauseMs);
  showState();
}

// For people who script the page: busy while a search runs, waiting while a
// live Try it is due, idle once the results show the fields as they are.
function showState() {
  statusLine.dataset.state = pendingId !== 0 ? 'busy' : liveTimer !== 0 ? 'waiting' : 'idle';
}

// ---- Showing the answer ---------------------------------------------------------

function showMessage(text) {
  messageLine.textContent = text;
}

function clearResults() {
  resultsBox.replaceChildren();
  resultsBox.removeAttribute('aria-activedescendant');
  element('legend').replaceChildren();
  element('highlight').textContent = '';
  element('spans').tBodies[0].replaceChildren();
  element('spans').hidden = true;
  element('listing').textContent = '';
  showStatistics(null, '');
}

function showAnswer(answer) {
  showMessage(answer.outcome === Outcome.refused ? answer.message : '');
  if (answer.outcome === Outcome.refused) {
    clearResults();
    return;
  }
  showResultLines(answer.lines);
  const spans = answer.outcome === Outcome.match ? answer.spans : [];
  const charSpans = spansInCharacters(pendingText, spans);
  const furthest = furthestCharacter(pendingText, answer.statistics);
  showHighlight(pendingText, charSpans, furthest);
  showLegend(spans, charSpans);
  showSpanTable(pendingText, spans, charSpans);
  showListing(answer.listing, answer.statistics);
  showStatistics(answer.statistics, furthest);
  statusLine.textContent = 'Searched in ' + Math.round(answer.milliseconds) + ' ms';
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
  selectResult(0);
}

function selectResult(index) {
  const items = resultsBox.children;
  if (items.length === 0) {
    return;
  }
  const chosen = Math.max(0, Math.min(index, items.length - 1));
  for (let i = 0; i < items.length; ++i) {
    items[i].setAttribute('aria-selected', i === chosen ? 'true' : 'false');
    items[i].classList.toggle('selected', i === chosen);
  }
  resultsBox.setAttribute('aria-activedescendant', items[chosen].id);
  items[chosen].scrollIntoView({block: 'nearest'});
}

function selectedResult() {
  return [...resultsBox.children].findIndex((item) => item.classList.contains('selected'));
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

// Maps each set byte span to the characters it touches: a start inside a
// character moves to its beginning, an end inside one to its end. Unset spans
// stay null.
function spansInCharacters(text, spans) {
  const offsets = [...new Set(spans.flat().filter((offset) => offset >= 0))].sort((a, b) => a - b);
  const floor = new Map();
  const ceil = new Map();
  let next = 0;
  let byte = 0;
  let index = 0;
  while (next < offsets.length && index < text.length) {
    const [bytes, units] = codePointSizes(text, index);
    while (next < offsets.length && offsets[next] < byte + bytes) {
      const offset = offsets[next++];
      floor.set(offset, index);
      ceil.set(offset, offset === byte ? index : index + units);
    }
    byte += bytes;
    index += units;
  }
  for (; next < offsets.length; ++next) {
    floor.set(offsets[next], text.length);
    ceil.set(offsets[next], text.length);
  }
  return spans.map(([start, end]) =>
    start < 0 || end < 0 ? null : [floor.get(start), Math.max(floor.get(start), ceil.get(end))]);
}

// ---- The highlighted text -------------------------------------------------------

function colourOf(group) {
  return group === 0 ? 'whole' : 'c' + (((group - 1) % kGroupColours) + 1);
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

function emptyMarker(group, charSpan) {
  const marker = document.createElement('span');
  marker.className = 'empty-span ' + colourOf(group);
  marker.dataset.group = String(group);
  marker.title = 'group ' + group + ': empty, before character ' + charSpan[0];
  return marker;
}

// The text cut at every span boundary; each covered piece is a <mark> whose
// data-groups lists every group covering it, and each empty span a marker.
function showHighlight(text, charSpans, furthest) {
  const cuts = new Set([0, text.length]);
  charSpans.forEach((span) => {
    if (span) {
      cuts.add(span[0]);
      cuts.add(span[1]);
    }
  });
  const pieces = document.createDocumentFragment();
  if (furthest !== null) {
    cuts.add(furthest);
  }
  const points = [...cuts].sort((a, b) => a - b);
  points.forEach((point, i) => {
    if (point === furthest) {
      pieces.append(furthestMarker());
    }
    charSpans.forEach((span, group) => {
      if (span && span[0] === point && span[1] === point) {
        pieces.append(emptyMarker(group, span));
      }
    });
    if (i + 1 === points.length) {
      return;
    }
    const end = points[i + 1];
    const piece = text.slice(point, end);
    const groups = [];
    charSpans.forEach((span, group) => {
      if (span && span[0] <= point && end <= span[1]) {
        groups.push(group);
      }
    });
    if (groups.length === 0) {
      pieces.append(piece);
      return;
    }
    const mark = document.createElement('mark');
    mark.className = colourOf(innermost(groups, charSpans));
    mark.dataset.groups = groups.join(' ');
    mark.textContent = piece;
    pieces.append(mark);
  });
  element('highlight').replaceChildren(pieces);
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

function cut(text) {
  return text.length > kSpanTextShown ? text.slice(0, kSpanTextShown) + '\u2026' : text;
}

function showSpanTable(text, spans, charSpans) {
  const rows = spans.map(([start, end], group) => {
    const row = document.createElement('tr');
    const span = charSpans[group];
    const shown = span ? cut(text.slice(span[0], span[1])) : '';
    const cells = [String(group), String(start), String(end), shown];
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
function furthestCharacter(text, statistics) {
  if (!statistics || statistics.why !== Why.furthest || statistics.furthestOffset < 0) {
    return null;
  }
  const offset = statistics.furthestOffset;
  return spansInCharacters(text, [[offset, offset]])[0][0];
}

function furthestMarker() {
  const marker = document.createElement('span');
  marker.className = 'furthest';
  marker.id = 'furthest';
  marker.title = 'the furthest an attempt got';
  return marker;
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
          'the node at ' + statistics.furthestNode + ' (' + statistics.furthestOpcode + ') failed.';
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

function showStatistics(statistics, furthest) {
  const section = element('statistics');
  section.hidden = !statistics;
  element('why').textContent = statistics ? whyText(statistics, furthest) : '';
  element('steps').textContent = statistics ? stepsText(statistics) : '';
}

// ---- Wiring ---------------------------------------------------------------------

element('workbench').addEventListener('submit', (event) => {
  event.preventDefault();
  tryIt();
});
expressionField.addEventListener('input', tryItSoon);
matchField.addEventListener('input', tryItSoon);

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

showState();
startWorker();
