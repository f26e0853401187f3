// cereal's binary archive and the types the compiled form holds, as its
// reader and its writer include them.
//
// cereal's access.hpp includes <iostream> and uses none of it. Every file
// that includes <iostream> starts the standard streams when its program or
// module is loaded: eight stream objects and the classic locale, 0.1 M
// instructions, which a run that writes with stdio alone would pay for
// SCRRUN's load only. The declarations cereal does use come from <istream>
// and <ostream>; <iostream> is then taken as read. A cereal that came to
// use the standard streams' objects would fail to compile here, rather
// than start them unseen.
#pragma once

#include <istream>
#include <ostream>

#ifndef _GLIBCXX_IOSTREAM
#define _GLIBCXX_IOSTREAM 1
#define SCRRUN_IOSTREAM_TAKEN_AS_READ
#endif

#include <cereal/archives/binary.hpp>
#include <cereal/types/array.hpp>
#include <cereal/types/optional.hpp>
#include <cereal/types/string.hpp>
#include <cereal/types/vector.hpp>

#ifdef SCRRUN_IOSTREAM_TAKEN_AS_READ
#undef _GLIBCXX_IOSTREAM
#undef SCRRUN_IOSTREAM_TAKEN_AS_READ
#endif
