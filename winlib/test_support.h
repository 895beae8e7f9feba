// What the window library's tests share: a fresh emulated PC set up as the viewer sets the
// library up, and readers of the displayed picture.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "winlib/winlib.h"

namespace winlib_testing {

class WinlibTest : public ::testing::Test {
protected:
    void SetUp() override { start(pc::Config{}); }
    void TearDown() override {
        winlib_test::set_allocation_hook({});
        binding_.reset();
    }

    // A fresh machine bound for the test, and the library set up on it.
    void start(const pc::Config& config) {
        binding_.reset();
        machine_ = std::make_unique<pc::Machine>(config, pc::make_simulated_clock());
        binding_.emplace(*machine_);
        setup();
    }
    void setup() {
        InitVideo();
        GetShadowBuffer();
        InitWindowTable();
        LoadWindowBounds();
    }

    pc::Machine& m() { return *machine_; }

    // The displayed screen, as the machine shows it now.
    pc::Picture shown() const { return pc::capture(*machine_); }
    // The displayed text of screen row `row` (from 1), columns from..to (from 1).
    std::string text(int row, int from = 1, int to = 80) const {
        return shown().text_at(row - 1, from - 1, to - from + 1);
    }
    pc::Byte attr(int col, int row) const { return machine_->cell(row - 1, col - 1).attr; }
    // Every displayed cell, character and attribute.
    std::vector<pc::Cell> picture() const { return shown().cells; }
    // Fills the screen with a recognisable pattern, straight into video memory.
    void fill_pattern() {
        pc::Byte* cells = screen_state.display_buffer;
        for (int i = 0; i < 25 * 80; ++i) {
            cells[i * 2] = static_cast<pc::Byte>('a' + i % 26);
            cells[i * 2 + 1] = static_cast<pc::Byte>(i % 127 + 1);
        }
    }
    pc::CursorInfo cursor() const { return machine_->cursor(); }

    void keys(std::string_view plain) {
        for (char ch : plain) machine_->push_key(pc::Key{static_cast<pc::Byte>(ch), 0});
    }
    void key(pc::Byte scan) { machine_->push_key(pc::Key{0, scan}); }

private:
    std::unique_ptr<pc::Machine> machine_;
    std::optional<pc::MachineBinding> binding_;
};

}  // namespace winlib_testing
