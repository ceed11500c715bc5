// The search worker: a long text or a heavy expression runs here, so the page
// never freezes. One request at a time; the page ends a worker whose search it
// no longer needs and starts a fresh one.
'use strict';
importScripts('fennick_api.js', 'fennick.js');

const ready = FennickModule();
const encoder = new TextEncoder();
const decoder = new TextDecoder('utf-8');  // a cut UTF-8 sequence shows as U+FFFD

function answer(wasm, expression, text) {
  const started = performance.now();
  const expressionBytes = encoder.encode(expression);
  const result = fennickTryIt(wasm, expressionBytes, encoder.encode(text));
  return {
    outcome: result.outcome,
    lines: result.lines.map((bytes) => decoder.decode(bytes)),
    spans: result.spans,
    message: result.message,
    statistics: result.statistics && {
      ...result.statistics,
      mustText: decoder.decode(result.statistics.mustText),
    },
    listing: fennickListing(wasm, expressionBytes),
    milliseconds: performance.now() - started,
  };
}

self.onmessage = async (event) => {
  const {id, expression, text} = event.data;
  let wasm;
  try {
    wasm = await ready;
  } catch (error) {
    self.postMessage({id, failure: 'The engine did not load: ' + error});
    return;
  }
  try {
    self.postMessage({id, ...answer(wasm, expression, text)});
  } catch (error) {
    // A trap leaves the module in no known state: the page replaces this worker.
    self.postMessage({id, failure: 'The search stopped: ' + error});
  }
};

ready.then(
    (wasm) => self.postMessage({ready: true, version: wasm.UTF8ToString(wasm._fw_version())}),
    (error) => self.postMessage({failure: 'The engine did not load: ' + error}));
