// The search worker: a long text or a heavy expression runs here, so the page
// never freezes. One request at a time; the page ends a worker whose search it
// no longer needs and starts a fresh one. A request is the expression, its
// options and every sample; the answer is the first sample's Try it (the
// dialog's lines), every match of each sample and the program listing.
'use strict';
importScripts('fennick_api.js', 'fennick.js');

const ready = FennickModule();
const encoder = new TextEncoder();
const decoder = new TextDecoder('utf-8');  // a cut UTF-8 sequence shows as U+FFFD

function statisticsOf(statistics) {
  return statistics && {...statistics, mustText: decoder.decode(statistics.mustText)};
}

// The engine takes NUL-terminated texts: a sample holding a NUL is refused.
function nulMessage(what, bytes) {
  const at = bytes.indexOf(0);
  return at < 0 ? '' : 'The ' + what + ' holds a NUL byte at offset ' + at +
      ', which the engine cannot take.';
}

function answer(wasm, expression, texts, options) {
  const started = performance.now();
  const expressionBytes = encoder.encode(expression);
  const samples = texts.map((text) => encoder.encode(text));
  const first = fennickTryIt(wasm, expressionBytes, samples[0]);
  const reply = {
    outcome: first.outcome,
    lines: first.lines.map((bytes) => decoder.decode(bytes)),
    message: first.message,
    listing: fennickListing(wasm, expressionBytes),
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
  reply.milliseconds = performance.now() - started;
  return reply;
}

self.onmessage = async (event) => {
  const {id, expression, samples, options} = event.data;
  let wasm;
  try {
    wasm = await ready;
  } catch (error) {
    self.postMessage({id, failure: 'The engine did not load: ' + error});
    return;
  }
  try {
    const reply = answer(wasm, expression, samples, options || 0);
    self.postMessage({id, ...reply}, reply.samples.map((sample) => sample.spans.buffer));
  } catch (error) {
    // A trap leaves the module in no known state: the page replaces this worker.
    self.postMessage({id, failure: 'The search stopped: ' + error});
  }
};

ready.then(
    (wasm) => self.postMessage({ready: true, version: wasm.UTF8ToString(wasm._fw_version())}),
    (error) => self.postMessage({failure: 'The engine did not load: ' + error}));
