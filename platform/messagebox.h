// Message boxes: the one place where a program shows a text with a caption and
// waits for a button. Without a window system the default shows the caption and
// the text on standard error and answers OK; a front end (a terminal with a
// progress line, a test, later a window) puts its own handler in place.
#pragma once

#include <cstdint>

// Styles: one button set combined with one icon.
constexpr uint32_t MB_OK = 0x00;
constexpr uint32_t MB_OKCANCEL = 0x01;
constexpr uint32_t MB_YESNOCANCEL = 0x03;
constexpr uint32_t MB_YESNO = 0x04;
constexpr uint32_t MB_ICONERROR = 0x10;
constexpr uint32_t MB_ICONQUESTION = 0x20;
constexpr uint32_t MB_ICONWARNING = 0x30;
constexpr uint32_t MB_ICONINFORMATION = 0x40;

// Buttons a box answers with.
constexpr int32_t IDOK = 1;
constexpr int32_t IDCANCEL = 2;
constexpr int32_t IDYES = 6;
constexpr int32_t IDNO = 7;

typedef int32_t (*MessageBoxHandler)(const char* text, const char* caption, uint32_t style,
                                     void* arg);

// Shows the box through the current handler and returns the button chosen.
int32_t ShowMessageBox(const char* text, const char* caption, uint32_t style);

// Installs a handler (null restores the default) and returns the one it replaces
// together with its argument.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler, void* arg, void** previousArg);
