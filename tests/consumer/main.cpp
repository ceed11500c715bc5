// Links the engine from another project and runs one search.
#include "engine/engine.h"

int main() {
  re_program* prog = nullptr;
  if (re_compile(&prog, "a(b)c") != RE_OK)
    return 1;
  re_span spans[2];
  const int result = regexec(prog, "xabc", 2, spans);
  re_release(prog);
  return result == 1 && spans[1].start == 2 && spans[1].end == 3 ? 0 : 1;
}
