// The installation part of the demo generator: the drive directories with \QV\FRM, the machine
// configuration, the environment script, and the database rows of users, applications,
// captions, printers and system settings. The document part (documents.cpp) builds on the
// applications listed here.
#pragma once

#include <array>
#include <filesystem>
#include <string_view>

#include "tools/mkdemo/mkdemo.h"

namespace mkdemo {

// One app_def row of the demo.
struct DemoApp {
    std::string_view code;     // application code (argument 1 of the program)
    short seq;                 // sequence number (argument 2)
    std::string_view program;  // the program that runs it
    std::string_view overlay;  // overlay name without ".FOV", at most 8 characters
    short row_offset;          // overlay position
    short col_offset;
    std::string_view compress;     // "Y": the page files of this application are compressed
    std::string_view description;  // the application's title, at most 50 characters
};

// clang-format off
inline constexpr std::array<DemoApp, 8> kDemoApps{{
    // code          seq program  overlay    row col compress description
    {"INVOICES",    1, "qvinv", "INVOICE",  0, 0, "N", "Customer Invoices - Main Office"},
    {"INVOICES",    2, "qvinv", "INVOICE2", 2, 4, "N", "Customer Invoices - Branch Office"},
    {"CHECKS",      1, "qvchk", "CHECK",    0, 0, "N", "Accounts Payable Checks"},
    {"GENREPORTS",  1, "qvgrp", "GENRPT",   0, 0, "N", "General Ledger Reports"},
    {"PURCHORDERS", 1, "qvpo",  "PORDER",   0, 0, "N", "Purchase Orders"},
    {"RPTPAGES",    1, "qvrpt", "RPTPAGE",  0, 0, "N", "Month-End Report Pages"},
    {"STATEMENTS",  1, "qvstm", "STATEMNT", 0, 0, "Y", "Customer Statements"},
    {"UB82CLAIMS",  1, "qvub8", "UB82",     0, 0, "N", "UB-82 Hospital Claims"},
}};
// clang-format on

// The default printer that PRN_CODE.SET names, and the printer device of reports (DBPRINT).
inline constexpr std::string_view kDefaultPrinter = "LASER PRINTER";
inline constexpr std::string_view kReportPrinter = "DEMOPRN";

// Where the generator takes its files from and where the programs are.
struct Sources {
    std::filesystem::path install_frm;  // the repository's install/frm
    std::filesystem::path bin_dir;      // the build's program directory (for PATH)
};

// Creates the drive directories and copies the files of \QV\FRM onto drive C.
void make_drives(const Layout& layout, const Sources& sources);
// Writes DIR/machine.conf, the emulated PC of the installation.
void write_machine_config(const Layout& layout);
// Writes DIR/env.sh, setting every environment variable the programs read.
void write_environment(const Layout& layout, const Sources& sources);
// Inserts the users, applications, captions, printers and system settings (connected).
void add_installation_rows();
// The same installation as a multi-user one: a copy of the finished database, whose sys_def row
// has multiuser = 1, in DIR/multiuser. A program started there (the database is looked for in
// the current directory first) copies each page file into the cache of QV_CACHE before it
// shows it; the cache lies on the per-session drive L, so that each running program has its
// own. Runs disconnected.
void make_multiuser_copy(const Layout& layout);

}  // namespace mkdemo
