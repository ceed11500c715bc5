// The shared Try it cases against the WebAssembly module, through the same
// JavaScript wrapper the page's worker uses: exact bytes of every result line,
// and the outcome. Also the listing and the refusal of a NUL byte.
// Usage: node result_lines_test.js CASES_JSON_GENERATOR.js WEB_DIR
'use strict';
const assert = require('node:assert/strict');
const {execFileSync} = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const test = require('node:test');

const [generator, webDir] = process.argv.slice(2);
const {FennickOutcome, FennickWhy, fennickTryIt, fennickFindAll, fennickListing} =
    require(path.join(webDir, 'fennick_api.js'));
const FennickModule = require(path.join(webDir, 'fennick.js'));

// Node's own fetch cannot read a file path, so both modules get their bytes
// handed over instead of loading them themselves.
function cases() {
  const json = execFileSync(process.execPath, ['--no-experimental-fetch', generator]);
  return JSON.parse(json);
}
const loaded = FennickModule({wasmBinary: fs.readFileSync(path.join(webDir, 'fennick.wasm'))});
const bytes = (hex) => Uint8Array.from(Buffer.from(hex, 'hex'));
const text = (string) => new TextEncoder().encode(string);
const kOutcomes = {'match': FennickOutcome.match, 'no-match': FennickOutcome.noMatch,
                   'regexp-error': FennickOutcome.regexpError};

test('every shared case gives the native result lines, byte for byte', async () => {
  const wasm = await loaded;
  const table = cases();
  assert.ok(table.length >= 20, 'the shared table came through');
  for (const c of table) {
    const name = `${c.expression} on ${c.subject} (hex)`;
    const result = fennickTryIt(wasm, bytes(c.expression), bytes(c.subject));
    assert.deepEqual(result.lines.map((line) => Buffer.from(line).toString('hex')), c.lines, name);
    assert.equal(result.outcome, kOutcomes[c.outcome], name);
  }
});

test('spans are byte offsets, -1 for a group that took no part', async () => {
  const wasm = await loaded;
  const rows = [
    ['(a)|(b)', 'xb', [[1, 2], [-1, -1], [1, 2]]],
    ['(f)(\u00f6)+', 'caf\u00e9 f\u00f6\u00f6', [[6, 11], [6, 7], [9, 11]]],
    // A quantifier takes the last byte of a character: \u00f6 is two.
    ['f\u00f6+', 'f\u00f6\u00f6', [[0, 3]]],
    ['(x*)y', 'y', [[0, 1], [0, 0]]],
    ['z', 'abc', []],
    ['(', 'a', []],
  ];
  for (const [expression, subject, spans] of rows) {
    assert.deepEqual(fennickTryIt(wasm, text(expression), text(subject)).spans, spans, expression);
  }
});

test('a NUL byte is refused with its field and offset', async () => {
  const wasm = await loaded;
  const inText = fennickTryIt(wasm, text('a'), text('ab\0c'));
  assert.equal(inText.outcome, FennickOutcome.refused);
  assert.equal(inText.message,
               'The text holds a NUL byte at offset 2, which the engine cannot take.');
  assert.deepEqual(inText.lines, []);
  const inExpression = fennickTryIt(wasm, text('\0'), text('a'));
  assert.equal(inExpression.message,
               'The expression holds a NUL byte at offset 0, which the engine cannot take.');
});

test('the listing is that of fennick-cli --dump', async () => {
  const wasm = await loaded;
  assert.deepEqual(fennickListing(wasm, text('a(b|c)*d')), [
    '    1  ALT              48  node at 4',
    '    4  LITERAL           9  "a"',
    '    9  ALT              37  node at 12',
    '   12  GROUP_OPEN_1     15',
    '   15  ALT              23  node at 18',
    '   18  LITERAL          31  "b"',
    '   23  ALT              31  node at 26',
    '   26  LITERAL          31  "c"',
    '   31  GROUP_CLOSE_1    34',
    '   34  LOOP_BACK         9  (back 25)',
    '   37  ALT              40  node at 40',
    '   40  EMPTY            43',
    '   43  LITERAL          48  "d"',
    '   48  END               -',
    'group_count 2',
    "first_char 'a'",
    'anchored 0',
    'must_text none',
  ]);
  assert.deepEqual(fennickListing(wasm, text('(')), ['Regexp Error: parenteses () not balanced']);
});

test('the statistics say why there is no match', async () => {
  const wasm = await loaded;
  const rows = [
    // expression, text, why, furthest offset and node, must-text
    ['a(b|c)+d', 'xxabcbce', FennickWhy.furthest, 7, 43, ''],
    ['.*fox', 'the dog', FennickWhy.mustText, -1, -1, 'fox'],
    ['(a|b)fox', 'the dog', FennickWhy.noStart, -1, -1, ''],
    ['(a)|(b)', 'xb', FennickWhy.none, -1, -1, ''],
  ];
  for (const [expression, subject, why, offset, node, mustText] of rows) {
    const stats = fennickTryIt(wasm, text(expression), text(subject)).statistics;
    assert.deepEqual([stats.why, stats.furthestOffset, stats.furthestNode,
                      Buffer.from(stats.mustText).toString()], [why, offset, node, mustText],
                     expression);
  }
  const stats = fennickTryIt(wasm, text('a(b|c)+d'), text('xxabcbce')).statistics;
  assert.equal(stats.furthestNodeName, 'LITERAL "d"');
  assert.equal(stats.attempts, 2);
  assert.ok(stats.steps > 0);
  assert.equal(fennickTryIt(wasm, text('('), text('a')).statistics, null);
  assert.equal(fennickTryIt(wasm, text('a'), text('\0')).statistics, null);
});

