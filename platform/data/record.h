// The data library's side of the record that the task registry and the lock
// release keep in the cadastro (registro_tarefas). Those modules reach it by
// its name, loading this library the first time a record is to be written
// to the database APP_DATABASE chose: a run over the sample cadastro, which
// keeps no record, never maps the data library.
#pragma once

#include <cstddef>
#include <string>

// A statement of the record, on the process's connection, with its values;
// a database that is only read keeps no record, which the trace says (and
// standard error, once).
extern "C" void appdata_keep_record(const char* sql, std::size_t size, const std::string* values,
                                    std::size_t count);
