/*
 * Loads a screen set only to report failure: success leaves `*said` untouched, so callers pass it
 * empty.
 */
#include "host/screen_set_reader.h"

#include "platform/scrrun/screen_set.h"

extern "C" void consulta_read_screen_set(const std::string* path,
                                         std::optional<std::string>* said) {
  if (const auto set = scrrun::load_screen_set(*path); !set) *said = set.error();
}
