/*
 * Runs one statement of the record on the process's shared connection; the caller learns nothing
 * of the outcome, since with no connection it returns quietly and the statement's own result is
 * dropped.
 */
#include "platform/data/record.h"

#include <span>
#include <string_view>

#include "modcall/module_call.h"
#include "platform/data/database.h"

extern "C" __attribute__((visibility("default"))) void appdata_keep_record(
    const char* sql, std::size_t size, const std::string* values, std::size_t count) {
  const auto db = appdata::shared();
  if (!db) return;
  if ((*db)->read_only()) {
    const std::string why = (*db)->describe() + " is only read";
    if (modcall::detail::trace_once("data keeps no record: " + why + "\n"))
      appdata::report(why + ": no record kept");
    return;
  }
  (void)appdata::execute({sql, size}, std::span(values, count));
}
