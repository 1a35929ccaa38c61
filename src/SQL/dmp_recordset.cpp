#include "SQL/dmp_recordset.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <thread>

#include "SQL/dmp_database.h"
#include "SQL/sql_engine.h"
#include "SQL/sql_errors.h"
#include "SQL/sql_util.h"
#include "TK/tk_logger.h"
#include "TK/tk_utils.h"

namespace {

constexpr unsigned int k_duplicate_key = k_mysql_duplicate_entry;
// The bytes of a binary value whose hex digits are written a piece at a time: its text alone
// passes a statement's size, so its statement is written at the end of its row.
constexpr std::size_t k_hex_written_bytes = dmp_recordset::k_max_statement / 2;
// A statement's text: the rows up to the limit, and the row that passes it.
constexpr std::size_t k_statement_room = dmp_recordset::k_max_statement + 64 * 1024;
// What follows a row in its statement: ", " before the next, or the terminator and a line end.
constexpr std::size_t k_statement_end = 4;
// The bytes a piece of hex digits takes.
constexpr std::size_t k_hex_piece = 1 << 14;

}  // namespace

dmp_recordset::dmp_recordset(dmp_database* owner, const std::wstring& table,
                             const udb_schema& columns, const dump_options& options,
                             const std::vector<std::wstring>& charsets, const udb_indexes& indexes)
    : udb_recordset(owner, table, false),
      m_database(owner),
      m_charsets(charsets),
      m_key_indexes(indexes),
      m_options(options) {
    tk_wlog(1, L"dmp_recordset::dmp_recordset(%s)", table.c_str());
    for (const auto& column : columns) m_schema.add_field(*column);
}

dmp_recordset::~dmp_recordset() {
    tk_log(2, "dmp_recordset::dtor");
    // The rows queued are written as the rows appended before them: the table is given up, and
    // the errors no later call will raise are left in the trace.
    m_queue.reset();
    for (const sql_record_error& e : m_told.errors) tk_log(3, "%s", e.what());
    try {
        write_statement();
    } catch (const tk_exception& e) {
        tk_log(3, "%s", e.what());
    }
}

void dmp_recordset::flush() {
    if (m_queue) m_queue->drain();
    write_statement();
    // Clients and servers take 16 MiB a statement unless told otherwise: a larger one would
    // stop the replay half-way.
    if (m_largest_statement > k_default_packet && !m_told_largest) {
        m_told_largest = true;
        m_database->add_notice(
            L"Table '" + get_name() + L"': a statement of the dump takes " +
            std::to_wstring(m_largest_statement) +
            L" bytes; replaying it needs a client and a server whose max_allowed_packet is at "
            L"least that large");
    }
    // A write that failed is told here, under this table, not under whichever comes next.
    m_database->flush();
    raise_told();
}

void dmp_recordset::write_statement() {
    if (m_pending.empty()) return;
    // With its terminator, line end and command byte, the packet a client sends for it.
    m_largest_statement = std::max(m_largest_statement, m_pending.size() + m_hex_bytes + 1);
    tk_log(2, "Run SQL query: [%s]", m_pending.c_str());
    m_pending += ';';
    m_pending += m_options.get_eol();
    // The buffer keeps its capacity for the next statement; a failed write drops the statement
    // so that it is not written again when the recordset is released.
    try {
        const std::string_view text(m_pending);
        std::size_t from = 0;
        for (const pending_hex& value : m_hex) {
            m_database->write(text.substr(from, value.at - from));
            write_hex(value);
            from = value.at;
        }
        m_database->write(text.substr(from));
    } catch (...) {
        m_pending.clear();
        m_hex.clear();
        m_hex_bytes = 0;
        throw;
    }
    m_pending.clear();
    m_hex.clear();
    m_hex_bytes = 0;
}

