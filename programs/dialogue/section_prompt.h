#pragma once
// The file-name prompt: asks for the section data file until one opens.

struct SectionData;

/// Shows the title screen and asks for the data file, with a retry message
/// and a key wait after an empty name or a file that does not open, then
/// reads the file into `data`. A file that cannot be read ends the run
/// through the error report. Returns false, with nothing read, when the
/// keyboard input has ended. Leaves text colour 7 on background 0.
bool readSectionData(SectionData& data);
