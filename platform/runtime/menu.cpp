// Ring menus: the title and the item names on the current window's first line with the current
// item in reverse video, its description on the line below. Items that do not fit continue on
// further pages, marked by "..." at the end of a line that has more and at the start of a line
// that follows another.
#include "platform/runtime/internal.h"

#include <cctype>

namespace rt {

namespace {

// Runs one ring menu at a time through the file-wide `menu_state`. ShowMenu copies the caller's
// menu into a fresh state, divides the named items into pages and draws; GetMenuChoice then reads
// keys, moving `current` and redrawing until a choice is made; EndMenu blanks the two lines and
// resets the state. ShowMenu has to come first, since without a drawn menu GetMenuChoice answers
// -2. `current` and `page_start` count in `visible`, whose entries in turn index `items`, so an
// item is reached in two steps.
struct ShownItem {
    int key;
    std::string name;
    std::string description;
    int help;
    bool hidden() const { return name.empty() && description.empty(); }
};

// The menu last shown: what GetMenuChoice works on.
struct MenuState {
    bool shown = false;   // ShowMenu drew it
    bool failed = false;  // it could not be drawn
    // Kept as an id and looked up again at each draw, so no pointer to a window record is held
    // while windows open and close.
    int window_id = -1;   // where it stands
    std::string title;
    std::vector<ShownItem> items;
    std::vector<int> visible;     // indexes of the items with a name
    std::vector<int> page_start;  // index into `visible` where each page begins
    int current = 0;              // index into `visible`
};
MenuState menu_state;

constexpr std::string_view kMore = "...";

// Lays the visible items out in pages; false when not even one item fits beside the title.
bool lay_out(MenuState& m, int cols) {
    m.page_start.clear();
    const int start = static_cast<int>(m.title.size()) + 2;
    const int n = static_cast<int>(m.visible.size());
    int i = 0;
    while (i < n) {
        m.page_start.push_back(i);
        // A page after the first begins with the marker and a blank, 4 columns in all.
        int x = start + (i > 0 ? static_cast<int>(kMore.size()) + 1 : 0);
        int j = i;
        while (j < n) {
            const int width = static_cast<int>(
                m.items[static_cast<std::size_t>(m.visible[static_cast<std::size_t>(j)])]
                    .name.size());
            // Every item but the last must leave room for the gap of 2 and a marker of 3. In 40
            // columns, a name of 5 at column 29 needs 29 + 5 + 5 = 39 and stays; a name of 4 at
            // column 36 would need 45 and opens the next page.
            const int reserve = j == n - 1 ? 0 : static_cast<int>(kMore.size()) + 2;
            if (x + width + reserve > cols) {
                // The first item of a page is taken even when the marker has no full room, and
                // put_text cuts the marker at the edge. So each page takes at least one item and
                // the outer loop advances; a name too wide by itself fails the whole menu.
                if (j == i && x + width > cols) return false;
                if (j > i) break;
            }
            x += width + 2;
            ++j;
        }
        i = j;
    }
    return true;
}

// The page starts rise, so the last one not above `v` is its page: with starts 0 and 4, item 3 is
// on page 0 and item 5 on page 1.
int page_of(const MenuState& m, int v) {
    int p = 0;
    for (std::size_t k = 0; k < m.page_start.size(); ++k)
        if (m.page_start[k] <= v) p = static_cast<int>(k);
    return p;
}

void draw(MenuState& m) {
    detail::WindowRecord* w = detail::find_window(m.window_id);
    if (!w && m.window_id == 0) w = &detail::state().windows.front();
    if (!w) return;
    const pc::Byte own = detail::own_attribute(*w);
    const pc::Byte rev = detail::attribute_for(*w, (w->attribute & 0x700) | attr::kReverse);
    // Without this, the tail of a longer page or description would stay behind a shorter one.
    detail::clear_line(*w, 0);
    detail::clear_line(*w, 1);
    detail::put_text(*w, 0, 0, m.title + ": ", own);
    int x = static_cast<int>(m.title.size()) + 2;
    // With no named item `page_start` is empty as well, so the indexing below must not be reached.
    if (m.visible.empty()) return;
    const int page = page_of(m, m.current);
    const int first = m.page_start[static_cast<std::size_t>(page)];
    const int last = page + 1 < static_cast<int>(m.page_start.size())
                         ? m.page_start[static_cast<std::size_t>(page) + 1]
                         : static_cast<int>(m.visible.size());
    if (page > 0) {
        detail::put_text(*w, 0, x, kMore, own);
        x += static_cast<int>(kMore.size()) + 1;
    }
    int cursor_col = x;
    for (int v = first; v < last; ++v) {
        const ShownItem& item =
            m.items[static_cast<std::size_t>(m.visible[static_cast<std::size_t>(v)])];
        if (v == m.current) cursor_col = x;
        detail::put_text(*w, 0, x, item.name, v == m.current ? rev : own);
        x += static_cast<int>(item.name.size()) + 2;
    }
    if (last < static_cast<int>(m.visible.size())) detail::put_text(*w, 0, x, kMore, own);
    const ShownItem& cur =
        m.items[static_cast<std::size_t>(m.visible[static_cast<std::size_t>(m.current)])];
    detail::put_text(*w, 1, 0, cur.description, own);
    detail::cursor_to(*w, 0, std::min(cursor_col, w->cols - 1));
}

// Letters match in either case, so 'R' chooses an item with key 'r'; codes from 128 up must be
// equal.
bool same_key(int item_key, int pressed) {
    if (item_key == pressed) return true;
    if (item_key < 128 && pressed < 128 && std::isalpha(item_key) && std::isalpha(pressed))
        return std::tolower(item_key) == std::tolower(pressed);
    return false;
}

}  // namespace

void ShowMenu(const Menu& menu, int last_choice) {
    detail::ensure_screen();
    detail::WindowRecord& w = detail::current_window();
    MenuState m;
    m.window_id = w.id;
    m.title = std::string(menu.title);
    for (const MenuItem& it : menu.items)
        m.items.push_back({it.key, std::string(it.name), std::string(it.description), it.help});
    // A nameless item stays out of the ring but remains in `items`, where GetMenuChoice still
    // finds it by its key.
    for (std::size_t i = 0; i < m.items.size(); ++i)
        if (!m.items[i].name.empty()) m.visible.push_back(static_cast<int>(i));
    // When no visible item has the key `last_choice`, the ring starts at its first item.
    for (std::size_t v = 0; v < m.visible.size(); ++v)
        if (m.items[static_cast<std::size_t>(m.visible[v])].key == last_choice)
            m.current = static_cast<int>(v);
    // The title is measured here too, because lay_out checks no width when there are no visible
    // items.
    if (w.rows < 2 || static_cast<int>(m.title.size()) + 2 > w.cols || !lay_out(m, w.cols)) {
        m.failed = true;
        menu_state = std::move(m);
        status = code::kMenuFailed;
        return;
    }
    m.shown = true;
    menu_state = std::move(m);
    draw(menu_state);
    status = 0;
}

int GetMenuChoice() {
    MenuState& m = menu_state;
    if (!m.shown || m.failed) return -2;
    const detail::State& s = detail::state();
    const int n = static_cast<int>(m.visible.size());
    for (;;) {
        const int k = detail::read_key();
        if (n > 0 && (k == key::kRight || k == ' ' || k == key::kDown)) {
            m.current = (m.current + 1) % n;
            draw(m);
        } else if (n > 0 && (k == key::kLeft || k == key::kUp)) {
            // Adding n - 1 keeps the remainder from going negative: from item 0 of 3 it gives 2,
            // the last.
            m.current = (m.current + n - 1) % n;
            draw(m);
        } else if (n > 0 && k == key::kEnter) {
            status = 0;
            return m.items[static_cast<std::size_t>(m.visible[static_cast<std::size_t>(m.current)])]
                .key;
        } else if (n > 0 && k == s.help_key) {
            const int help =
                m.items[static_cast<std::size_t>(m.visible[static_cast<std::size_t>(m.current)])]
                    .help;
            ShowHelpMessage(help);
            // The help put the cursor in its own window; drawing again returns it to the current
            // item.
            draw(m);
        } else {
            // Reached only by keys not handled above, so with a ring on screen a space moves on
            // even if an item has it as its key. The first matching item wins, and its own key is
            // returned, not the one pressed. Without a match the next key is read.
            for (std::size_t i = 0; i < m.items.size(); ++i) {
                if (!same_key(m.items[i].key, k)) continue;
                for (int v = 0; v < n; ++v)
                    if (m.visible[static_cast<std::size_t>(v)] == static_cast<int>(i))
                        m.current = v;
                status = 0;
                return m.items[i].key;
            }
        }
    }
}

void EndMenu() {
    MenuState& m = menu_state;
    if (m.shown) {
        detail::WindowRecord* w = detail::find_window(m.window_id);
        if (!w && m.window_id == 0 && !detail::state().windows.empty())
            w = &detail::state().windows.front();
        // The window may have been closed since ShowMenu; then only the state is reset.
        if (w) {
            detail::clear_line(*w, 0);
            detail::clear_line(*w, 1);
        }
    }
    menu_state = MenuState{};
    status = 0;
}

}  // namespace rt