void dmp_recordset::write_hex(const pending_hex& value) {
    char piece[2 + 2 * k_hex_piece];
    piece[0] = '0';
    piece[1] = 'x';
    std::size_t used = 2;
    for (std::size_t done = 0; done < value.count;) {
        const std::size_t n = std::min(k_hex_piece, value.count - done);
        write_hex_digits(piece + used, value.bytes + done, n);
        m_database->write(std::string_view(piece, used + 2 * n));
        used = 0;
        done += n;
    }
}

void dmp_recordset::prepare_names() {
    m_async = sql_engine::instance().holds_four_byte_chars();
    const udb_names_map& names = m_database->get_names_map();
    m_originals.clear();
    for (std::size_t i = 0; i < m_schema.size(); ++i)
        m_originals.push_back(names.get_fn_orig_name(m_name, m_schema[i].name, true));
}

void dmp_recordset::prepare_checks() {
    m_checks.clear();
    for (std::size_t i = 0; i < m_schema.size(); ++i) {
        const bool not_null =
            m_schema[i].b_not_null || m_key_indexes.is_idx_field(m_originals[i], true);
        m_checks.emplace_back(m_name, m_schema[i], i < m_charsets.size() ? m_charsets[i] : L"",
                              not_null);
    }
    m_keys.clear();
    for (const udb_index& index : m_key_indexes) {
        if (!index.primary && !index.unique) continue;
        unique_key key;
        key.name = index.primary ? "PRIMARY" : tk_to_utf8(index.name);
        for (const std::wstring& column : index.columns)
            for (std::size_t i = 0; i < m_originals.size(); ++i)
                if (same_field_name(m_originals[i], column)) key.columns.push_back(i);
        if (key.columns.size() == index.columns.size()) m_keys.push_back(std::move(key));
    }
    m_seen.clear();
    m_seen.resize(m_keys.size());
    // A key compares its columns' stored forms, made from their text.
    m_hex_by_length.assign(m_schema.size(), 0);
    for (std::size_t i = 0; i < m_schema.size(); ++i)
        m_hex_by_length[i] = m_checks[i].checks_hex_by_length() ? 1 : 0;
    for (const unique_key& key : m_keys)
        for (std::size_t column : key.columns) m_hex_by_length[column] = 0;
    m_renderers.clear();
    for (std::size_t i = 0; i < renderer_count(); ++i)
        m_renderers.push_back(std::make_unique<renderer>());
    // A statement's whole room at once, kept from one statement to the next: grown by doubling,
    // the text was copied into new memory a dozen times before the first statement was written.
    m_pending.reserve(k_statement_room);
}

std::size_t dmp_recordset::renderer_count() {
    // The run's thread, the source's readers and the file's writer take four cores.  A second
    // renderer paid on the realistic tables measured; once the run's thread had grown faster, a
    // third paid on eight cores too, on the tables of short rows, where two renderers were busy
    // nearly all the time.  A fourth no longer did: it costs its core all the same.
    const unsigned cores = std::thread::hardware_concurrency();
    if (cores >= 8) return 3;
    return cores >= 6 ? 2 : 1;
}

void dmp_recordset::rendered_rows::clear() {
    text.clear();
    rows.clear();
    errors.clear();
    keys.clear();
    key_literals.clear();
    hex.clear();
}

void dmp_recordset::render_keys(renderer& r, rendered_rows& out) {
    const auto literal = [&](std::size_t i) {
        return std::string_view(out.text).substr(r.literals[i].first,
                                                 r.literals[i].second - r.literals[i].first);
    };
    for (const unique_key& key : m_keys) {
        r.key_text.clear();
        bool has_null = false;
        // The parts of a key of several columns go each after its length, so that no text can
        // make two different keys one; a key of one column is its form alone, which keeps an
        // integer key the integer's text.
        const bool several = key.columns.size() > 1;
        for (std::size_t k = 0; k < key.columns.size() && !has_null; ++k) {
            const std::size_t column = key.columns[k];
            const std::size_t at = r.key_text.size();
            std::uint32_t length = 0;
            if (several) r.key_text.append(sizeof length, '\0');
            has_null =
                !r.checks[column].append_stored_form(literal(column), r.facts[column], r.key_text);
            if (several && !has_null) {
                length = static_cast<std::uint32_t>(r.key_text.size() - at - sizeof length);
                std::memcpy(r.key_text.data() + at, &length, sizeof length);
            }
        }
        for (std::size_t column : key.columns) out.key_literals.push_back(r.literals[column]);
        // NULL never equals NULL: such a key takes any number of rows.
        if (has_null) {
            out.keys += '\1';
            continue;
        }
        out.keys += '\0';
        const auto length = static_cast<std::uint32_t>(r.key_text.size());
        out.keys.append(reinterpret_cast<const char*>(&length), sizeof length);
        out.keys += r.key_text;
    }
}

