// qvmkdb FILE [SCHEMA]: creates an installation's database at FILE and runs the schema through
// the SQL client, statement by statement. The schema is by default the one installed beside the
// program (QV_DATA_FROM_BIN/schema.sql from the directory qvmkdb runs from; the build tree keeps a
// copy in the same place). An existing FILE is left alone.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sql/sql.h"

namespace {

// Splits a schema text into its statements at the semicolons outside literals and comments.
std::vector<std::string> split_statements(const std::string& text) {
    std::vector<std::string> out;
    std::string current;
    // Holds the character that opened the current literal, or 0 outside one. The other kind of
    // quote inside a literal therefore does not end it.
    char quote = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote != 0) {
            current += c;
            if (c == quote) quote = 0;  // a doubled quote closes and opens again
            continue;
        }
        if (c == '-' && i + 1 < text.size() && text[i + 1] == '-') {
            while (i < text.size() && text[i] != '\n') ++i;
            // The skip stops on the line break and the loop then steps over it. Adding one here
            // keeps the words before and after the comment apart.
            current += '\n';
            continue;
        }
        if (c == '\'' || c == '"') quote = c;
        if (c == ';') {
            out.push_back(current);
            current.clear();
            continue;
        }
        current += c;
    }
    out.push_back(current);
    std::vector<std::string> statements;
    // Drops blank pieces, such as the rest behind the last semicolon.
    for (std::string& s : out)
        if (s.find_first_not_of(" \t\r\n") != std::string::npos) statements.push_back(std::move(s));
    return statements;
}

// The schema installed with the program, found from the program's own file.
std::filesystem::path installed_schema(const char* argv0) {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) self = std::filesystem::absolute(argv0, ec);
    return self.parent_path() / QV_DATA_FROM_BIN / "schema.sql";
}

int line_of(const std::string& text, std::size_t offset) {
    int line = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) line += text[i] == '\n';
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: qvmkdb FILE [SCHEMA]\n");
        return 2;
    }
    const std::filesystem::path file = argv[1];
    std::filesystem::path schema = argc == 3 ? argv[2] : installed_schema(argv[0]);
    std::ifstream in(schema);
    if (!in) {
        std::fprintf(stderr, "qvmkdb: cannot read the schema %s\n", schema.c_str());
        return 1;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();

    if (sql::create_database(file) < 0) {
        std::fprintf(stderr, "qvmkdb: %s: %s (%d) %s\n", file.c_str(),
                     std::string(sql::message_for(sql::sqlca.sqlcode)).c_str(), sql::sqlca.sqlcode,
                     sql::sqlca.engine_message.c_str());
        return 1;
    }
    std::size_t searched = 0;
    for (const std::string& statement : split_statements(text)) {
        const std::size_t at = text.find(statement, searched);
        if (at != std::string::npos) searched = at + statement.size();
        if (sql::execute(statement) < 0) {
            std::fprintf(
                stderr, "qvmkdb: %s, line %d: %s (%d) %s %s\n", schema.c_str(),
                line_of(text,
                        at == std::string::npos ? 0 : at + statement.find_first_not_of(" \t\r\n")),
                std::string(sql::message_for(sql::sqlca.sqlcode)).c_str(), sql::sqlca.sqlcode,
                sql::sqlca.sqlerrm.c_str(), sql::sqlca.engine_message.c_str());
            sql::disconnect();
            std::error_code ec;
            for (const char* suffix : {"", "-wal", "-shm"})
                std::filesystem::remove(file.string() + suffix, ec);
            return 1;
        }
    }
    sql::disconnect();
    return 0;
}
