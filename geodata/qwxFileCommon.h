// Shared text, token, path and file helpers.
//
// The readers of every text format are chains of the destructive readers
// below (ParseInt, ParseDouble, NextToken): each consumes what it read from
// the front of the text and leaves the rest for the next call, so their exact
// consumption rules are part of those formats. Numbers are always read with
// '.' as the decimal point, whatever the process locale.
#pragma once

#include <wx/arrstr.h>
#include "ColourPalette.h"
#include <wx/filename.h>
#include <wx/string.h>

#include <cstddef>
#include <cstdio>
#include <string>

class wxFFile;

// ---- Text and tokens ----

// Removes leading (TrimLeftChars) or trailing (TrimRightChars) characters
// that belong to chars. An empty set removes nothing. Comparison is exact.
void TrimLeftChars(wxString& text, const wxString& chars);
void TrimRightChars(wxString& text, const wxString& chars);
// The same with the set as a UTF-8 literal, without converting it to a
// wxString on every call (readers trim every line several times).
void TrimLeftChars(wxString& text, const char* chars);
void TrimRightChars(wxString& text, const char* chars);

// Reads a base-10 integer from the front of text after leading blanks and
// tabs (then strtol's grammar: white space, sign, digits). Values outside
// the 32-bit range give INT32_MIN or INT32_MAX; no digit gives 0 and
// consumes nothing. Afterwards text holds the rest less its first character
// (the separator), or is empty when fewer than two characters remained.
int ParseInt(wxString& text);

// Reads a floating-point number from the front of text after leading blanks
// and tabs, with strtod's grammar in the "C" locale ('.' decimal point,
// exponent, "inf", "nan", hexadecimal forms). Out of range gives +-HUGE_VAL;
// no number gives 0 and consumes nothing. Afterwards text is empty when fewer
// than two characters remained; otherwise the rest, less its first character
// when skipSeparator is true.
double ParseDouble(wxString& text, bool skipSeparator);

// Takes the front field of text up to delimiter, with the double-quote rules
// of comma-separated values: a delimiter inside quotes belongs to the field,
// a doubled quote inside quotes gives one quote, other quotes are dropped.
// No trimming. The field and its delimiter are removed from text; when no
// delimiter ends the field, text becomes empty. With '"' as the delimiter it
// takes a quoted value and stops after the closing quote.
wxString NextToken(wxString& text, wxUniChar delimiter);

// Splits text at line feeds (quoted parts keep theirs and lose their
// quotes; carriage returns are kept). An empty text gives no lines; a final
// line feed adds no empty line.
wxArrayString SplitLines(const wxString& text);

// text as one double-quoted CSV field: CR LF becomes LF, quotes are doubled.
wxString CsvQuote(const wxString& text);

// Case folding the same whatever the process locale (a fixed Unicode
// locale's lower case; the plain "C" locale would leave every non-ASCII
// letter as it is). FoldCase: text in that lower case. CompareNoCase: the
// two texts compared character by character after folding: -1, 0 or 1.
wxString FoldCase(const wxString& text);
int CompareNoCase(const wxString& a, const wxString& b);

// Orders two names as a reader of a list expects: first with accents and
// case folded ("São Luís" as "sao luis", between "Santiago" and "Sydney";
// compatibility forms such as ligatures folded too), then, for names equal
// so far, with case folded only (so "Sao" comes before "São"). Folding is
// Unicode's (GLib) and does not depend on the process locale. Names that
// differ only in case compare equal. Gives -1, 0 or 1.
int CompareNamesFolded(const wxString& a, const wxString& b);

// The key CompareNamesFolded compares: the name in UTF-8 with case folded
// and, with dropAccents, decomposed and without its combining marks.
std::string FoldName(const wxString& name, bool dropAccents);

// "red,green,blue" as decimal integers (alpha not written). An invalid
// colour gives "0,0,0".
wxString ColourToText(PackedColour colour);