bool dmp_recordset::same_fields(const udb_record& record) const {
    if (&record != m_caller.record || record.size() != m_caller.record_fields.size() ||
        udb_field::names_changed() != m_caller.names_changed)
        return false;
    for (std::size_t i = 0; i < record.size(); ++i)
        if (&record[i] != m_caller.record_fields[i]) return false;
    return true;
}

void dmp_recordset::find_fields(udb_record& record) {
    m_caller.record = nullptr;
    const std::size_t columns = m_schema.size();
    m_caller.fields.resize(columns);
    for (std::size_t i = 0; i < columns; ++i) {
        const std::wstring& original = m_originals[i];
        tk_wlog(1, L"Name=%s, original name=%s", m_schema[i].name.c_str(), original.c_str());
        // The field at the column's position when it carries the name, else found by name,
        // so a record in another column order still puts each value under its own column.
        const udb_field* field = nullptr;
        if (i < record.size() && same_field_name(record[i].get_name(), original)) {
            field = &record[i];
        } else if (record.find_field(original)) {
            field = &record.get_field(original);
        } else {
            tk_wlog(3, L"Field %s not found", original.c_str());
            throw tk_exception(
                "Generic error occurred while migrating the data.\r\n"
                "Please send the trace log to the product's support contact.",
                0);
        }
        // Stored only when it changed: a source's record keeps its fields row after row, and
        // a line written for every row is taken from the queue's core each time.
        if (m_caller.fields[i] != field) m_caller.fields[i] = field;
    }
    m_caller.record = &record;
    m_caller.record_fields.resize(record.size());
    for (std::size_t i = 0; i < record.size(); ++i) m_caller.record_fields[i] = &record[i];
    m_caller.names_changed = udb_field::names_changed();
}

void dmp_recordset::append_record(udb_record& record) {
    append_record(record, m_caller.last_number + 1);
}

void dmp_recordset::append_record(udb_record& record, int number) {
    tk_log(1, "dmp_recordset::append_record");
    m_caller.last_number = number;
    // The head names the same columns for every statement of the table: build it once.
    if (m_head.empty()) {
        const bool quoted = !sql_engine::instance().is_old_version();
        std::wstring head =
            L"INSERT IGNORE INTO " +
            (quoted ? quote_mysql_name(m_name) : mysql_name_for_old_server(m_name)) + L"(";
        for (std::size_t i = 0; i < m_schema.size(); ++i) {
            if (i) head += L", ";
            head += quoted ? quote_mysql_name(m_schema[i].name)
                           : mysql_name_for_old_server(m_schema[i].name);
        }
        m_head = tk_to_utf8(head) + ")";
    }
    // The source names behind the columns are fixed once the table is created: look them up
    // once, not per row.
    if (m_originals.size() != m_schema.size()) prepare_names();

    if (m_renderers.empty()) prepare_checks();
    if (!same_fields(record)) find_fields(record);

    // A record whose every value stands on its own is rendered by the queue's threads while the
    // next is read; one holding a long value is rendered here, after those queued before it, so
    // that no copy of it is held.  Where a text may be refused for its characters, every record
    // is rendered here, so that the refusal is raised by the record's own call.
    if (m_async && !m_queue) {
        m_queue = std::make_unique<dmp_row_queue>(
            m_schema.size(), m_renderers.size(), [] { return std::make_unique<rendered_rows>(); },
            [this](std::size_t r, const ole_variant* const* values, int queued,
                   dmp_row_queue::rendering& out) {
                render_row(*m_renderers[r], values, queued, static_cast<rendered_rows&>(out), true);
            },
            [this](dmp_row_queue::rendering& out) { take_rows(static_cast<rendered_rows&>(out)); });
    }
    if (!m_queue || !m_queue->push(m_caller.fields.data(), number)) {
        // The queue's threads are idle once it is drained: its first renderer is free.
        if (m_queue) m_queue->drain();
        m_caller.values.assign(m_caller.fields.begin(), m_caller.fields.end());
        render_row(*m_renderers[0], m_caller.values.data(), number, m_own, false);
        take_rows(m_own);
    }
    raise_told();
}

