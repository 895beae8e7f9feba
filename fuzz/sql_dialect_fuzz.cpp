// Fuzz target of the SQL client's dialect translator: any bytes as a statement text, translated
// against a few tables of every column type. A text is either refused with a code or becomes a
// text for the engine that has one parameter for each "?" it binds; the engine then prepares it
// on a database of the same tables or refuses it, and nothing else happens.
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/sql/internal.h"

namespace {

using sql::Type;
using sql::detail::Column;
using sql::detail::Kind;
using sql::detail::Table;

Column column(const char* name, Type type, int width = 0) {
    Column c;
    c.name = name;
    c.type = type;
    c.width = width;
    return c;
}

// The tables the statements may name: a permanent one with a SERIAL column and a temporary one.
class Tables final : public sql::detail::Schema {
public:
    Tables() {
        items_ = {"items",
                  false,
                  {column("id", Type::Serial), column("name", Type::Char, 6),
                   column("qty", Type::SmallInt), column("total", Type::Integer),
                   column("due", Type::Date), column("price", Type::Decimal)}};
        tmptab_ = {"tmptab",
                   true,
                   {column("number", Type::Char, 10), column("inv_date", Type::Date),
                    column("total_pages", Type::SmallInt)}};
    }
    const Table* find_table(std::string_view name) override {
        if (name == "items") return &items_;
        if (name == "tmptab") return &tmptab_;
        return nullptr;
    }
    bool hidden(std::string_view name) override { return name == "gone"; }

private:
    Table items_, tmptab_;
};

// The engine's side: an in-memory database holding the same tables.
sqlite3* engine() {
    static sqlite3* db = [] {
        sqlite3* d = nullptr;
        if (sqlite3_open(":memory:", &d) != SQLITE_OK) std::abort();
        sqlite3_exec(d,
                     "CREATE TABLE items (id INTEGER, name CHAR(6), qty SMALLINT, total INTEGER, "
                     "due DATE, price DECIMAL(16)); CREATE TEMP TABLE tmptab (number CHAR(10), "
                     "inv_date DATE, total_pages SMALLINT)",
                     nullptr, nullptr, nullptr);
        return d;
    }();
    return db;
}

void require(bool holds) {
    if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Tables tables;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const sql::detail::Translation t = sql::detail::translate(text, tables);
    if (t.error != 0) {
        require(t.error < 0);
        return 0;
    }
    // Each bound "?" has a parameter of its own, numbered from 1 without a gap.
    std::vector<int> params;
    for (const sql::detail::Slot& slot : t.slots)
        if (slot.param != 0) params.push_back(slot.param);
    if (t.serial && t.serial_param != 0) params.push_back(t.serial_param);
    std::sort(params.begin(), params.end());
    for (std::size_t k = 0; k < params.size(); ++k) require(params[k] == static_cast<int>(k) + 1);
    switch (t.kind) {
        case Kind::Select:
        case Kind::SelectIntoTemp:
        case Kind::Insert:
        case Kind::Update:
        case Kind::Delete: {
            require(!t.sqlite.empty());
            sqlite3_stmt* st = nullptr;
            const int rc = sqlite3_prepare_v2(engine(), t.sqlite.c_str(), -1, &st, nullptr);
            if (rc == SQLITE_OK && st != nullptr)
                require(sqlite3_bind_parameter_count(st) <= static_cast<int>(params.size()));
            sqlite3_finalize(st);
            break;
        }
        default: break;
    }
    return 0;
}
