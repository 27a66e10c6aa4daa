/*
 * Turns the three form switches into one output form, or into an error when two of them are on.
 * The work is driven by two tables of member pointers: the conflict pairs are checked first, then
 * the single choices.
 */
#include "app/options/output_form.h"

#include <string>
#include <string_view>

namespace imgb64::app {
namespace {

struct Choice {
  bool FormSwitches::*on;
  OutputForm form;
};

const Choice kChoices[] = {
    {&FormSwitches::ts, OutputForm::kModulePerImage},
    {&FormSwitches::tsgroup, OutputForm::kFolderExports},
    {&FormSwitches::tsgrouparray, OutputForm::kFolderRecord},
};

struct Conflict {
  bool FormSwitches::*first;
  bool FormSwitches::*second;
  std::string_view message;
};

// In the order in which they are checked: only the first found is told.
const Conflict kConflicts[] = {
    {&FormSwitches::ts, &FormSwitches::tsgroup,
     "Error: No puedes usar -ts y -tsgroup simultáneamente\n"},
    {&FormSwitches::ts, &FormSwitches::tsgrouparray,
     "Error: No puedes usar -ts y -tsgrouparray simultáneamente\n"},
    {&FormSwitches::tsgroup, &FormSwitches::tsgrouparray,
     "Error: No puedes usar -tsgroup y -tsgrouparray simultáneamente\n"},
};

}  // namespace

Result<OutputForm> chooseOutputForm(const FormSwitches& switches) {
  // With all three switches on, the first pair already matches, so only the -ts and -tsgroup
  // message is returned.
  for (const Conflict& conflict : kConflicts) {
    if (switches.*conflict.first && switches.*conflict.second) {
      return Error(std::string(conflict.message));
    }
  }
  // At most one switch is on here, so the order of kChoices does not affect the result.
  for (const Choice& choice : kChoices) {
    if (switches.*choice.on) return choice.form;
  }
  return OutputForm::kPlainText;
}

}  // namespace imgb64::app
