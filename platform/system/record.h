// The call log: every platform call (graphics, keyboard, console) as one line of text,
// written only when a log has been opened. The format is described in docs/call-log.md.
#pragma once

#include <string_view>

// Opens the log at path (created or emptied); false when it cannot be opened.
bool record_open(const char* path);
bool record_active();
// Appends one line (a line end is added). No heap is used.
void record_line(std::string_view line);
// printf-style convenience; the line is cut at 1023 bytes.
void record_format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Appends one line: head, a space, text in double quotes (with \" \\ and \xHH for bytes
// outside printable ASCII), then tail as it stands. Text of any length.
void record_quoted_line(std::string_view head, std::string_view text, std::string_view tail = {});
void record_flush();

// The end of a failed call's log line, " error N", or empty for 0.
struct RecordErrorTail {
    char text[24];  // " error -2147483648" and its end
};
RecordErrorTail record_error_tail(int number);
