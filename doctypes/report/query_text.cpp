// The report query's text and the answers its order prompt accepts.
#include "doctypes/doc_type.h"

namespace doctypes {

// Builds the query in two joins, returning the first negative code; the criteria are clipped so
// that their trailing blanks do not use up the 300 characters.
std::int32_t build_report_query(const DocType& type, const sql::Char<300>& where, std::int16_t seq,
                                char order_by, sql::Char<300>& query_text) {
    sql::Char<300> condition;
    std::int32_t rc = rt::AssignConcat(condition, {sql::Value(seq_text(type)), sql::Value(seq)});
    if (rc < 0) return rc;
    const char order_text[2] = {order_by, '\0'};
    return rt::AssignConcat(
        query_text,
        {sql::Value(report_select(type)), rt::clipped(sql::Value(where)), sql::Value(" "),
         rt::clipped(sql::Value(condition)), sql::Value(" order by "), sql::Value(order_text)});
}

bool order_answer_ok(const DocType& type, const sql::Char<1>& answer) {
    char c = answer[0];
    // The range test comes first, so the subtraction sees only digits: with max_field 4, '4'
    // passes and '5' fails.
    return c >= '1' && c <= '9' && c - '0' <= type.report.max_field;
}

}  // namespace doctypes
