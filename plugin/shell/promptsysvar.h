// The prompt-echo switch around commands issued from inside a command.
#pragma once

// Sets the integer variable named by main-catalogue text 262 to value and
// answers its old value (0 when it cannot be read); callers set 0, issue
// their command, then restore the answer.
int SwapPromptSysVar(int value);
