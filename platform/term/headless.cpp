// The headless console of the tests: keys from a script, the screen read back as text.
#include "platform/term/term.h"

#include <algorithm>

namespace term {

namespace {
constexpr long kMaxIdlePolls = 100'000;  // polls without a key before a test is declared stuck
}

void HeadlessConsole::push(std::string_view script) {
    for (const pc::Key& k : parse_keys(script)) keys_.push_back(k);
}

void HeadlessConsole::present(const pc::Machine& machine) {
    ++presents_;
    in_screen_ = true;
    // Programs present at every key poll: an unchanged screen costs one comparison.
    const pc::DisplayMode& mode = machine.display_mode();
    std::size_t bytes = static_cast<std::size_t>(mode.rows) * mode.cols * 2;
    const Byte* mem = machine.displayed_memory();
    pc::CursorInfo cur = machine.cursor();
    if (!snapshots_.empty() && raw_.size() == bytes && std::equal(raw_.begin(), raw_.end(), mem) &&
        cur.row == last_cursor_.row && cur.col == last_cursor_.col &&
        cur.start == last_cursor_.start && cur.end == last_cursor_.end)
        return;
    raw_.assign(mem, mem + bytes);
    last_cursor_ = cur;
    picture_ = capture(machine);
    std::string t = text();
    if (snapshots_.empty() || snapshots_.back() != t) snapshots_.push_back(std::move(t));
}

std::optional<pc::Key> HeadlessConsole::read_key(int timeout_ms) {
    if (before_key_) before_key_(*this);
    if (!keys_.empty()) {
        idle_polls_ = 0;
        pc::Key k = keys_.front();
        keys_.pop_front();
        return k;
    }
    if (timeout_ms < 0 || ++idle_polls_ > kMaxIdlePolls) throw pc::KeysExhausted();
    return std::nullopt;
}

std::string HeadlessConsole::text() const {
    std::string out;
    for (int r = 0; r < picture_.rows; ++r) {
        if (r) out += '\n';
        out += row(r);
    }
    return out;
}

bool HeadlessConsole::was_shown(std::string_view t) const {
    for (const std::string& s : snapshots_)
        if (s.find(t) != std::string::npos) return true;
    return false;
}

}  // namespace term
