// The record the task registry and the lock release keep in the cadastro
// (table registro_tarefas): who launched what, from which terminal, when,
// and when the lock release closed it. A company needs it for the customers'
// personal data that the queries show. A record that cannot be written is
// reported (standard error and the trace) and does not stop the launch: the
// query itself then says that the data cannot be reached.
#pragma once

#include <string>

#include "modcall/common_area.h"
#include "modcall/field.h"

namespace utility {

// The time of a record, UTC, "AAAA-MM-DD HH:MM:SS.ffffff".
[[nodiscard]] std::string record_time();

// One "I" or "E" of the registry, with what it answered; other functions
// are not recorded.
void record_task(const app::Chars<1>& function, const app::Chars<8>& caller,
                 const app::Chars<8>& target, const app::Chars<15>& terminal,
                 const app::CtxWord& session, const app::StatusCode& answered);

// Closes what the terminal left open, naming the operator who closed it.
void close_terminal(const app::Chars<15>& terminal, const app::Chars<15>& operator_id);

}  // namespace utility
