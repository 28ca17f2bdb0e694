// The access interface: every reader and writer outside the probe (the MIB
// module through the request channel, the web pages, the command line and
// the "rmon" item) reaches the tables here. Row creation, activation and
// deletion all go through the EntryStatus operation.
#include <cstring>

#include "core/log.h"
#include "rmon/rmon_probe.h"

namespace {

// Turns requests to read or write the RMON tables into calls on one row and column. The channel
// callbacks and the applop functions check their records and pass them to read_one or write_one,
// which work on a heap copy of the value; these call rmonprobe_var_get, rmonprobe_var_set or
// rmonprobe_entry_status_set, which find the table, take its mutex and run the column handler or
// the create, enable or delete function. An outcome has two parts, the return value and the SNMP
// error word: many refusals return 0, so a caller has to look at the word as well.
constexpr int kValueBuf = 512;  // working copy of a value, bytes

rmon_table* table_of(uint32_t group, uint32_t table) {
    // A negative number means that no table has this group and table pair; callers answer the null
    // with noSuchName.
    int m = rmon_tbl_magic(group, table);
    return m >= 0 ? rmon_mibtree[m] : nullptr;
}

// Value bytes of a record (sub-identifiers count 4 each).
size_t value_bytes(const oid_val* v) { return size_t(v->length) * (v->type == RMON_ASN_OBJECT_ID ? 4 : 1); }

// One read for the two read paths (channel and application).
// Returns 0 when a value was delivered; *result is rmonprobe_var_get's.
int read_one(uint32_t group, uint32_t table, uint32_t column, uint32_t* name, uint16_t* name_len, int exact,
             oid_val* out, uint32_t* exception, int* result) {
    // Set before the arguments are tested, so a caller that gets 1 back still finds a defined
    // result.
    if (result) *result = 0;
    // Columns count from 1 here, as in the object name. A 0 would wrap round when 1 is taken off
    // below.
    if (!out || !name || !name_len || !exception || column == 0) return 1;
    // A working value with the caller's type and capacity, at most the
    // working buffer's.
    uint8_t* data = static_cast<uint8_t*>(sal_alloc(kValueBuf, "oid_val_value"));
    if (!data) return 1;
    std::memset(data, 0, kValueBuf);
    const size_t unit = out->type == RMON_ASN_OBJECT_ID ? 4 : 1;
    // The capacity is compared in bytes and handed on in the type's own unit: an OBJECT IDENTIFIER
    // of length 200 asks for 800 bytes, is cut to 512 and goes on as 128 sub-identifiers.
    size_t cap = size_t(out->length) * unit;
    if (cap > kValueBuf) cap = kValueBuf;
    oid_val work{out->type, uint16_t(cap / unit), data};
    *exception = 0;
    int r = rmonprobe_var_get(group, table, column - 1, name, name_len, &work, exact, exception);
    if (result) *result = r;
    int delivered = 1;
    // The caller's value changes only when both answers are clean and it has a buffer. The name
    // may already have been moved on by a next read even when no value is delivered.
    if (r == 0 && *exception == 0 && out->data) {
        const size_t n = value_bytes(&work);
        // The handler has put the real length into work, so it is compared with the caller's
        // capacity, which can be smaller than the working buffer.
        if (n <= cap) {
            std::memcpy(out->data, data, n);
            out->type = work.type;
            out->length = work.length;
            delivered = 0;
        } else {
            *exception = RMON_ERR_GENERR;
        }
    }
    sal_free(data);
    return delivered;
}

// One write for the two write paths.
int write_one(rmonprobe_snmpop_write* req) {
    // The name must reach the index, so at least 12 sub-identifiers are needed. Refusals here
    // return 0 because the request was answered, with the error in its word.
    if (!req->name || req->name_len <= RMON_OID_INDEX || !req->error) {
        if (req->error) *req->error = RMON_ERR_NOSUCHNAME;
        if (req->result) *req->result = 0;
        return 0;
    }
    const uint32_t group = req->name[RMON_OID_GROUP], table = req->name[RMON_OID_TABLE];
    const uint32_t column = req->name[RMON_OID_COLUMN], index = req->name[RMON_OID_INDEX];
    const size_t n = value_bytes(req->value);
    // An empty value may have null data; a longer one may not. An OBJECT IDENTIFIER of 129
    // sub-identifiers takes 516 bytes and is refused.
    if (n > kValueBuf || (n && !req->value->data)) {
        *req->error = RMON_ERR_WRONGLENGTH;
        if (req->result) *req->result = 0;
        return 0;
    }
    uint8_t* data = static_cast<uint8_t*>(sal_alloc(kValueBuf, "set_oid_var_val"));
    if (!data) return 1;
    if (n) std::memcpy(data, req->value->data, n);
    oid_val work{req->value->type, req->value->length, data};
    int r = 0;
    *req->error = 0;
    // The request kinds and the handler actions are numbered differently (check is 0 here and 1
    // there), so they are mapped one by one. A status write takes no column.
    switch (req->kind) {
        case RMONPROBE_KIND_STATUS: r = rmonprobe_entry_status_set(group, table, index, &work, req->error); break;
        case RMONPROBE_KIND_CHECK:
            r = rmonprobe_var_set(group, table, column - 1, index, &work, RMON_ACTION_CHECK, req->error);
            break;
        case RMONPROBE_KIND_NOTHING:
            r = rmonprobe_var_set(group, table, column - 1, index, &work, RMON_ACTION_NOTHING, req->error);
            break;
        case RMONPROBE_KIND_COMMIT:
            r = rmonprobe_var_set(group, table, column - 1, index, &work, RMON_ACTION_COMMIT, req->error);
            break;
        default: *req->error = RMON_ERR_GENERR; break;
    }
    sal_free(data);
    // The probe's own answer goes into result, while the return value tells only that the request
    // was carried out.
    if (req->result) *req->result = r;
    return 0;
}

}  // namespace

