// The module's C API wrapped for JavaScript, on byte arrays: one Try it (its
// result lines, the match's byte spans), every match of several samples, and
// the program listing. The page's worker and the tests under Node.js both use
// it, so they share one path.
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
  stats.furthestNodeName = wasm.UTF8ToString(wasm._fw_furthest_node());
  return stats;
}

// expression and subject are Uint8Arrays. Lines come back as Uint8Arrays (a
// line may hold any byte), spans as [start, end] byte offsets, -1 when unset.
function fennickTryIt(wasm, expression, subject, options = 0) {
  return fennickWithBytes(wasm, expression, (expressionAt, expressionSize) =>
    fennickWithBytes(wasm, subject, (subjectAt, subjectSize) => {
      const outcome = wasm._fw_try_it_with(expressionAt, expressionSize, subjectAt, subjectSize,
                                           options);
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

// Every match of each sample (Uint8Arrays) under one expression, as
// fennick-cli --all finds them. code is 0 or the compiler's negative code,
// with errorOffset (-1 when it names no place) and errorDetail, its words.
// Each sample gets groupCount, matches (the count), spans (an Int32Array of
// groupCount start/end pairs per match, -1 when unset), result (the count, or
// the negative code that ended its searches, with its errorLine) and
// statistics.
function fennickFindAll(wasm, expression, samples, options) {
  return fennickWithBytes(wasm, expression, (expressionAt, expressionSize) => {
    const code = wasm._fw_prepare(expressionAt, expressionSize, options);
    if (code < 0) {
      return {code, errorOffset: wasm._fw_error_offset(),
              errorDetail: wasm.UTF8ToString(wasm._fw_error_detail()), samples: []};
    }
    const groupCount = wasm._fw_group_count();
    const found = samples.map((subject) =>
      fennickWithBytes(wasm, subject, (at, size) => {
        const result = wasm._fw_find_all(at, size);
        const spansAt = wasm._fw_spans_data() >> 2;
        const spans = wasm.HEAP32.slice(spansAt, spansAt + wasm._fw_spans_size());
        const errorLine = result < 0 ? wasm.UTF8ToString(wasm._fw_error_line(result)) : '';
        return {groupCount, matches: spans.length / (2 * groupCount), spans, result, errorLine,
                statistics: fennickStatistics(wasm)};
      }));
    return {code, errorOffset: -1, errorDetail: '', samples: found};
  });
}

// The listing's lines, as fennick-cli --dump prints them, or the error line.
function fennickListing(wasm, expression, options = 0) {
  return fennickWithBytes(wasm, expression, (at, size) => {
    const text = wasm.UTF8ToString(wasm._fw_listing_with(at, size, options));
    return text.endsWith('\n') ? text.slice(0, -1).split('\n') : [text];
  });
}

if (typeof module === 'object' && module.exports) {
  module.exports = {FennickOutcome, FennickWhy, fennickTryIt, fennickFindAll, fennickListing};
}
