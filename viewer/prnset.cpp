// The printer set-up string: the default printer named in \QV\FRM\PRN_CODE.SET, its string from
// print_def, and the conversion of its readable tokens into the bytes sent to the printer.
#include "viewer/viewer.h"
#include "winlib/winlib.h"

sql::Char<20> printer_name;
sql::Char<70> setup_string;

void ReadPrnSet() {}
void ConvertPrnCodes() {}
void ParsePrnCodes(char* /*text*/) {}
