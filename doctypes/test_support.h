// What the document modules' tests share: the run-time's fixture with the installation's
// \QV\FRM (forms and help texts) on drive C, the database made from the installation's schema,
// the program's application and the options the shell sets at its start; and the readers of the
// screens the console kept.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "globals/qvglobal.h"
#include "platform/runtime/test_support.h"
#include "platform/sql/test_support.h"

namespace doctypes::testing {

class ApplicationTest : public rt::testing::RuntimeTest {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        const fs::path frm = dir() / "QV" / "FRM";
        fs::create_directories(frm);
        for (const auto& e : fs::directory_iterator(sql::testing::source_dir() / "install" / "frm"))
            fs::copy_file(e.path(), frm / e.path().filename());
        ASSERT_NO_FATAL_FAILURE(sql::testing::create_installation_database(dir() / "quorvane.db"));
        app_code = "INVOICES";
        app_seq = 1;
        last_label.clear();
        rt::SetHelpFile("\\QV\\FRM\\QV_XXX.HLP");
        rt::SetAcceptKey(rt::key::kF10);
        rt::SetMessageLine(rt::kLastLine);
        rt::SetPromptLine(rt::kLastLine + 1);
    }
    void TearDown() override { sql::disconnect(); }

    // A kept screen (UTF-8 rows joined with '\n') as its rows.
    static std::vector<std::string> rows_of(const std::string& screen) {
        std::vector<std::string> rows;
        std::size_t at = 0;
        for (std::size_t nl; (nl = screen.find('\n', at)) != std::string::npos; at = nl + 1)
            rows.push_back(screen.substr(at, nl - at));
        rows.push_back(screen.substr(at));
        return rows;
    }
    // The first of the screens that shows the text, as rows; empty when none does.
    static std::vector<std::string> screen_with(const std::vector<std::string>& screens,
                                                std::string_view text) {
        for (const std::string& s : screens)
            if (s.find(text) != std::string::npos) return rows_of(s);
        return {};
    }
    // The first screen the console kept that showed the text.
    std::vector<std::string> picture_with(std::string_view text) {
        return screen_with(console().snapshots(), text);
    }
    // Characters of a screen row from a column (both from 0). The screens are UTF-8 (a border's
    // line takes several bytes), so columns count characters; the rows and columns of a window
    // at 2,2 (from 1) are these.
    static std::string at(const std::vector<std::string>& rows, int r, int c, std::size_t n) {
        if (r >= static_cast<int>(rows.size())) return {};
        const std::string& line = rows[static_cast<std::size_t>(r)];
        std::string out;
        int col = 0;
        for (std::size_t i = 0; i < line.size(); ++col) {
            std::size_t len = 1;
            while (i + len < line.size() &&
                   (static_cast<unsigned char>(line[i + len]) & 0xC0) == 0x80)
                ++len;
            if (col >= c && col < c + static_cast<int>(n)) out += line.substr(i, len);
            i += len;
        }
        return out;
    }
};

}  // namespace doctypes::testing
