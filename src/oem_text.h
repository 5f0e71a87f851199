#ifndef OEM_TEXT_H
#define OEM_TEXT_H

#include <string>

// Returns text, held in the system's ANSI code page, translated into its OEM
// code page, the one a console shows. The translation stops at the first NUL.
std::string to_oem(const std::string& text);

#endif
