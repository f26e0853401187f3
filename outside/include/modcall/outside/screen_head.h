// The head of every window's data block: the bytes that SCRRUN itself reads
// and writes in the record a module hands it (the event, the object, the end
// flag) and those through which the message of a status travels, at the
// places SCREEN-DATA has them. A window's record is the module's own: this
// head first, then its fields, bound to the screen set by offset and width.
//
//   struct PerguntaData {
//     outside::ScreenHead head;
//     app::Chars<15> pergunta;
//   };
//   outside::ScrrunFor<PerguntaData>::call(entry, control, data, extra);
#pragma once

#include <concepts>
#include <cstddef>

#include "modcall/common_area.h"
#include "modcall/field.h"

namespace outside {

struct ScreenHead {
  app::Digits<2> reserved_0;
  app::Chars<62> msg_text;
  app::Digits<4> msg_number;
  app::Chars<62> help_arg;
  app::Chars<2> reserved_130;
  app::Chars<8> reserved_132;
  app::Chars<1> end_flag;
  app::Chars<1> event_code;
  app::Chars<18> object_name;
  app::Digits<5> reserved_160;
  app::StatusCode status_code;
};

static_assert(sizeof(ScreenHead) == 170);
static_assert(offsetof(ScreenHead, msg_text) == 2);
static_assert(offsetof(ScreenHead, msg_number) == 64);
static_assert(offsetof(ScreenHead, help_arg) == 68);
static_assert(offsetof(ScreenHead, reserved_130) == 130);
static_assert(offsetof(ScreenHead, reserved_132) == 132);
static_assert(offsetof(ScreenHead, end_flag) == 140);
static_assert(offsetof(ScreenHead, event_code) == 141);
static_assert(offsetof(ScreenHead, object_name) == 142);
static_assert(offsetof(ScreenHead, reserved_160) == 160);
static_assert(offsetof(ScreenHead, status_code) == 165);
static_assert(app::Record<ScreenHead>);

namespace detail {

// A record whose first member is the head.
template <class R>
concept OpensWithHead = requires {
  requires std::same_as<decltype(R::head), ScreenHead>;
  requires offsetof(R, head)
  == 0;
};

// A record that names the head's fields itself, each of the head's kind and
// at its place, as SCREEN-DATA does.
#define OUTSIDE_HEAD_FIELD(F)                                                      \
  requires std::same_as<decltype(R::F), decltype(ScreenHead::F)> && offsetof(R, F) \
  == offsetof(ScreenHead, F)
template <class R>
concept NamesHead = requires {
  OUTSIDE_HEAD_FIELD(reserved_0);
  OUTSIDE_HEAD_FIELD(msg_text);
  OUTSIDE_HEAD_FIELD(msg_number);
  OUTSIDE_HEAD_FIELD(help_arg);
  OUTSIDE_HEAD_FIELD(reserved_130);
  OUTSIDE_HEAD_FIELD(reserved_132);
  OUTSIDE_HEAD_FIELD(end_flag);
  OUTSIDE_HEAD_FIELD(event_code);
  OUTSIDE_HEAD_FIELD(object_name);
  OUTSIDE_HEAD_FIELD(reserved_160);
  OUTSIDE_HEAD_FIELD(status_code);
};
#undef OUTSIDE_HEAD_FIELD

}  // namespace detail

// A record that SCRRUN can be handed as a window's data block.
template <class R>
concept ScreenRecord = app::Record<R> && sizeof(R) >= sizeof(ScreenHead) &&
                       (detail::OpensWithHead<R> || detail::NamesHead<R>);

static_assert(ScreenRecord<ScreenHead>);

}  // namespace outside
