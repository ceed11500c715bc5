// The module's C API wrapped for JavaScript, on byte arrays: one Try it (its
// result lines, the match's byte spans) and the program listing. The page's
// worker and the tests under Node.js both use it, so they share one path.
'use strict';

// What fw_try_it returns (web_api.cpp has the same numbers).
const FennickOutcome = Object.freeze({match: 0, noMatch: 1, regexpError: 2, refused: 3});
// Why a search found no match: the engine's RE_WHY_* codes.
const FennickWhy = Object.freeze({none: 0, mustText: 1, noStart: 2, furthest: 3});
// The order of fw_stat's fields.
const kStatFields = ['attempts', 'steps', 'memoUsed', 'memoBytes', 'deepestBacktrack', 'why',
                     'furthestOffset', 'furthestNode'];

// Copies bytes into the module's heap for the length of one call.
function fennickWithBytes(wasm, bytes, use) {
  const pointer = wasm._malloc(bytes.length + 1);
  try {
    wasm.HEAPU8.set(bytes, pointer);
    wasm.HEAPU8[pointer + bytes.length] = 0;
    return use(pointer, bytes.length);
  } finally {
    wasm._free(pointer);
  }
}

// What the search did, or null when it ran none (a refusal, a regexp error).
// mustText is a Uint8Array, empty when the program has none.
function fennickStatistics(wasm) {
  if (wasm._fw_stat(0) < 0) {
    return null;
  }
  const stats = {};
  kStatFields.forEach((name, field) => {
    stats[name] = wasm._fw_stat(field);
  });
  const at = wasm._fw_must_text_data();
  stats.mustText = wasm.HEAPU8.slice(at, at + wasm._fw_must_text_size());
  stats.furthestOpcode = wasm.UTF8ToString(wasm._fw_furthest_opcode());
  return stats;
}

// expression and subject are Uint8Arrays. Lines come back as Uint8Arrays (a
// line may hold any byte), spans as [start, end] byte offsets, -1 when unset.
function fennickTryIt(wasm, expression, subject) {
  return fennickWithBytes(wasm, expression, (expressionAt, expressionSize) =>
    fennickWithBytes(wasm, subject, (subjectAt, subjectSize) => {
      const outcome = wasm._fw_try_it(expressionAt, expressionSize, subjectAt, subjectSize);
      const heap = wasm.HEAPU8;  // read after the call: the heap may have grown
      const lines = [];
      for (let i = 0; i < wasm._fw_line_count(); ++i) {
        const at = wasm._fw_line_data(i);
        lines.push(heap.slice(at, at + wasm._fw_line_size(i)));
      }
      const spans = [];
      for (let i = 0; i < wasm._fw_span_count(); ++i) {
        spans.push([wasm._fw_span_start(i), wasm._fw_span_end(i)]);
      }
      return {outcome, lines, spans, message: wasm.UTF8ToString(wasm._fw_message()),
              statistics: fennickStatistics(wasm)};
    }));
}

// The listing's lines, as fennick-cli --dump prints them, or the error line.
function fennickListing(wasm, expression) {
  return fennickWithBytes(wasm, expression, (at, size) => {
    const text = wasm.UTF8ToString(wasm._fw_listing(at, size));
    return text.endsWith('\n') ? text.slice(0, -1).split('\n') : [text];
  });
}

if (typeof module === 'object' && module.exports) {
  module.exports = {FennickOutcome, FennickWhy, fennickTryIt, fennickListing};
}
