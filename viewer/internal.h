// The viewer's steps that only one of its files calls, declared for the tests (and the set-up
// string's fuzz target) that reach them directly. The calls between the viewer's files are in
// viewer/viewer.h; what a file alone uses and no test reaches stays in that file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "viewer/viewer.h"

// Entry and start-up (view.cpp)
// The viewer's start-up in its fixed order; stops at the first step that sets abort_flag.
void InitView();

// Screen set-up (display.cpp)
// "BLACK" 0 ... "GRAY" 8, compared exactly; anything else 0.
std::int16_t ColorNumber(std::string_view name);
// Splits the text at the separator into the n fields given; what follows the n-th separator is
// not read. Fields are not cut: SetupScreen refuses a QV_VGA whose field is longer than 8.
void SplitFields(std::string_view text, char separator, int n, std::string* fields);
// The hexadecimal text's value, wrapping at 16 bits.
std::int16_t HexToInt(std::string_view text);
// The same, wrapping at 32 bits.
std::int32_t HexToLong(std::string_view text);

// Opening the page file, the cache copy (pagefile.cpp)
// 0 only when sys_def has no row with multiuser = 1 (also 1 after an SQL error).
std::int16_t IsMultiUser();
// The mount notice; left open and current.
void ShowMountMessage();
// Copies a file in blocks of at most 60000 bytes; 0, or an error number (12: no memory).
int FileCopy(std::string_view source, std::string_view destination);

// The key loop (keyloop.cpp)
// F1: \QV\FRM\OD_VIEW.HLP on one screen until a key; a box when it cannot be opened.
void HelpDisplay();

// The printer set-up string (prnset.cpp)
// The full conversion of a NUL-terminated text of at most 70 characters, in place.
void ParsePrnCodes(char* text);

// The print menu (printmenu.cpp)
// Item 2: printed pages with or without the overlay.
void ToggleOverlay();

// The search of one document for the hit list (hitsearch.cpp)
// od_path cut at its first blank, then ".ODT".
void MakeODTName();