test('a 1 MB text is searched whole', async () => {
  const wasm = await loaded;
  const long = 'quick brown fox '.repeat(1 << 16) + 'the end';  // 1 MiB and 7 bytes
  const result = fennickTryIt(wasm, text('(\\w+) end$'), text(long));
  assert.deepEqual(result.spans, [[(1 << 20), (1 << 20) + 7], [(1 << 20), (1 << 20) + 3]]);
  assert.equal(fennickTryIt(wasm, text('fox$'), text(long)).outcome, FennickOutcome.noMatch);
});

test('a group loop over a 1 MB text needs no deep stack', async () => {
  const wasm = await loaded;
  const long = 'ab'.repeat(1 << 19) + 'c';
  const result = fennickTryIt(wasm, text('(a|b)*c'), text(long));
  assert.equal(result.outcome, FennickOutcome.match);
  assert.deepEqual(result.spans, [[0, (1 << 20) + 1], [(1 << 20) - 1, 1 << 20]]);
  assert.equal(result.lines[0].length, (1 << 20) + 1);
});

test('every match of several samples, under each option, as fennick-cli --all finds them', async () => {
  const wasm = await loaded;
  const spansOf = (found) => {
    const pairs = [];
    for (let i = 0; i < found.spans.length; i += 2) pairs.push([found.spans[i], found.spans[i + 1]]);
    return pairs;
  };
  const rows = [
    // expression, options, samples, each sample's spans (group_count pairs per match)
    ['(a)|b', 0, ['abcab', ''], [[[0, 1], [0, 1], [1, 2], [-1, -1], [3, 4], [3, 4], [4, 5], [-1, -1]],
                                 []]],
    // an empty match: the next search starts one byte further
    ['x*', 0, ['axxb'], [[[0, 0], [1, 3], [3, 3], [4, 4]]]],
    // UTF-8 (2): '.' takes the whole character; in bytes, each byte
    ['.', 2, ['\u00e9a'], [[[0, 2], [2, 3]]]],
    ['.', 0, ['\u00e9'], [[[0, 1], [1, 2]]]],
    // case-insensitive (1), multi-line (4)
    ['ab', 1, ['xAbaB'], [[[1, 3], [3, 5]]]],
    ['^a', 4, ['ab\nac\nba'], [[[0, 1], [3, 4]]]],
  ];
  for (const [expression, options, samples, expected] of rows) {
    const all = fennickFindAll(wasm, text(expression), samples.map(text), options);
    assert.equal(all.code, 0, expression);
    assert.deepEqual(all.samples.map(spansOf), expected, expression);
    assert.deepEqual(all.samples.map((found) => found.matches),
                     expected.map((pairs) => pairs.length / all.samples[0].groupCount), expression);
  }
});

test('a find-all of an expression that does not compile says where', async () => {
  const wasm = await loaded;
  for (const [expression, options, offset, detail] of [
      ['ab(c', 0, 4, 'unterminated ()'],
      ['a**', 0, 2, 'nested *?+'],
      ['a', 8, -1, 'unknown option']]) {
    const all = fennickFindAll(wasm, text(expression), [text('abc')], options);
    assert.ok(all.code < 0, expression);
    assert.deepEqual([all.errorOffset, all.errorDetail, all.samples], [offset, detail, []],
                     expression);
  }
});

// The exports the page's option toggles call: fw_try_it_with and
// fw_listing_with take the RE_OPT_* bits (1 case-insensitive, 2 UTF-8,
// 4 multi-line) after the fields.
function tryItWith(wasm, expression, subject, options) {
  const e = text(expression);
  const s = text(subject);
  const at = wasm._malloc(e.length + s.length + 2);
  try {
    wasm.HEAPU8.set(e, at);
    wasm.HEAPU8.set(s, at + e.length + 1);
    const outcome = wasm._fw_try_it_with(at, e.length, at + e.length + 1, s.length, options);
    const spans = [];
    for (let i = 0; i < wasm._fw_span_count(); ++i) {
      spans.push([wasm._fw_span_start(i), wasm._fw_span_end(i)]);
    }
    return {outcome, spans};
  } finally {
    wasm._free(at);
  }
}

test('the search options reach the compile through fw_try_it_with', async () => {
  const wasm = await loaded;
  const rows = [
    ['sherlock', 'Mr SHERLOCK', 0, FennickOutcome.noMatch, []],
    ['sherlock', 'Mr SHERLOCK', 1, FennickOutcome.match, [[3, 11]]],
    ['caf.', 'caf\u00e9!', 0, FennickOutcome.match, [[0, 4]]],
    ['caf.', 'caf\u00e9!', 2, FennickOutcome.match, [[0, 5]]],
    ['\u00e9+', '\u00c9\u00e9', 3, FennickOutcome.match, [[0, 4]]],
    ['^b$', 'a\nb', 0, FennickOutcome.noMatch, []],
    ['^b$', 'a\nb', 4, FennickOutcome.match, [[2, 3]]],
  ];
  for (const [expression, subject, options, outcome, spans] of rows) {
    const result = tryItWith(wasm, expression, subject, options);
    assert.equal(result.outcome, outcome, `${expression} with ${options}`);
    assert.deepEqual(result.spans, spans, `${expression} with ${options}`);
  }
  const e = text('^a');
  const at = wasm._malloc(e.length + 1);
  wasm.HEAPU8.set(e, at);
  const listing = wasm.UTF8ToString(wasm._fw_listing_with(at, e.length, 4));
  wasm._free(at);
  assert.match(listing, /MLINE_START/);
});
