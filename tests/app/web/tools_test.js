// The module's replacement, explanation and trace through the page's own
// wrapper, under Node.js: the same results as fennick-cli --replace,
// --explain and --trace give for the same cases (their process tests check
// the CLI's side with these very texts).
// Usage: node tools_test.js WEB_DIR
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const test = require('node:test');

const [webDir] = process.argv.slice(2);
const {FennickOutcome, FennickStepEvent, fennickReplace, fennickExplain, fennickTrace} =
    require(path.join(webDir, 'fennick_api.js'));
const FennickModule = require(path.join(webDir, 'fennick.js'));
const loaded = FennickModule({wasmBinary: fs.readFileSync(path.join(webDir, 'fennick.wasm'))});
const text = (string) => new TextEncoder().encode(string);
const latin1 = (string) => Uint8Array.from(Buffer.from(string, 'latin1'));
const decoded = (bytes) => Buffer.from(bytes).toString('latin1');

test('replace: every match, the first, empty matches, any byte', async () => {
  const wasm = await loaded;
  const rows = [
    ['b+', 'abbcb', '<$0>', true, 'a<bb>c<b>', FennickOutcome.match],
    ['b+', 'abbcb', '<$0>', false, 'a<bb>cb', FennickOutcome.match],
    ['(\\w+) (\\w+)', 'one two', '$2-$1', true, 'two-one', FennickOutcome.match],
    ['x*', 'axb', '-', true, '-a--b-', FennickOutcome.match],
    ['z', 'abc', 'x', true, 'abc', FennickOutcome.noMatch],
    ['\xe9+', 'caf\xe9\xe9!', '[$0]', true, 'caf[\xe9\xe9]!', FennickOutcome.match],
  ];
  for (const [expression, subject, replacement, every, replaced, outcome] of rows) {
    const result = fennickReplace(wasm, latin1(expression), latin1(subject), latin1(replacement),
                                  every);
    assert.equal(result.outcome, outcome, expression);
    assert.equal(decoded(result.replaced), replaced, expression);
  }
});

test('the search options reach all three, as fennick-cli -i, --utf8 and --multiline', async () => {
  const wasm = await loaded;
  const kIcase = 1;
  const kUtf8 = 2;
  const kMultiline = 4;
  assert.equal(
      decoded(fennickReplace(wasm, text('ab'), text('xAbaB'), text('#'), true, kIcase).replaced),
      'x##');
  assert.equal(
      Buffer
          .from(fennickReplace(wasm, text('x*'), text('a\u00e9'), text('|'), true, kUtf8).replaced)
          .toString(),
      '|a|\u00e9|');
  assert.equal(
      decoded(fennickReplace(wasm, text('^'), text('a\nb'), text('>'), true, kMultiline).replaced),
      '>a\n>b');
  assert.equal(fennickExplain(wasm, text('^'), kMultiline).parts[0].words, 'start of a line');
  assert.equal(fennickTrace(wasm, text('b'), text('AB'), kIcase).outcome, FennickOutcome.match);
});

test('replace: a template fault with its offset, a regexp error, a NUL', async () => {
  const wasm = await loaded;
  const fault = fennickReplace(wasm, text('(a)'), text('aaa'), text('x$2'));
  assert.equal(fault.outcome, FennickOutcome.templateError);
  assert.equal(fault.errorOffset, 1);
  assert.equal(fault.message, 'the expression has no group 2');
  const error = fennickReplace(wasm, text('('), text('a'), text('x'));
  assert.equal(error.outcome, FennickOutcome.regexpError);
  assert.equal(error.line, 'Regexp Error: parenteses () not balanced');
  const refused = fennickReplace(wasm, text('a'), text('a'), text('x\0'));
  assert.equal(refused.outcome, FennickOutcome.refused);
  assert.match(refused.message, /replacement holds a NUL byte at offset 1/);
});

test('explain: the tree in plain words with the expression offsets', async () => {
  const wasm = await loaded;
  const strip = (parts) => parts.map((p) => [p.words, p.start, p.end, strip(p.parts)]);
  assert.deepEqual(strip(fennickExplain(wasm, text('(ab)*c')).parts), [
    ['zero or more of', 0, 5, [['group 1', 0, 4, [['the literal text "ab"', 1, 3, []]]]]],
    ['the character "c"', 5, 6, []],
  ]);
  // Offsets count bytes: \u00e9 is two in UTF-8, and its words keep it whole.
  assert.deepEqual(strip(fennickExplain(wasm, text('caf(\u00e9)')).parts), [
    ['the literal text "caf"', 0, 3, []],
    ['group 1', 3, 7, [['the literal text "\u00e9"', 4, 6, []]]],
  ]);
  assert.deepEqual(fennickExplain(wasm, text('a(b')).error,
                   {code: -4, message: 'parenteses () not balanced', offset: 3,
                    detail: 'unterminated ()'});
});

test('trace: the steps and their lines, as many as counted', async () => {
  const wasm = await loaded;
  const trace = fennickTrace(wasm, text('ab|ac'), text('xac'));
  assert.equal(trace.outcome, FennickOutcome.match);
  assert.deepEqual(Array.from(trace.steps), [1, 0, FennickStepEvent.failed,
                                              1, 1, FennickStepEvent.matched,
                                              4, 1, FennickStepEvent.backtracked,
                                              13, 1, FennickStepEvent.matched,
                                              19, 3, FennickStepEvent.ended]);
  assert.equal(trace.total, 5);
  assert.deepEqual([0, 1, 2, 3, 4].map(trace.line), [
    '    1  ALT node at 4  0  failed',
    '    1  ALT node at 4  1  matched',
    '    4  LITERAL "ab"  1  backtracked',
    '   13  LITERAL "ac"  1  matched',
    '   19  END  3  ended',
  ]);
  assert.deepEqual(trace.spans, [[1, 3]]);

  const long = fennickTrace(wasm, text('(a|b)*d'), text('a'.repeat(40000) + 'd'));
  assert.equal(long.steps.length, 3 * 100000);
  assert.equal(long.total, 240007);

  const error = fennickTrace(wasm, text('a('), text('a'));
  assert.equal(error.outcome, FennickOutcome.regexpError);
  assert.equal(error.errorLine, 'Regexp Error: parenteses () not balanced');
});
