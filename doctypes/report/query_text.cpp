// The report query's text and the answers its order prompt accepts.
#include "doctypes/report/report_type.h"

namespace report {

std::int32_t build_report_query(const ReportType& type, const sql::Char<300>& where,
                                std::int16_t seq, char order_by, sql::Char<300>& query_text) {
    sql::Char<300> seq_text;
    std::int32_t   rc = rt::AssignConcat(seq_text, {sql::Value(type.seq_condition), sql::Value(seq)});
    if (rc < 0) return rc;
    const char order_text[2] = {order_by, '\0'};
    if (type.select_tail.empty())
        return rt::AssignConcat(query_text,
                                {sql::Value(type.select_head), rt::clipped(sql::Value(where)),
                                 sql::Value(" "), rt::clipped(sql::Value(seq_text)),
                                 sql::Value(" order by "), sql::Value(order_text)});
    return rt::AssignConcat(query_text,
                            {sql::Value(type.select_head), sql::Value(type.select_tail),
                             rt::clipped(sql::Value(where)), sql::Value(" "),
                             rt::clipped(sql::Value(seq_text)), sql::Value(" order by "),
                             sql::Value(order_text)});
}

bool order_answer_ok(const ReportType& type, const sql::Char<1>& answer) {
    char c = answer[0];
    return c >= '1' && c <= '9' && c - '0' <= type.max_field;
}

}  // namespace report
