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

// The head's fields, written once for ScreenHead and for SCREEN-DATA, which
// names them as its own: F(kind, name) for each, in the order they lie.
#define OUTSIDE_SCREEN_HEAD(F)    \
  F(app::Digits<2>, reserved_0)   \
  F(app::Chars<62>, msg_text)     \
  F(app::Digits<4>, msg_number)   \
  F(app::Chars<62>, help_arg)     \
  F(app::Chars<2>, reserved_130)  \
  F(app::Chars<8>, reserved_132)  \
  F(app::Chars<1>, end_flag)      \
  F(app::Chars<1>, event_code)    \
  F(app::Chars<18>, object_name)  \
  F(app::Digits<5>, reserved_160) \
  F(app::StatusCode, status_code)
// A field of the head as a member of a record.
#define OUTSIDE_SCREEN_HEAD_MEMBER(kind, name) kind name;

namespace outside {

struct ScreenHead {
  OUTSIDE_SCREEN_HEAD(OUTSIDE_SCREEN_HEAD_MEMBER)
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

// What a window's head starts from, once its record has been filled with
// spaces: its display digits zeros. For ScreenHead, and for a record that
// names the head's fields itself, as SCREEN-DATA does.
template <class Head>
void start_head(Head& h) noexcept {
  h.reserved_0.set(0);
  h.msg_number.set(0);
  h.reserved_160.set(0);
  h.status_code.set(0);
}

namespace detail {

// A record whose first member is the head.
template <class R>
concept OpensWithHead = requires {
  requires std::same_as<decltype(R::head), ScreenHead>;
  requires(offsetof(R, head) == 0);
};

// A record that names the head's fields itself, each of the head's kind and
// at its place, as SCREEN-DATA does.
#define OUTSIDE_SCREEN_HEAD_AT_ITS_PLACE(kind, name) \
  requires(std::same_as<decltype(R::name), kind> &&  \
           offsetof(R, name) == offsetof(ScreenHead, name));
template <class R>
concept NamesHead = requires {
  OUTSIDE_SCREEN_HEAD(OUTSIDE_SCREEN_HEAD_AT_ITS_PLACE)
};
#undef OUTSIDE_SCREEN_HEAD_AT_ITS_PLACE

}  // namespace detail

// A record that SCRRUN can be handed as a window's data block.
template <class R>
concept ScreenRecord = app::Record<R> && sizeof(R) >= sizeof(ScreenHead) &&
                       (detail::OpensWithHead<R> || detail::NamesHead<R>);

static_assert(ScreenRecord<ScreenHead>);

}  // namespace outside
