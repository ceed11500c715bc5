// fennick-cli --replace over one text: the text (or each of its lines) with
// every match replaced by a template, the matches found as --all finds them,
// written as the text arrives; and the message for a template it cannot use.
#ifndef FENNICK_APP_CLI_REPLACE_REPORT_H
#define FENNICK_APP_CLI_REPLACE_REPORT_H

#include <string>
#include <vector>

#include "app/cli/text_run.h"
#include "regex/replacement.h"

// The lines naming a template's fault, with a caret under its offset.
std::vector<std::string> TemplateErrorLines(const std::string& text,
                                            const CReplacementTemplate& parsed);

// The replaced text, ended with a line feed if it lacks one, or with --lines
// each line replaced and ended with one; returns the exit status. Streams
// unless --stats needs the searches of the whole text (or of each line);
// run.m_template is the checked template.
int RunReplace(const CTextRun& run, CTextSource& source);

#endif