// A file name of at most 200 printable ASCII characters made from text:
// non-ASCII characters become '_' (two for a character outside the basic
// plane, as a UTF-16 pair would), / \ : * ? " < > | become '-', blanks '_',
// control characters are dropped, leading and trailing '_' and '-' removed.
// May be empty.
wxString MakeSafeFileName(const wxString& text);

// ---- Paths ----
// The path is made absolute against the current directory, "." and ".."
// resolved and a leading "~" expanded (environment variables are not
// expanded). Any part is empty when that fails.

// Folder of the path without a trailing separator ("/" for the root).
wxString GetFileFolder(const wxString& path);
// File name with extension.
wxString GetFileFullName(const wxString& path);
// Extension without the dot, case kept; empty when none.
wxString GetFileExt(const wxString& path);

// The path without its extension, or, with a suffix, cut before the first
// occurrence of the suffix. Only a dot (or suffix) after the last '/' and
// not at position 0 counts; trailing dots of the result are removed when a
// cut applies. "name.plotbook.txt" gives "name.plotbook", and that with the
// suffix ".plotbook" gives "name"; ".hidden" is kept whole.
wxString StripFileExt(const wxString& path, const wxString& suffix = wxString());

// ---- File dialog helpers ----

// The folder a file dialog starts in: folder, or its nearest existing
// ancestor; the application documents folder when nothing of it exists,
// when it is empty, relative, or the root "/".
wxString GetDefaultFolder(const wxString& folder);

// True when the file may be written: a valid name, in an existing folder the
// user may write to, and not an existing read-only file. Otherwise logs an
// error with the full path and returns false. A relative name is taken
// against the current directory.
bool CanWriteFile(const wxFileName& file);

// Bytes to read at a time from file, an open stdio stream: the bytes left in
// it plus one when that is under maxBlock (a small file costs no large
// buffer, and one short read tells its end), otherwise maxBlock, also for
// pipes and when the size cannot be told. Never 0.
size_t ReadBlockSize(FILE* file, size_t maxBlock);

// True when c is a Unicode scalar value: at most U+10FFFF and no surrogate.
bool IsUnicodeScalar(wxUniChar c);
// Replaces every character of text that is no Unicode scalar value by
// U+FFFD. The toolkit's UTF-16 and UTF-32 decoders hand such characters on
// from damaged files (a lone surrogate, a value past U+10FFFF), and turning
// them into UTF-8 later stops the program on an assertion.
void ReplaceInvalidCodePoints(wxString& text);
// Decoding bytes (used by the text readers). These three allocate only
// through the standard string under wxString and throw std::bad_alloc when
// memory runs out; they never write through a failed allocation, as the
// toolkit's own conversions do.
//
// The text of len bytes of Latin-1: each byte is the character of its value
// (so ASCII stays as it is).
wxString FromLatin1(const char* data, size_t len);
// The text of len bytes of UTF-8, or an empty string when they are not valid
// UTF-8 as RFC 3629 has it. Unlike the toolkit's decoder, a sequence for a
// value past U+10FFFF or for a surrogate (U+D800..U+DFFF) is invalid too,
// so a caller falls back to an 8-bit encoding instead of keeping a
// character that cannot be written back. A NUL byte is a character.
wxString FromStrictUTF8(const char* data, size_t len);
// The text of len bytes in the toolkit's fallback 8-bit encoding (the one
// wxConvAuto falls back to), or Latin-1 where that cannot decode them; never
// fails, and every character is a Unicode scalar value.
wxString FromFallbackEncoding(const char* data, size_t len);

// ---- File messages (error level) ----
void OpenFailedMessage(const wxString& path);     // "Error - Failed to open file:\n<path>"
void FileNotFoundMessage(const wxString& path);   // "Error - File not found:\n<path>"
void FileWriteErrorMessage(const wxString& path); // "Error Writing to File:\n<path>"

// Writes the UTF-8 byte-order mark EF BB BF at the file's position; result
// the number of bytes written (3, or fewer on a write error).
size_t WriteUtf8Bom(wxFFile& file);
