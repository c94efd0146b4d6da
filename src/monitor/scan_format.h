// The scanf-like patterns that cut a client's address and id out of a printer's name. Both functions throw
// std::bad_alloc when a class's set cannot be grown.
#pragma once

// Stores the first two storing conversions, terminated, in fields that can each hold the whole input. A
// mismatch or a malformed format simply ends the scan.
void ScanFormat(const wchar_t* input, const wchar_t* format, wchar_t* field1, wchar_t* field2);

// Matches one class such as [^a-z], and advances all three positions past what it used. *output may be null,
// and receives no NUL. Returns 0, also when no character matched, or 1 for a malformed class.
int ScanCharClass(const wchar_t** format, const wchar_t** input, wchar_t** output);