void dmp_recordset::tell(std::vector<sql_record_error>& errors) {
    if (errors.empty()) return;
    std::lock_guard lock(m_told.mutex);
    for (sql_record_error& e : errors) m_told.errors.push_back(std::move(e));
    errors.clear();
    m_told.any.store(true, std::memory_order_release);
}

void dmp_recordset::raise_told() {
    if (!m_told.any.load(std::memory_order_acquire)) return;
    std::vector<sql_record_error> errors;
    {
        std::lock_guard lock(m_told.mutex);
        errors.swap(m_told.errors);
        m_told.any.store(false, std::memory_order_relaxed);
    }
    throw sql_row_errors(std::move(errors));
}

void dmp_recordset::render_row(renderer& r, const ole_variant* const* values, int number,
                               rendered_rows& out, bool keep_refusal) {
    // Made by the thread that renders: the memory it reads for every row is then its own.
    if (r.checks.size() != m_checks.size()) r.checks = m_checks;
    const std::size_t columns = m_schema.size();
    r.facts.resize(columns);
    r.literals.clear();
    const std::size_t text_start = out.text.size();
    const std::size_t errors_start = out.errors.size();
    const std::size_t keys_start = out.keys.size();
    const std::size_t key_literals_start = out.key_literals.size();
    const std::size_t hex_start = out.hex.size();
    // A record that fails half-way takes its part back out, so the rows stay whole.
    const auto take_back = [&] {
        out.text.resize(text_start);
        out.errors.erase(out.errors.begin() + static_cast<std::ptrdiff_t>(errors_start),
                         out.errors.end());
        out.keys.resize(keys_start);
        out.key_literals.resize(key_literals_start);
        out.hex.resize(hex_start);
    };
    rendered_row row;
    row.number = number;
    row.written = true;
    try {
        out.text += '(';
        std::size_t hex = hex_start;
        for (std::size_t i = 0; i < columns; ++i) {
            const t_ftd& column = m_schema[i];
            const ole_variant& value = *values[i];
            if (i) out.text += ", ";
            const std::size_t start = out.text.size();
            const std::uint8_t* bytes = nullptr;
            std::size_t count = 0;
            if (m_hex_by_length[i] && hex_literal_bytes(value, column, bytes, count) &&
                count > k_hex_written_bytes) {
                out.hex.push_back({start, i, bytes, count});
                r.facts[i] = sql_literal_facts();
            } else {
                append_fld_str(out.text, &value, &column, r.facts[i]);
            }
            r.literals.emplace_back(start, out.text.size());
        }
        out.text += ')';
        for (std::size_t i = 0; i < columns; ++i) {
            const bool written = hex < out.hex.size() && out.hex[hex].column == i;
            const std::string_view literal = std::string_view(out.text).substr(
                r.literals[i].first, r.literals[i].second - r.literals[i].first);
            const sql_value_check::verdict v =
                written ? r.checks[i].check_hex(out.hex[hex++].count)
                        : r.checks[i].check(literal, r.facts[i], r.scratch);
            if (v.number != 0)
                out.errors.emplace_back(m_name, number, m_schema[i].name, v.message, v.number);
        }
        render_keys(r, out);
    } catch (const tk_exception& e) {
        take_back();
        // A record's own failure costs that record only, as when it is rendered by the run's
        // thread.
        if (!keep_refusal || e.level() != 0) throw;
        out.errors.emplace_back(m_name, number, std::wstring(), e.message(), 0u);
        row.written = false;
    } catch (...) {
        take_back();
        throw;
    }
    row.text_end = out.text.size();
    row.errors_end = out.errors.size();
    row.keys_end = out.keys.size();
    row.key_literals_end = out.key_literals.size();
    row.hex_end = out.hex.size();
    out.rows.push_back(row);
}

