// The one generator of expressions and texts for the engine's tests: random
// expressions in the dialect (every construct: literals, sets, classes,
// escapes, word tests, anchors, groups, quantifiers, refusals when asked) and
// texts of small alphabets, so that matches happen and fail late. A profile
// says what each test wants more of.
#ifndef FENNICK_TESTS_SUPPORT_GENERATOR_H
#define FENNICK_TESTS_SUPPORT_GENERATOR_H

#include <random>
#include <string>
#include <vector>

namespace generator {

struct Profile {
  const char* common;        // the bytes of most literals and set members
  const char* rare;          // the bytes of one literal in ten
  const char* text_common;   // the bytes of most text bytes
  const char* text_rare;     // the bytes of most of the rest; the others are any byte but NUL
  int text_common_percent;   // of text bytes from text_common
  int any_byte_percent;      // of the other text bytes: any byte but NUL
  int max_depth;             // group nesting
  int damage_percent;        // expressions with a special byte inserted or a byte dropped
  int padding_percent;       // expressions opened by nine empty groups, so that theirs
                             // are numbered from 10 and written with an operand byte
};

// Every construct and refusals of every kind, texts of any byte: for the
// comparison with PCRE2.
extern const Profile kDialect;
// Valid expressions over the shapes that the scans and the memo treat
// specially, texts of a dozen bytes with runs and blanks.
extern const Profile kShapes;
// Valid expressions, texts with line feeds and word boundaries, for find-all.
extern const Profile kFindAll;

class Generator {
 public:
  Generator(unsigned seed, const Profile& profile) : random_(seed), profile_(profile) {}

  std::string Expression();
  // A text of up to max_length bytes, never a NUL.
  std::string Text(int max_length);
  // A text of the expression's own bytes (specials and set brackets too), so
  // that partial matches run deep and fail late.
  std::string TextOf(const std::string& expression, int max_length);
  // A text of up to max_length bytes of alphabet alone.
  std::string TextFrom(const char* alphabet, int max_length);

  std::mt19937& Random() { return random_; }

 private:
  int Below(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }
  bool Chance(int percent) { return Below(100) < percent; }
  char Pick(const char* characters);

  void Expr(int depth, std::string* out);
  void Branch(int depth, std::string* out);
  void Atom(int depth, std::string* out);
  void Set(std::string* out);
  void Damage(std::string* out);

  std::mt19937 random_;
  const Profile& profile_;
};

// Expressions of a few atoms, as the automaton's tests draw them: one to
// three pieces, each an atom or (while depth lasts) a group of one or two
// alternatives, each piece maybe under *, + or ?. Most of them compile.
std::string AtomExpression(std::mt19937* random, int depth, const std::vector<std::string>& atoms);
// A text of fewer than limit pieces, each drawn from pieces.
std::string PieceText(std::mt19937* random, int limit, const std::vector<std::string>& pieces);

// Atoms over a few letters with every operator of the dialect, and the
// pieces of texts over the same letters, blanks and line feeds.
extern const std::vector<std::string> kFewLetterAtoms;
extern const std::vector<std::string> kFewLetterPieces;

}  // namespace generator

#endif
