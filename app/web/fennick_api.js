// The module's C API wrapped for JavaScript, on byte arrays: one Try it (its
// result lines, the match's byte spans), every match of several samples, the
// program listing, a replacement, the expression's explanation and the steps
// of one search. The page's worker and the tests under Node.js both use it,
// so they share one path.
'use strict';

// What fw_try_it returns (web_api.cpp has the same numbers).
const FennickOutcome =
    Object.freeze({match: 0, noMatch: 1, regexpError: 2, refused: 3, templateError: 4});
// A trace step's event: the engine's RE_STEP_* codes.
const FennickStepEvent = Object.freeze({matched: 0, failed: 1, backtracked: 2, ended: 3});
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

// The subject with every match (every false: the first) replaced, as
// fennick-cli --replace does. replaced is a Uint8Array (null unless the
// outcome is match or no match); errorOffset the template's byte offset of a
// templateError; message says why for a templateError or a refusal, line is
// the "Regexp Error: " line of a regexpError.
function fennickReplace(wasm, expression, subject, replacement, every = true, options = 0) {
  return fennickWithBytes(
      wasm, expression,
      (expressionAt, expressionSize) => fennickWithBytes(
          wasm, subject,
          (subjectAt, subjectSize) =>
              fennickWithBytes(wasm, replacement, (replacementAt, replacementSize) => {
                const outcome = wasm._fw_replace_with(
                    expressionAt, expressionSize, subjectAt, subjectSize, replacementAt,
                    replacementSize, every ? 1 : 0, options);
                const ok = outcome === FennickOutcome.match || outcome === FennickOutcome.noMatch;
                const at = wasm._fw_replaced_data();
                return {
                  outcome,
                  replaced: ok ? wasm.HEAPU8.slice(at, at + wasm._fw_replaced_size()) : null,
                  errorOffset: wasm._fw_replace_error_offset(),
                  message: wasm.UTF8ToString(wasm._fw_message()),
                  line: wasm.UTF8ToString(wasm._fw_replace_error_line())
                };
              })));
}

// The explanation as fennick-cli --explain gives it: {parts: [{words, kind,
// start, end, code_start, code_end, parts}]}, offsets in bytes of the
// expression and of the program; or {error: {code, message, offset, detail}}.
function fennickExplain(wasm, expression, options = 0) {
  return fennickWithBytes(
      wasm, expression,
      (at, size) => JSON.parse(wasm.UTF8ToString(wasm._fw_explain_with(at, size, options))));
}

// The steps of the search for the first match, as fennick-cli --trace takes
// them: steps is an Int32Array of (node, offset, event) triples, the first
// of total steps; line(i) is step i's line as --trace prints it; spans the
// match's, as [start, end] pairs. A regexpError's line is in errorLine.
function fennickTrace(wasm, expression, subject, options = 0) {
  return fennickWithBytes(
      wasm, expression,
      (expressionAt, expressionSize) =>
          fennickWithBytes(wasm, subject, (subjectAt, subjectSize) => {
            const outcome =
                wasm._fw_trace_with(expressionAt, expressionSize, subjectAt, subjectSize, options);
            const recorded = wasm._fw_trace_recorded();
            const at = wasm._fw_trace_steps();
            const steps = recorded > 0 ?
                new Int32Array(wasm.HEAP32.buffer.slice(at, at + 12 * recorded)) :
                new Int32Array(0);
            const spans = [];
            for (let i = 0; i < wasm._fw_trace_span_count(); ++i) {
              spans.push([wasm._fw_trace_span_start(i), wasm._fw_trace_span_end(i)]);
            }
            return {
              outcome,
              steps,
              total: wasm._fw_trace_total(),
              line: (i) => wasm.UTF8ToString(wasm._fw_trace_line(i)),
              errorLine: outcome === FennickOutcome.regexpError ?
                  wasm.UTF8ToString(wasm._fw_trace_line(-1)) :
                  '',
              message: wasm.UTF8ToString(wasm._fw_message()),
              spans: outcome === FennickOutcome.match ? spans : []
            };
          }));
}

if (typeof module === 'object' && module.exports) {
  module.exports = {FennickOutcome, FennickWhy, FennickStepEvent, fennickTryIt, fennickFindAll,
                    fennickListing, fennickReplace, fennickExplain, fennickTrace};
}
