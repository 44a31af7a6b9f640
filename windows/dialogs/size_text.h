// Byte counts and language texts as the player reads them. Plain functions
// of plain values, shared by the dialogs and the main window's pages.
#ifndef WINDOWS_DIALOGS_SIZE_TEXT_H_
#define WINDOWS_DIALOGS_SIZE_TEXT_H_

#include <cstdint>
#include <string>

// "%.2fG" of bytes / 2^30 from 2^30 on, "%.2fM" of bytes / 2^20 from 2^20
// on, else "%.2fKB" of bytes / 2^10, in single precision: "3.50G". No width:
// a padded figure put after a word's blank would show two blanks.
std::wstring FormatByteSize(uint64_t bytes);

#endif  // WINDOWS_DIALOGS_SIZE_TEXT_H_
