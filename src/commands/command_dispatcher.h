#pragma once

#include "commands/host.h"

namespace tavelmoor {

// Matches the call's name against the two commands and, for a match, moves
// the call into a task of its own on the task run time and returns true at
// once; the task answers through call.reply. For any other name it returns
// false without answering: the host then rejects with "Command {} not found".
// Never waits.
bool command_dispatcher(Call call);

}  // namespace tavelmoor
