// Date and time parts of datetime descriptors.
#include <cstdint>

#include "client/oci_api.h"
#include "lite_errors.h"

namespace {

// Datetime calls take the environment or a session as their context.
bool valid_context(void* hndl) {
    const ub4 kind = oci_registry::kind_of(hndl);
    return kind == OCI_HTYPE_ENV || kind == OCI_HTYPE_SESSION;
}

// A column's values are read with the same context, error handle and descriptor row after row,
// each value with two calls or three: the last three handles that passed the checks on this
// thread pass again without the registry, while no handle has been freed since (a freed address
// may come back as another handle).
struct checked_handles {
    const void* context = nullptr;
    const OCIError* error = nullptr;
    const OCIDateTime* datetime = nullptr;
    std::uint64_t removals = 0;
};
constinit thread_local checked_handles t_checked;

// The checks of handles not passed on this thread before; out of line, so that the call of a
// value's every row stays a few instructions.
[[gnu::noinline]] bool check_handles(void* hndl, OCIError* err, const OCIDateTime* datetime,
                                     OCIError*& e, OCIDateTime*& dt) {
    const std::uint64_t removals = oci_registry::removals();
    e = oci_begin(err);
    dt = oci_find_datetime(datetime);
    if (e == nullptr || dt == nullptr || !valid_context(hndl)) return false;
    t_checked = checked_handles{hndl, err, datetime, removals};
    return true;
}

// The call's error handle, emptied, and its descriptor, or false when a handle is not live or
// not of its kind.
inline bool begin_call(void* hndl, OCIError* err, const OCIDateTime* datetime, OCIError*& e,
                       OCIDateTime*& dt) {
    const checked_handles& last = t_checked;
    if (last.datetime == datetime && last.error == err && last.context == hndl &&
        last.removals == oci_registry::removals() && datetime != nullptr) [[likely]] {
        e = err;
        e->clear();
        dt = const_cast<OCIDateTime*>(datetime);
        return true;
    }
    return check_handles(hndl, err, datetime, e, dt);
}

}  // namespace

extern "C" sword lite_OCIDateTimeGetDate(void* hndl, OCIError* err, const OCIDateTime* date,
                                         sb2* yr, ub1* mnth, ub1* dy) {
    OCIError* e = nullptr;
    OCIDateTime* dt = nullptr;
    if (!begin_call(hndl, err, date, e, dt)) return OCI_INVALID_HANDLE;
    if (!dt->has_value) return oci_fail(e, ora_err::datetime_internal_error);
    if (yr != nullptr) *yr = static_cast<sb2>(dt->value.year);
    if (mnth != nullptr) *mnth = static_cast<ub1>(dt->value.month);
    if (dy != nullptr) *dy = static_cast<ub1>(dt->value.day);
    return OCI_SUCCESS;
}

extern "C" sword lite_OCIDateTimeGetTime(void* hndl, OCIError* err, OCIDateTime* datetime, ub1* hr,
                                         ub1* mm, ub1* ss, ub4* fsec) {
    OCIError* e = nullptr;
    OCIDateTime* dt = nullptr;
    if (!begin_call(hndl, err, datetime, e, dt)) return OCI_INVALID_HANDLE;
    if (!dt->has_value) return oci_fail(e, ora_err::datetime_internal_error);
    if (hr != nullptr) *hr = static_cast<ub1>(dt->value.hour);
    if (mm != nullptr) *mm = static_cast<ub1>(dt->value.minute);
    if (ss != nullptr) *ss = static_cast<ub1>(dt->value.second);
    // A DATE descriptor has no fraction of a second.
    if (fsec != nullptr) *fsec = dt->kind == OCI_DTYPE_DATE ? 0 : dt->value.nanosecond;
    return OCI_SUCCESS;
}

extern "C" sword lite_OCIDateTimeGetTimeZoneOffset(void* hndl, OCIError* err,
                                                   const OCIDateTime* datetime, sb1* hr, sb1* mm) {
    OCIError* e = nullptr;
    OCIDateTime* dt = nullptr;
    if (!begin_call(hndl, err, datetime, e, dt)) return OCI_INVALID_HANDLE;
    if (!dt->has_value) return oci_fail(e, ora_err::datetime_internal_error);
    // A date or a timestamp without a zone holds none to tell.
    if (dt->kind == OCI_DTYPE_DATE || dt->kind == OCI_DTYPE_TIMESTAMP) {
        return oci_fail(e, ora_err::field_not_in_datetime);
    }
    const int minutes = dt->value.tz_minutes;
    if (hr != nullptr) *hr = static_cast<sb1>(minutes / 60);
    if (mm != nullptr) *mm = static_cast<sb1>(minutes % 60);
    return OCI_SUCCESS;
}
