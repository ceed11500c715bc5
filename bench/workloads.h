// The workloads of the comparison, each written in every engine's syntax, and
// the pathological families of the scaling run with the texts that make a
// backtracking matcher fail slowly.
#ifndef FENNICK_BENCH_WORKLOADS_H
#define FENNICK_BENCH_WORKLOADS_H

#include <cstddef>
#include <cstring>
#include <string>

namespace bench {

enum class Kind {
  kFindAll,        // count every non-overlapping match in the haystack
  kFindAllGroups,  // the same, reading every group of every match
  kLines,          // one search in each line of the haystack, as its own text
  kCompile,        // compile the expression (and release it)
};

// A pattern per syntax: ours, Perl-like (PCRE2, RE2, Boost), POSIX extended
// (glibc) and ECMAScript (std::regex). Null means "the same as perl".
struct Workload {
  const char* name;
  Kind kind;
  const char* ours;
  const char* perl;
  const char* posix;
  const char* ecma;
};

inline const Workload kWorkloads[] = {
    {"rare literal", Kind::kFindAll, "Sherlock Holmes", "Sherlock Holmes", nullptr, nullptr},
    {"absent literal", Kind::kFindAll, "zqj", "zqj", nullptr, nullptr},
    {"common literal", Kind::kFindAll, "the", "the", nullptr, nullptr},
    {"alternation", Kind::kFindAll, "Sherlock|Holmes|Watson|Irene|Adler",
     "Sherlock|Holmes|Watson|Irene|Adler", nullptr, nullptr},
    {"class prefix", Kind::kFindAll, "[a-zA-Z]+ing", "[a-zA-Z]+ing", nullptr, nullptr},
    {"class, literal tail", Kind::kFindAll, "\\w+nn", "\\w+nn", "[[:alnum:]_]+nn", nullptr},
    {"digits", Kind::kFindAll, "\\d+", "\\d+", "[0-9]+", nullptr},
    {"first-character hint", Kind::kFindAll, "H[a-z]*s", "H[a-z]*s", nullptr, nullptr},
    {"case-varied words", Kind::kFindAll, "[Ss]herlock|[Hh]olmes|[Ww]atson",
     "[Ss]herlock|[Hh]olmes|[Ww]atson", nullptr, nullptr},
    {"long alternation", Kind::kFindAll,
     "Sherlock|Holmes|Watson|Irene|Adler|Lestrade|Moriarty|Hudson|Mycroft|Baker|Street|London",
     "Sherlock|Holmes|Watson|Irene|Adler|Lestrade|Moriarty|Hudson|Mycroft|Baker|Street|London",
     nullptr, nullptr},
    {"captures", Kind::kFindAllGroups, "([A-Z][a-z]+) ([A-Z][a-z]+)", "([A-Z][a-z]+) ([A-Z][a-z]+)",
     nullptr, nullptr},
    {"word before a name", Kind::kFindAll, "[A-Z][a-z]+ Holmes", "[A-Z][a-z]+ Holmes", nullptr,
     nullptr},
    {"digits, dash, digits", Kind::kFindAll, "\\d+-\\d+", "\\d+-\\d+", "[0-9]+-[0-9]+", nullptr},
    {"word, comma, word", Kind::kFindAll, "[a-z]+, [a-z]+", "[a-z]+, [a-z]+", nullptr, nullptr},
    {"anchored lines", Kind::kLines, "^From ", "^From ", nullptr, nullptr},
    {"compile 60 chars", Kind::kCompile,
     "(Mr|Dr)\\. ([A-Z][a-z]+) (said|asked|cried|answered),? [a-z]+",
     "(Mr|Dr)\\. ([A-Z][a-z]+) (said|asked|cried|answered),? [a-z]+", nullptr, nullptr},
};

// A pathological family: the pattern, and a text of a given size on which
// every attempt fails only after trying very many ways.
struct Family {
  const char* name;
  const char* ours;
  const char* perl;
  const char* posix;
  const char* ecma;
  std::string (*text)(std::size_t bytes);
};

// Each text holds the character that the family's must-text hint asks for,
// placed where no match can use it, so that no prefilter rejects the text
// and every attempt has to fail slowly. Where the first way down nests one
// level per character ('(a|aa)*c'), the runs are cut into blocks so that the
// recursion stays far from the matcher's bound.
constexpr std::size_t kBlockRun = 63;

inline std::string Blocks(std::size_t bytes) {
  std::string text;
  while (text.size() + kBlockRun + 2 <= bytes) {
    text += std::string(kBlockRun, 'a') + "b";
  }
  text.resize(bytes > 0 ? bytes - 1 : 0, 'b');
  return text + "c";
}
inline std::string RunThenZy(std::size_t bytes) {
  return std::string(bytes > 2 ? bytes - 2 : 0, 'x') + "zy";
}
inline std::string RunThenBang(std::size_t bytes) {
  return std::string(bytes > 1 ? bytes - 1 : 0, 'a') + "!";
}
inline std::string XThenRun(std::size_t bytes) {
  return "x" + std::string(bytes > 1 ? bytes - 1 : 0, 'a');
}
inline std::string RunThenCb(std::size_t bytes) {
  return std::string(bytes > 2 ? bytes - 2 : 0, 'a') + "cb";
}
// Numbers and words repeated up to the size, then the byte that makes the
// end fail.
inline std::string Repeated(const char* unit, std::size_t bytes, const char* last) {
  std::string text;
  const std::string piece(unit);
  const std::size_t room = bytes > std::strlen(last) ? bytes - std::strlen(last) : 0;
  while (text.size() + piece.size() <= room) {
    text += piece;
  }
  text.resize(room, piece[0]);
  return text + last;
}
inline std::string NumbersThenBang(std::size_t bytes) { return Repeated("1234,", bytes, "!"); }
inline std::string WordsThenSemicolonBang(std::size_t bytes) {
  return Repeated("lorem ipsum ", bytes, ";!");
}

inline const Family kFamilies[] = {
    {"(a|aa)*c", "(a|aa)*c", "(a|aa)*c", nullptr, nullptr, Blocks},
    {"(x+x+)+y", "(x+x+)+y", "(x+x+)+y", nullptr, nullptr, RunThenZy},
    {"(\\w+\\s?)*$", "(\\w+\\s?)*$", "(\\w+\\s?)*$", "([[:alnum:]_]+[[:space:]]?)*$", nullptr,
     RunThenBang},
    {"(.+)+x", "(.+)+x", "(.+)+x", nullptr, "([\\s\\S]+)+x", XThenRun},
    {"a*a*a*a*b", "a*a*a*a*b", "a*a*a*a*b", nullptr, nullptr, RunThenCb},
    {"(\\d+,?)*$", "(\\d+,?)*$", "(\\d+,?)*$", "([0-9]+,?)*$", nullptr, NumbersThenBang},
    {"([a-z]+ ?)+;$", "([a-z]+ ?)+;$", "([a-z]+ ?)+;$", nullptr, nullptr, WordsThenSemicolonBang},
};

// The pattern for an engine of the given name.
template <typename Entry>
const char* PatternFor(const Entry& entry, const std::string& engine) {
  if (engine == "fennick") {
    return entry.ours;
  }
  if (engine == "glibc" && entry.posix != nullptr) {
    return entry.posix;
  }
  if (engine == "std::regex" && entry.ecma != nullptr) {
    return entry.ecma;
  }
  return entry.perl;
}

}  // namespace bench

#endif
