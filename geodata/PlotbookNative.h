// Pieces of the native point-list reader that the AMG grid-list reader shares.
// Internal to the geodata library.
#pragma once

#include "Plotbook.h"

#include <wx/string.h>

#include <string>

namespace plotbook_native {

// Characters trimmed from both ends of every line and between fields.
inline const wxString kFieldTrim = "\t ,";

// Resets the reader state of the list to the start values of a native load:
// a new segment, marked points, sea-level references, no radius, no spokes,
// the default colour.
void ResetReaderState(Plotbook& list);

// The line of an error message: "Line N: text" with the line's text cut to
// at most MESSAGE_TEXT_MAX characters (ending "...") when the list's reader
// knows the line's number; the text alone otherwise.
constexpr size_t MESSAGE_TEXT_MAX = 80;
wxString MessageLine(const Plotbook& list, const wxString& text);

enum class CommandResult {
    NotCommand, // a data line
    Applied,    // a command, comment or empty line; applied
    Error       // a command whose value cannot be used; the load must end
};

// Applies line (already trimmed of tabs, blanks and commas at both ends) when
// it is an empty line, a comment or one of the commands A, H, C, P, W, L, S
// and R (either case, ASCII only). An error has already been logged.
CommandResult ApplyCommand(Plotbook& list, const wxString& line);

// True when field, as a whole, is a finite number; its value in value.
// Reads '.' as the decimal point whatever the locale. "nan", "inf" and
// numbers beyond the double range are not numbers here.
bool FieldIsNumber(const wxString& field, double& value);

// Ends a line-based load: a closing break, then false when the list is empty
// or error is set (the load is undone then: when it appended to records,
// exactly its own records go; otherwise the list is cleared); true otherwise.
bool FinishLoad(Plotbook& list, const Plotbook::LoadStart& start, bool error);

// Places one data record as the reader state says: as a spoke from the
// spokes centre, as the centre of a distance circle, or appended (followed
// by a break when each point stands alone).
void PlaceRecord(Plotbook& list, const MapPoint& record);
// The same, moving the record into the list where it is appended.
void PlaceRecord(Plotbook& list, MapPoint&& record);

// The header as the native writer puts it at the head of a file: each of
// its lines without "//", leading blanks and tabs, as a "//" comment line,
// empty lines left out, then an empty line; nothing for an empty header.
// UTF-8.
std::string NativeHeaderText(const wxString& header);

// The header as the KML writer puts it in a comment before the document
// (without "//", made safe to stand in a comment); empty when none is
// written.
wxString KmlHeaderComment(const wxString& header);

} // namespace plotbook_native
