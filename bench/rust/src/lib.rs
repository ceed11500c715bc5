//! Rust's regex crate (`regex::bytes`, Unicode off, `.` matching a line feed)
//! behind a few C functions for the benchmarks: compile, find from an offset,
//! find with every group's span, and a plain yes/no search.
use regex::bytes::{CaptureLocations, Regex, RegexBuilder};
use std::os::raw::c_int;
use std::ptr;
use std::slice;

/// A compiled expression and its capture slots (one search at a time).
pub struct FennickRustRegex {
    re: Regex,
    locations: CaptureLocations,
}

unsafe fn bytes<'a>(data: *const u8, len: usize) -> &'a [u8] {
    if len == 0 {
        &[]
    } else {
        slice::from_raw_parts(data, len)
    }
}

/// Null when the crate refuses the expression (or it is not UTF-8).
#[no_mangle]
pub unsafe extern "C" fn fennick_rust_compile(pattern: *const u8, len: usize) -> *mut FennickRustRegex {
    let source = match std::str::from_utf8(bytes(pattern, len)) {
        Ok(source) => source,
        Err(_) => return ptr::null_mut(),
    };
    match RegexBuilder::new(source).unicode(false).dot_matches_new_line(true).build() {
        Ok(re) => {
            let locations = re.capture_locations();
            Box::into_raw(Box::new(FennickRustRegex { re, locations }))
        }
        Err(_) => ptr::null_mut(),
    }
}

#[no_mangle]
pub unsafe extern "C" fn fennick_rust_release(re: *mut FennickRustRegex) {
    if !re.is_null() {
        drop(Box::from_raw(re));
    }
}

/// Groups including the whole match.
#[no_mangle]
pub unsafe extern "C" fn fennick_rust_groups(re: *const FennickRustRegex) -> usize {
    (*re).re.captures_len()
}

/// The leftmost-first match in text[0, len) that starts at or after `start`:
/// 1 and its span in span[0], span[1]; 0 when there is none.
#[no_mangle]
pub unsafe extern "C" fn fennick_rust_find(re: *const FennickRustRegex, text: *const u8, len: usize,
                                           start: usize, span: *mut usize) -> c_int {
    match (*re).re.find_at(bytes(text, len), start) {
        Some(m) => {
            *span = m.start();
            *span.add(1) = m.end();
            1
        }
        None => 0,
    }
}

/// As fennick_rust_find, with the spans of the first `groups` groups in
/// spans[2i], spans[2i + 1] (both -1 for a group that took no part).
#[no_mangle]
pub unsafe extern "C" fn fennick_rust_find_groups(re: *mut FennickRustRegex, text: *const u8, len: usize,
                                                  start: usize, groups: usize, spans: *mut isize) -> c_int {
    let peer = &mut *re;
    if peer.re.captures_read_at(&mut peer.locations, bytes(text, len), start).is_none() {
        return 0;
    }
    for i in 0..groups {
        let (s, e) = match peer.locations.get(i) {
            Some((s, e)) => (s as isize, e as isize),
            None => (-1, -1),
        };
        *spans.add(2 * i) = s;
        *spans.add(2 * i + 1) = e;
    }
    1
}

/// Whether text[0, len) holds a match.
#[no_mangle]
pub unsafe extern "C" fn fennick_rust_is_match(re: *const FennickRustRegex, text: *const u8, len: usize) -> c_int {
    c_int::from((*re).re.is_match(bytes(text, len)))
}
