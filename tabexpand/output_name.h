// The name of the filter's output file.
#pragma once

// Longest base kept: a longer name cannot be opened on Linux anyway.
constexpr int MAX_BASE_LENGTH = 4095;

// Returns the name's text before its first '.' (all of it when there is none)
// followed by ".tab", in a static buffer that the next call overwrites. The
// dots of a path component that is exactly "." or "..", wherever it stands,
// are passed over: "./src/main.c" gives "./src/main.tab", "../notes.txt"
// "../notes.tab". Only '/' ends a component: "..\NOTES.TXT" is one, and gives ".tab".
const char *make_output_name(const char *name);

// Whether that cut surprises: the '.' it cuts at lies before the name's last '/',
// so that the copy lands in another folder than the input
// ("w/my.proj/notes.txt" gives "w/my.tab"), or no character of the file's own
// name comes before it (".hidden", "src/.profile", "./.profile").
bool output_name_surprises(const char *name);
