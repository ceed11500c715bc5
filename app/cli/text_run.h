// One text of a fennick-cli run (a TEXT, standard input or a file), searched
// as its options ask and printed through its slot of the ordered output:
// streamed when the options allow it, whole otherwise.
#ifndef FENNICK_APP_CLI_TEXT_RUN_H
#define FENNICK_APP_CLI_TEXT_RUN_H

#include <string>

#include "app/cli/options.h"
#include "app/cli/ordered_output.h"
#include "app/cli/search_report.h"
#include "app/cli/text_source.h"

class CReplacementTemplate;

struct CTextRun {
  const CliOptions* m_options = nullptr;
  const std::string* m_expression = nullptr;
  const CCompiledExpression* m_program = nullptr;  // compiled: Result() >= 0
  std::string m_file_name;  // starts each result line when not empty
  bool m_colour = false;
  CSearchTotals* m_totals = nullptr;  // --stats, --why: what the searches did
  COrderedOutput* m_output = nullptr;
  std::size_t m_slot = 0;
  const CReplacementTemplate* m_template = nullptr;  // --replace: checked against the program
};

// Searches source and prints its results; returns its exit status.
int RunText(const CTextRun& run, CTextSource& source);

#endif
