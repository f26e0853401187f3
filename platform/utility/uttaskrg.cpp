// UTTASKRG: the go-ahead and the path before a launch, and the report of the
// end, each written to the record with the terminal (CA-CTX-4) and the
// session (CTX-WORD-1) it came from. A launch it refuses is shown to the
// user here, since the caller drops the status and goes on.
#include "modcall/outside/uttaskrg.h"
#include "modcall/appscreen/screen.h"
#include "platform/utility/messages.h"
#include "platform/utility/registry.h"
#include "platform/utility/shown_text.h"
#include "platform/utility/task_record.h"

namespace {

void registry(app::Chars<1>& function, app::Chars<8>& caller, app::Chars<8>& target,
              app::Chars<40>& path, app::Chars<15>& terminal, app::StatusCode& code,
              app::CtxWord& session, app::CtxWord&) {
  utility::register_task(function, target, path, code);
  utility::record_task(function, caller, target, terminal, session, code);
  if (code.is(app::status_ok) || !function.equals(outside::Uttaskrg::before_launch)) return;
  app::Chars<62> text;
  utility::fill_notice(code, text);
  appscreen::message_box("Aviso", utility::shown(text) + " (" + utility::shown(target) + ")");
}

}  // namespace

MODCALL_SERVE(UTTASKRG, 8, outside::Uttaskrg, registry)