int rmonprobe_var_get(uint32_t group, uint32_t table, uint32_t var_id, uint32_t* buf, uint16_t* len,
                      oid_val* value, int exact, uint32_t* error) {
    rmon_table* t = table_of(group, table);
    if (!t || !buf || !len || !value || !error) {
        if (error) *error = RMON_ERR_NOSUCHNAME;
        return 0;
    }
    uint32_t work[RMON_OID_MAX] = {1, 3, 6, 1, 2, 1, 16};
    // The length counts sub-identifiers, hence the factor 4 in the copy. Anything past the 13 that
    // an instance can have is dropped.
    uint16_t wl = *len < RMON_OID_MAX ? *len : RMON_OID_MAX;
    std::memcpy(work, buf, size_t(wl) * 4);
    // A name that stops at or before the column is lengthened to 11 sub-identifiers, which leaves
    // it without an index part.
    if (wl <= RMON_OID_COLUMN) wl = RMON_OID_COLUMN + 1;
    // Positions 7 to 10 are set from the arguments, so the caller's name contributes only its
    // index parts. With var_id 2 the column becomes 3.
    work[RMON_OID_GROUP] = group;
    work[RMON_OID_TABLE] = table;
    work[RMON_OID_ENTRY] = 1;
    work[RMON_OID_COLUMN] = var_id + 1;
    const uint16_t instance_len = t->control ? 12 : 13;

    // Held until the handler has read the column, so the row found cannot be deleted in between.
    sal_mutex_guard g(t->mutex);
    int found = 0;
    rmon_entry* row = nullptr;
    // An exact instance has exactly its table's index parts.
    if (!exact || wl == instance_len) row = rmon_idx_oid_var_search(exact, work, &wl, RMON_OID_MAX, &found);
    // The age is written under the probe lock as well as the table mutex.
    if (row && found) {
        rmon_probe_lock p;
        row->age = 0;
    }
    if (!exact) {
        if (row && found) {
            *len = wl;
            buf[RMON_OID_INDEX] = work[RMON_OID_INDEX];
            if (!t->control) buf[RMON_OID_SECOND] = work[RMON_OID_SECOND];
        } else {
            // The end of a column moves the caller's name to the next column at index 1, for
            // example from column 3 to column 4, while noSuchName still reports that no value was
            // read.
            buf[RMON_OID_COLUMN] += 1;
            buf[RMON_OID_INDEX] = 1;
            *len = instance_len;
        }
    }
    if (!row || !found) {
        *error = RMON_ERR_NOSUCHNAME;
        return 0;
    }
    return rmon_table_def_get(rmon_tbl_magic(group, table)).handler(row, var_id, RMON_ACTION_GET, value, error);
}

int rmonprobe_var_set(uint32_t group, uint32_t table, uint32_t var_id, uint32_t index, oid_val* value,
                      int action, uint32_t* error) {
    if (!error) return 0;
    // Reads are not accepted here; they go through rmonprobe_var_get.
    if (!value || (action != RMON_ACTION_CHECK && action != RMON_ACTION_NOTHING && action != RMON_ACTION_COMMIT)) {
        *error = RMON_ERR_GENERR;
        return 0;
    }
    rmon_table* t = table_of(group, table);
    if (!t) {
        *error = RMON_ERR_NOSUCHNAME;
        return 0;
    }
    sal_mutex_guard g(t->mutex);
    rmon_entry* row = rmon_idx_row_search(1, group, table, index, 0);
    if (!row) {
        *error = RMON_ERR_NOSUCHNAME;
        return 0;
    }
    // Rows of data tables cannot be written. This refusal returns 1, unlike the ones above it.
    if (!t->control) {
        *error = RMON_ERR_GENERR;
        return 1;
    }
    return rmon_table_def_get(rmon_tbl_magic(group, table)).handler(row, var_id, action, value, error);
}

