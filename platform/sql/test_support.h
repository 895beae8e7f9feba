// Test helpers of the SQL client: the source tree the tests read the installation from, and a
// database made from a schema file.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/sql/sql.h"

namespace sql::testing {

// The source tree: QV_SOURCE_DIR (set for every test), else the tree this file is in.
inline std::filesystem::path source_dir() {
    const char* src = std::getenv("QV_SOURCE_DIR");
    return src ? std::filesystem::path(src)
               : std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
}

// Runs the schema file statement by statement on the open database (";" ends one, "--" starts
// a comment).
inline void load_schema(const std::filesystem::path& file) {
    std::ifstream in(file);
    ASSERT_TRUE(in) << file;
    std::string statement, line;
    while (std::getline(in, line)) {
        if (const auto dash = line.find("--"); dash != std::string::npos) line.erase(dash);
        statement += line + '\n';
        if (line.find(';') == std::string::npos) continue;
        statement.erase(statement.find_last_of(';'));
        if (statement.find_first_not_of(" \n\t\r") != std::string::npos) {
            ASSERT_GE(sql::execute(statement), 0) << statement << sql::sqlca.engine_message;
        }
        statement.clear();
    }
}

// Creates the database `file`, connected, with the installation's schema (install/schema.sql).
inline void create_installation_database(const std::filesystem::path& file) {
    ASSERT_GE(sql::create_database(file), 0) << file << sql::sqlca.engine_message;
    load_schema(source_dir() / "install" / "schema.sql");
}

}  // namespace sql::testing
