// The printer set-up string: the default printer named in \QV\FRM\PRN_CODE.SET, its string from
// print_def, and the conversion of its readable tokens into the bytes sent to the printer.
//
// The name is the beginning of the first line of PRN_CODE.SET, at most 20 characters; a line
// end within them is not part of the name, so that a file holding the name and a line end
// names that printer. The plain conversion (only "<Esc>" becomes the escape byte) is chosen by
// a file EIEIO.DAT in the current directory alone; every other string, a picked printer's
// included, gets the full conversion, so that its decimal tokens never reach the printer as
// text.
#include <cctype>
#include <cstring>

#include "viewer/internal.h"
#include "viewer/viewer.h"
#include "winlib/winlib.h"

sql::Char<20> printer_name;
sql::Char<70> setup_string;

namespace {

// clang-format off
constexpr std::size_t      kNameChars  = 20;  // what is read of PRN_CODE.SET
constexpr std::size_t      kSetupChars = 70;  // set_up_string of print_def
constexpr char             kEscByte    = 27;
constexpr std::string_view kEscToken   = "<Esc>";
// clang-format on

// The low 8 bits of three characters read as a decimal number (see DecimalValue).
char TokenByte(char c1, char c2, char c3) {
    const char digits[3] = {c1, c2, c3};
    return static_cast<char>(static_cast<unsigned>(DecimalValue({digits, 3})) & 0xFF);
}

// The text of at most kSetupChars characters up to its NUL.
std::size_t SetupLength(const char* text) {
    std::size_t n = 0;
    while (n < kSetupChars && text[n] != '\0') ++n;
    return n;
}

// Puts a converted text back over its token form, which is never shorter, with its NUL.
void StoreConverted(char* text, std::string_view converted) {
    std::memcpy(text, converted.data(), converted.size());
    text[converted.size()] = '\0';
}

// The plain conversion: every "<Esc>" becomes the escape byte, everything else stays.
void PlainConversion(char* text) {
    const std::string_view in(text, SetupLength(text));
    std::string out;
    for (std::size_t i = 0; i < in.size();) {
        if (in.substr(i, kEscToken.size()) == kEscToken) {
            out += kEscByte;
            i += kEscToken.size();
        } else {
            out += in[i++];
        }
    }
    StoreConverted(text, out);
}

}  // namespace

void ReadPrnSet() {
    int error = 0;
    std::unique_ptr<pc::File> f = pc::machine().open("\\QV\\FRM\\PRN_CODE.SET", pc::OpenMode::Read,
                                                     pc::Translation::Text, error);
    if (!f) {
        msg_text = "\\QV\\FRM\\PRN_CODE.SET could not be opened --> Func(ReadPrnSet)";
        MessageWindow(msg_text, msg_exit, msg_frame_attr, msg_text_attr);
        SetAbort(1);
        return;
    }
    std::string name = f->get_line(kNameChars).value_or("");
    f->close();
    if (!name.empty() && name.back() == '\n') name.pop_back();
    printer_name = name;

    sql::select_into(" select set_up_string from print_def where print_def . print_name = ?",
                     {sql::Value(printer_name)}, {setup_string});
    if (sql::sqlca.sqlcode == sql::kNotFound) {
        msg_text = "You must select a default printer in the System Set Up Utility.";
        msg_prompt = "Press any key to exit the program . . . ";
        MessageWindow(msg_text, msg_prompt, msg_frame_attr, msg_text_attr);
        SetAbort(1);
    }
}

void ConvertPrnCodes() {
    pc::FindData found;
    if (pc::machine().find_first("EIEIO.DAT", pc::kAttrNormal, found) == 0)
        PlainConversion(setup_string.data.data());
    else
        ParsePrnCodes(setup_string.data.data());
    // The field holds the bytes to send up to its first NUL, and NULs after them.
    char* field = setup_string.data.data();
    const std::size_t used = SetupLength(field);
    std::memset(field + used, 0, kSetupChars + 1 - used);
}

void ParsePrnCodes(char* text) {
    const std::string_view in(text, SetupLength(text));
    const std::size_t n = in.size();
    std::string out;
    // The scan: a "<" starts a token; a token that the end of the text cuts off is dropped.
    for (std::size_t i = 0; i < n;) {
        if (in[i] != '<') {
            out += in[i++];
            continue;
        }
        if (i + 1 >= n) break;
        const char c1 = in[i + 1];
        if (c1 == '<') {  // "<<" and the character after it, unchanged
            if (i + 2 >= n) break;
            out += '<';
            out += in[i + 2];
            i += 3;
            continue;
        }
        if (c1 == 'E') {  // "<Esc>", or a "<" of ordinary text before the E
            if (in.substr(i, kEscToken.size()) == kEscToken) {
                out += kEscByte;
                i += kEscToken.size();
            } else {
                out += '<';
                i += 1;
            }
            continue;
        }
        if (i + 4 >= n) break;  // a decimal token without its end
        if (in[i + 4] == '>') {
            out += TokenByte(c1, in[i + 2], in[i + 3]);
            i += 5;
            continue;
        }
        if (i + 5 >= n) break;
        out.append(in.substr(i, 6));  // not a decimal token: "<" and five characters unchanged
        i += 6;
    }
    // A token of value 0 ends the text there.
    const std::size_t end = out.find('\0');
    if (end != std::string::npos) out.resize(end);
    StoreConverted(text, out);
}