int rmonprobe_entry_status_set(uint32_t group, uint32_t table, uint32_t index, oid_val* value, uint32_t* error) {
    if (!error) return 0;
    rmon_table* t = table_of(group, table);
    if (!t) {
        *error = RMON_ERR_NOSUCHNAME;
        return 0;
    }
    const int m = rmon_tbl_magic(group, table);
    if (!t->control) {
        *error = RMON_ERR_NOCREATION;
        return 0;
    }
    if (!value || !value->data) {
        *error = RMON_ERR_GENERR;
        return 0;
    }
    if (value->type != RMON_ASN_INTEGER) {
        *error = RMON_ERR_WRONGTYPE;
        return 0;
    }
    if (value->length != 4) {
        *error = RMON_ERR_WRONGLENGTH;
        return 0;
    }
    const uint32_t status = rmon_value_u32(value);
    *error = RMON_ERR_NONE;
    // The search and the step that follows must be one unit, or two callers could create the same
    // index. The create and enable functions of the alarm table lock this mutex again, so it has
    // to be recursive.
    sal_mutex_guard g(t->mutex);
    rmon_entry* row = rmon_idx_row_search(1, group, table, index, 0);
    if (status == RMON_STATUS_CREATE_REQUEST) {
        if (row) {
            *error = RMON_ERR_WRONGVALUE;
            return 0;
        }
        return t->create(m, index, error);
    }
    if (!row) {
        *error = RMON_ERR_NOCREATION;
        return 0;
    }
    // Disabling is the enable function with flag 0. An alarm that is still valid refuses deletion,
    // so it must first be put under creation.
    switch (status) {
        case RMON_STATUS_UNDER_CREATION: return t->enable(m, row, 0, error);
        case RMON_STATUS_VALID: return t->enable(m, row, 1, error);
        case RMON_STATUS_INVALID: return t->del(m, row, error);
        default: *error = RMON_ERR_WRONGVALUE; return 0;
    }
}

int rmonprobe_snmpop_get_callback(int, int, void* request, void*) {
    auto* req = static_cast<rmonprobe_snmpop_read*>(request);
    if (!req) {
        log_printf(LOG_LEVEL_WARNING, LOG_RMON, "%s: no Parameters!\n", "rmonprobe_snmpop_get_callback");
        return 1;
    }
    if (!req->var_name || req->var_name_len <= RMON_OID_COLUMN || !req->value || !*req->value) return 1;
    return read_one(req->var_name[RMON_OID_GROUP], req->var_name[RMON_OID_TABLE], req->var_name[RMON_OID_COLUMN],
                    req->name, req->name_len, req->exact, *req->value, req->exception, req->result);
}

int rmonprobe_snmpop_set_callback(int, int, void* request, void*) {
    auto* req = static_cast<rmonprobe_snmpop_write*>(request);
    if (!req) {
        log_printf(LOG_LEVEL_WARNING, LOG_RMON, "%s: no Parameters!\n", "rmonprobe_snmpop_set_callback");
        return 1;
    }
    // Tested here because write_one reads the value without a test of its own.
    if (!req->value) return 1;
    return write_one(req);
}

int rmonprobe_applop_get(rmonprobe_applop_param* param) {
    if (!param) {
        log_printf(LOG_LEVEL_WARNING, LOG_RMON, "%s: no Parameters!\n", "rmonprobe_applop_get");
        return 1;
    }
    // The selector must reach the column, which is at position 10. The row's index comes from name
    // instead.
    if (!param->selector || param->selector_len <= RMON_OID_COLUMN || !param->value || !*param->value) return 1;
    return read_one(param->selector[RMON_OID_GROUP], param->selector[RMON_OID_TABLE],
                    param->selector[RMON_OID_COLUMN], param->name, param->name_len, param->exact, *param->value,
                    param->exception, param->result);
}

int rmonprobe_applop_set(rmonprobe_snmpop_write* request) {
    if (!request) {
        log_printf(LOG_LEVEL_WARNING, LOG_RMON, "%s: no Parameters!\n", "rmonprobe_applop_set");
        return 1;
    }
    if (!request->value) return 1;
    return write_one(request);
}

int rmon_row_status_set(uint32_t group, uint32_t table, uint32_t index, int action) {
    // Each row holds the status values to set for one action, and a 0 ends it. Delete and
    // re-enable first put the row under creation.
    static constexpr uint32_t kSteps[6][2] = {
        {0, 0}, {RMON_STATUS_VALID, 0}, {RMON_STATUS_CREATE_REQUEST, 0}, {RMON_STATUS_UNDER_CREATION, 0},
        {RMON_STATUS_UNDER_CREATION, RMON_STATUS_INVALID}, {RMON_STATUS_UNDER_CREATION, RMON_STATUS_VALID},
    };
    if (action <= 0 || action > 5) return 0;
    uint32_t word = 0;
    for (uint32_t status : kSteps[action]) {
        if (!status) break;
        oid_val v{RMON_ASN_INTEGER, 4, &status};
        uint32_t err = 0;
        rmonprobe_entry_status_set(group, table, index, &v, &err);
        // A failed first step does not stop the second, and the last error is the one returned:
        // deleting a missing row fails twice and gives 11, noCreation.
        if (err) word = err;
    }
    return int(word);
}
