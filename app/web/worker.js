// The search worker: a long text or a heavy expression runs here, so the page
// never freezes. One request at a time; the page ends a worker whose search it
// no longer needs and hands the next request to a spare one, loaded
// beforehand. A request is the expression, its options and every sample, and
// what the open panels want; the answer is the first sample's Try it (the
// dialog's lines), every match of each sample, the program listing, and as
// wanted the explanation, each sample replaced, and the steps of one sample's
// first search. Each sample's UTF-8 is kept for the next request.
'use strict';
importScripts('fennick_api.js', 'fennick.js');

const ready = FennickModule();
const encoder = new TextEncoder();
const decoder = new TextDecoder('utf-8');  // a cut UTF-8 sequence shows as U+FFFD

// Each sample's UTF-8, kept from one request to the next: typing in the
// expression leaves a long sample as it was, and encoding a megabyte again
// would cost more than finding its first match.
// A sample typed in keeps the bytes of its unchanged beginning, where that
// beginning is ASCII (a byte per character, so its byte length is known).
let encoded = [];
// Texts are compared this many characters at a time, then one by one.
const kCompareChunk = 4096;

function sharedStart(a, b) {
  const most = Math.min(a.length, b.length);
  let at = 0;
  while (at + kCompareChunk <= most &&
         a.slice(at, at + kCompareChunk) === b.slice(at, at + kCompareChunk)) {
    at += kCompareChunk;
  }
  while (at < most && a.charCodeAt(at) === b.charCodeAt(at)) {
    ++at;
  }
  return at;
}

function encodeAfter(before, text) {
  if (!before || before.bytes.length !== before.text.length) {
    return encoder.encode(text);  // no sample before, or not all of it ASCII
  }
  const same = sharedStart(before.text, text);
  const rest = encoder.encode(text.slice(same));
  const bytes = new Uint8Array(same + rest.length);
  bytes.set(before.bytes.subarray(0, same));
  bytes.set(rest, same);
  return bytes;
}

function samplesAsBytes(texts) {
  encoded = texts.map((text, i) => encoded[i] && encoded[i].text === text ? encoded[i]
      : {text, bytes: encodeAfter(encoded[i], text)});
  return encoded.map((sample) => sample.bytes);
}

function statisticsOf(statistics) {
  return statistics && {...statistics, mustText: decoder.decode(statistics.mustText)};
}

// The engine takes NUL-terminated texts: a sample holding a NUL is refused.
function nulMessage(what, bytes) {
  const at = bytes.indexOf(0);
  return at < 0 ? '' : 'The ' + what + ' holds a NUL byte at offset ' + at +
      ', which the engine cannot take.';
}

// Each node's name as the trace lines give it: a line is the position in
// five columns, two spaces, the name, two spaces, the offset, two spaces and
// the event. One line per node the steps visit.
function nodeNames(trace) {
  const names = {};
  for (let i = 0; i < trace.steps.length / 3; ++i) {
    const node = trace.steps[3 * i];
    if (!(node in names)) {
      const line = trace.line(i);
      const tail = '  ' + trace.steps[3 * i + 1] + '  ';
      names[node] = line.slice(7, line.lastIndexOf(tail));
    }
  }
  return names;
}

// What the open panels asked for, added to the reply.
function panelAnswers(wasm, reply, expressionBytes, samples, searchable, options, want) {
  if (want.explain) {
    reply.explanation = fennickExplain(wasm, expressionBytes, options);
  }
  if (typeof want.replacement === 'string') {
    const template = encoder.encode(want.replacement);
    reply.replaced = samples.map((bytes, i) => {
      if (!searchable[i]) {
        return {outcome: FennickOutcome.refused, text: '', message: nulMessage('text', bytes)};
      }
      const done = fennickReplace(wasm, expressionBytes, bytes, template, true, options);
      return {outcome: done.outcome, text: done.replaced ? decoder.decode(done.replaced) : '',
              errorOffset: done.errorOffset, message: done.message};
    });
  }
  if (want.trace >= 0 && want.trace < samples.length && searchable[want.trace]) {
    const trace = fennickTrace(wasm, expressionBytes, samples[want.trace], options);
    reply.trace = {sample: want.trace, outcome: trace.outcome, steps: trace.steps,
                   total: trace.total, names: nodeNames(trace), spans: trace.spans};
  }
}

function answer(wasm, expression, texts, options, want) {
  const started = performance.now();
  const expressionBytes = encoder.encode(expression);
  const samples = samplesAsBytes(texts);
  const first = fennickTryIt(wasm, expressionBytes, samples[0], options);
  const reply = {
    expression,
    outcome: first.outcome,
    lines: first.lines.map((bytes) => decoder.decode(bytes)),
    message: first.message,
    listing: fennickListing(wasm, expressionBytes, options),
    samples: [],
    errorOffset: -1,
    errorDetail: '',
  };
  if (first.outcome === FennickOutcome.refused && nulMessage('expression', expressionBytes)) {
    reply.milliseconds = performance.now() - started;
    return reply;
  }
  const searchable = samples.map((bytes) => nulMessage('text', bytes) === '');
  const all = fennickFindAll(wasm, expressionBytes, samples.map((bytes, i) =>
    searchable[i] ? bytes : new Uint8Array(0)), options);
  reply.errorOffset = all.errorOffset;
  reply.errorDetail = all.errorDetail;
  reply.samples = all.samples.map((found, i) => searchable[i]
      ? {...found, statistics: statisticsOf(found.statistics), refused: ''}
      : {groupCount: found.groupCount, matches: 0, spans: new Int32Array(0), result: 0,
         statistics: null, refused: nulMessage('text', samples[i])});
  if (all.code >= 0) {
    panelAnswers(wasm, reply, expressionBytes, samples, searchable, options, want);
  }
  reply.milliseconds = performance.now() - started;
  return reply;
}

self.onmessage = async (event) => {
  const {id, expression, samples, options, want} = event.data;
  let wasm;
  try {
    wasm = await ready;
  } catch (error) {
    self.postMessage({id, failure: 'The engine did not load: ' + error});
    return;
  }
  try {
    const reply = answer(wasm, expression, samples, options || 0, want || {trace: -1});
    const moved = reply.samples.map((sample) => sample.spans.buffer);
    if (reply.trace) {
      moved.push(reply.trace.steps.buffer);
    }
    self.postMessage({id, ...reply}, moved);
  } catch (error) {
    // A trap leaves the module in no known state: the page replaces this worker.
    self.postMessage({id, failure: 'The search stopped: ' + error});
  }
};

ready.then(
    (wasm) => self.postMessage({ready: true, version: wasm.UTF8ToString(wasm._fw_version())}),
    (error) => self.postMessage({failure: 'The engine did not load: ' + error}));