void dmp_recordset::take_rows(rendered_rows& out) {
    std::size_t text_at = 0;
    std::size_t errors_at = 0;
    std::size_t keys_at = 0;
    std::size_t key_literals_at = 0;
    std::size_t hex_at = 0;
    try {
        for (const rendered_row& row : out.rows) {
            for (; errors_at < row.errors_end; ++errors_at)
                m_errors.push_back(std::move(out.errors[errors_at]));
            if (!row.written) continue;
            const bool fresh = m_pending.empty();
            if (fresh) {
                tk_log(1, "Initialize new query...");
                m_pending += m_head;
                m_pending += " VALUES";
            } else {
                m_pending += ", ";
            }
            const std::size_t row_start = fresh ? 0 : m_pending.size();
            const std::size_t base = m_pending.size();
            // A row of megabytes: room for it and the statement's end at once, never twice its
            // size for the terminator that would not fit.
            const std::size_t row_bytes = row.text_end - text_at;
            if (base + row_bytes + k_statement_end > m_pending.capacity())
                m_pending.reserve(base + row_bytes + k_statement_end);
            m_pending.append(out.text, text_at, row_bytes);
            for (; hex_at < row.hex_end; ++hex_at) {
                pending_hex value = out.hex[hex_at];
                value.at = base + (value.at - text_at);
                m_hex_bytes += 2 + 2 * value.count;
                m_hex.push_back(value);
            }
            // A key written before: the replay would drop the row as a duplicate.
            for (std::size_t k = 0; k < m_keys.size(); ++k) {
                const unique_key& key = m_keys[k];
                const bool has_null = out.keys[keys_at++] != 0;
                const std::size_t literals = key_literals_at;
                key_literals_at += key.columns.size();
                if (has_null) continue;
                std::uint32_t length = 0;
                std::memcpy(&length, out.keys.data() + keys_at, sizeof length);
                keys_at += sizeof length;
                const std::string_view form(out.keys.data() + keys_at, length);
                keys_at += length;
                if (m_seen[k].insert(form)) continue;
                std::string shown;
                for (std::size_t c = 0; c < key.columns.size(); ++c) {
                    const auto [from, to] = out.key_literals[literals + c];
                    const std::string stored = m_checks[key.columns[c]].stored_form(
                        std::string_view(out.text).substr(from, to - from));
                    if (c) shown += '-';
                    shown += stored.substr(stored[0] == 's' ? 1 : 0);
                }
                m_errors.emplace_back(m_name, row.number, std::wstring(),
                                      "Duplicate entry '" + shown + "' for key '" + key.name + "'",
                                      k_duplicate_key);
            }
            text_at = row.text_end;
            keys_at = row.keys_end;
            key_literals_at = row.key_literals_end;
            tk_log(1, "*** FAST INSERT MODE ***");
            tk_log(1, "sql_query=[%s]", m_pending.c_str() + row_start);
            if (m_pending.size() + m_hex_bytes > k_max_statement) {
                write_statement();
                tk_log(1, "Cleaning append_buffer...");
            }
        }
    } catch (...) {
        tell(m_errors);
        out.clear();
        throw;
    }
    tell(m_errors);
    out.clear();
}
