// The window in the browser: draws each screen the server sends and sends
// back what the user does, one line a message.
"use strict";

(() => {
  const $ = (id) => document.getElementById(id);
  const entry = $("entry");
  const list = $("list");
  const dialog = $("dialog");
  let socket = null;
  let form = null;    // the window's last form
  let open = null;    // the page, list or box in the dialog: its screen number
  let ended = false;
  let failures = 0;   // connections in a row that brought nothing
  let sent = 0;       // messages sent on this connection; the server counts them alike
  let browsing = false;  // the user moved onto a footer button and has not pressed it

  const send = (text) => {
    if (!socket || socket.readyState !== WebSocket.OPEN) return;
    socket.send(text);
    ++sent;
  };
  const key = (name) => send("key " + name);
  const character = (c) => key(c === " " ? "space" : c);
  const answer = (what) => {
    if (open === null) return;
    const n = open;
    open = null;
    dialog.close();
    send(n + " " + what);
  };
  const status = (text) => { $("connection").textContent = text; };

  // The window's session, kept for this tab: a reload or a new connection
  // asks for the same window. Where the browser keeps no storage, this page
  // still does, until it is reloaded.
  const sessionKey = "consulta-session";
  const session = {
    id: null,
    get() { try { return sessionStorage.getItem(sessionKey) ?? this.id; } catch { return this.id; } },
    set(id) {
      this.id = id;
      try { sessionStorage.setItem(sessionKey, id); } catch { /* kept by this page only */ }
    },
  };

  // The window is over for this page: the words stay, the controls go.
  function stop(text) {
    ended = true;
    if (dialog.open) { open = null; dialog.close(); }
    $("busy").hidden = true;
    status(text);
    document.querySelectorAll("button, input").forEach((e) => { e.disabled = true; });
    list.removeAttribute("tabindex");
  }

  // A key the window refused: the window flashes, as the terminal rings.
  function bell() {
    const w = $("window");
    w.classList.remove("bell");
    void w.offsetWidth;  // so that the flash starts again
    w.classList.add("bell");
  }
  $("window").addEventListener("animationend", () => $("window").classList.remove("bell"));

  function element(tag, text, className) {
    const e = document.createElement(tag);
    if (text !== undefined) e.textContent = text;
    if (className) e.className = className;
    return e;
  }

  function button(label, action) {
    const b = element("button", label);
    b.type = "button";
    b.addEventListener("click", action);
    return b;
  }

  // The server's text for the field, the caret kept where the user left it:
  // as far from the end as before, so that a letter the server made a
  // capital, or a character it refused, does not move it.
  function takeValue(value) {
    if (entry.value === value) return;
    const fromEnd = entry.value.length - entry.selectionEnd;
    entry.value = value;
    if (document.activeElement !== entry) return;
    const at = Math.max(0, value.length - fromEnd);
    entry.setSelectionRange(at, at);
  }

  function drawForm(message) {
    form = message;
    const c = message.controls;
    $("rows").hidden = !!c;
    $("form").hidden = !c;
    if (!c) {
      $("rows").textContent = message.rows.join("\n");
      return;
    }
    $("title").textContent = c.title;
    $("program").textContent = c.id;
    $("entry-label").textContent = c.entry.label;
    // A form drawn before the server took all that the user did shows an
    // older text and focus: taking them would lose the keys typed since, so
    // the field and the focus stay as the user left them until it catches up.
    const caughtUp = message.heard >= sent;
    if (caughtUp) takeValue(c.entry.value);
    if (c.entry.invalid) {
      entry.setAttribute("aria-invalid", "true");
      entry.setAttribute("aria-errormessage", "message");
      entry.setAttribute("aria-describedby", "message");
    } else {
      ["aria-invalid", "aria-errormessage", "aria-describedby"].forEach((a) => entry.removeAttribute(a));
    }
    // Rebuilt only when it changes, so that a click is not lost to a
    // redraw between pressing the button and letting it go.
    const items = JSON.stringify([c.list.action, c.list.items]);
    if (list.dataset.items !== items) {
      list.dataset.items = items;
      list.replaceChildren(...c.list.items.map((text, i) => {
        const li = element("li");
        li.id = "option-" + (i + 1);
        li.setAttribute("role", "option");
        li.append(element("span", String(i + 1), "number"), " " + text);
        li.addEventListener("click", () => send(c.list.action + " " + (i + 1)));
        return li;
      }));
    }
    [...list.children].forEach((li, i) => li.setAttribute("aria-selected", String(i === c.list.current)));
    if (c.list.items.length) list.setAttribute("aria-activedescendant", "option-" + (c.list.current + 1));
    $("groups").replaceChildren(...c.groups.map((group) => {
      const section = element("section");
      if (group.heading) section.append(element("h2", group.heading));
      const dl = element("dl", undefined, group.values.length > 1 ? "" : "single");
      for (const v of group.values) dl.append(element("dt", v.label), element("dd", v.value));
      section.append(dl);
      return section;
    }));
    $("message").textContent = c.message;
    const keys = JSON.stringify(c.buttons);
    if ($("buttons").dataset.keys !== keys) {
      $("buttons").dataset.keys = keys;
      $("buttons").replaceChildren(...c.buttons.map((b) => button(b.label, () => {
        browsing = false;
        key(b.key);
      })));
    }
    // The focus follows the server's, but not away from a footer button
    // that the user has moved onto and not pressed yet.
    const onFooter = browsing && $("buttons").contains(document.activeElement);
    if (caughtUp && open === null && !dialog.open && !onFooter) (c.list_focused ? list : entry).focus();
  }

  // A page's section: its heading, sentences, a definition list of its
  // values and a table under column headings; a tree's first cells stand
  // indented by their depth. Every text goes in as text.
  function section(part) {
    const s = element("section");
    if (part.heading) s.append(element("h3", part.heading));
    s.append(...part.paragraphs.map((text) => element("p", text)));
    if (part.values.length) {
      const dl = element("dl", undefined, "single");
      for (const v of part.values) dl.append(element("dt", v.label), element("dd", v.value));
      s.append(dl);
    }
    if (part.columns.length) {
      const headings = element("tr");
      for (const name of part.columns) {
        const th = element("th", name);
        th.scope = "col";
        headings.append(th);
      }
      const rows = element("tbody");
      for (const row of part.rows) {
        const tr = element("tr");
        row.cells.forEach((text, i) => {
          const td = element("td", text);
          if (i === 0 && row.depth) td.style.setProperty("--depth", String(row.depth));
          tr.append(td);
        });
        rows.append(tr);
      }
      const thead = element("thead");
      thead.append(headings);
      const table = element("table");
      table.append(thead, rows);
      const scroller = element("div", undefined, "table");
      scroller.append(table);
      s.append(scroller);
    }
    return s;
  }

  function showDialog(message) {
    open = message.n;
    $("dialog-title").textContent = message.title;
    const body = $("dialog-body");
    const buttons = [];
    if (message.t === "box") {
      body.replaceChildren(element("p", message.text));
      buttons.push(button("OK", () => answer("ok")));
    } else {
      body.replaceChildren();
      if (message.lines.length) body.append(element("pre", message.lines.join("\n")));
      body.append(...message.sections.map(section));
      if (message.t === "list") {
        const ol = element("ol");
        message.items.forEach((item, i) => {
          const li = element("li");
          li.append(button(item, () => answer("pick " + (i + 1))));
          ol.append(li);
        });
        body.append(ol);
      } else {
        buttons.push(button("OK", () => answer("ok")));
      }
      buttons.push(button("Voltar", () => answer("back")));
    }
    $("dialog-keys").textContent = message.keys || "";
    $("dialog-buttons").replaceChildren(...buttons);
    if (!dialog.open) dialog.showModal();
    const current = message.t === "list" ? body.querySelectorAll("button")[message.current] : null;
    (current || body.querySelector("button") || buttons[0]).focus();
  }

  function receive(event) {
    let message;
    try { message = JSON.parse(event.data); } catch { return; }
    switch (message.t) {
      case "form":
        if (dialog.open) { open = null; dialog.close(); }
        drawForm(message);
        break;
      case "page": case "list": case "box":
        showDialog(message);
        break;
      case "busy":
        $("busy").textContent = message.text;
        $("busy").hidden = false;
        break;
      case "idle":
        $("busy").hidden = true;
        break;
      case "bell":
        bell();
        break;
      case "session":
        if (/^[0-9a-f]{1,128}$/i.test(message.id)) session.set(message.id);
        break;
      case "new":
        // The window that follows is another one: what this page showed is gone.
        if (dialog.open) { open = null; dialog.close(); }
        status("A janela anterior foi encerrada; esta é uma janela nova.");
        break;
      case "taken":
        stop("A janela foi aberta em outra aba ou outro navegador.");
        break;
      case "end":
        stop("A janela foi encerrada. Pode fechar esta aba.");
        break;
      case "refused":
        stop("Acesso recusado: este usuário não pode abrir a janela.");
        break;
      case "full":
        stop("O servidor está cheio; tente de novo mais tarde.");
        break;
    }
  }

  // A connection that brings nothing (the server refuses it before it
  // starts, or is gone) is tried again a few times, each time later.
  const attempts = 7;
  const firstDelay = 500;  // ms, doubled each time up to maxDelay
  const maxDelay = 8000;

  function connect() {
    const url = new URL("ws", location.href);
    url.protocol = location.protocol === "https:" ? "wss:" : "ws:";
    const id = session.get();
    url.search = id ? "?" + new URLSearchParams({ session: id }) : "";
    const ws = new WebSocket(url);
    let heard = false;
    socket = ws;
    ws.addEventListener("open", () => { sent = 0; });
    ws.addEventListener("message", () => {
      if (heard) return;
      heard = true;
      failures = 0;
      status("");
    });
    ws.addEventListener("message", receive);
    ws.addEventListener("close", () => {
      socket = null;
      if (ended) return;
      if (!heard && ++failures >= attempts) {
        stop("Não foi possível conectar ao servidor. Recarregue a página para tentar de novo.");
        return;
      }
      status("Conexão perdida; tentando de novo…");
      setTimeout(connect, Math.min(firstDelay * 2 ** failures, maxDelay));
    });
  }

  // The function keys F1 to F10 are the window's; F11 and F12 stay the
  // browser's (full screen, its tools).
  document.addEventListener("keydown", (e) => {
    const f = /^F([1-9]|10)$/.exec(e.key);
    if (f) e.preventDefault();
    if (ended) return;
    if (open !== null) {
      if (e.key === "Escape" || e.key === "F10") { e.preventDefault(); answer("back"); }
      if (e.key === "ArrowDown" || e.key === "ArrowUp") {
        // The arrows move between the dialog's buttons, as on the terminal's list.
        const all = [...dialog.querySelectorAll("button")];
        const at = all.indexOf(document.activeElement);
        const to = at + (e.key === "ArrowDown" ? 1 : -1);
        if (at >= 0 && to >= 0 && to < all.length) { e.preventDefault(); all[to].focus(); }
      }
      return;
    }
    if (f) key("f" + f[1]);
  }, true);

  dialog.addEventListener("cancel", (e) => { e.preventDefault(); answer("back"); });

  entry.addEventListener("input", () => send(form.controls.entry.action + " " + entry.value));
  // A full field refuses what would not fit, rather than the server dropping
  // its last character. A key goes to the server as a key, after the text
  // that filled the field, so that it refuses it in its own words; a paste
  // the page refuses itself.
  entry.addEventListener("beforeinput", (e) => {
    if (!form || !form.controls || !e.inputType.startsWith("insert") || !e.data) return;
    const kept = entry.value.length - (entry.selectionEnd - entry.selectionStart);
    if (kept + e.data.length <= form.controls.entry.width) return;
    e.preventDefault();
    if ([...e.data].length === 1) character(e.data);
    else bell();
  });
  // Tab leaves the field for the list through the server; Shift+Tab is the
  // browser's, backwards out of the page.
  entry.addEventListener("keydown", (e) => {
    const leaves = { Enter: "enter", ArrowDown: "down" };
    if (!e.shiftKey) leaves.Tab = "tab";
    if (leaves[e.key]) { e.preventDefault(); key(leaves[e.key]); }
  });
  // Leaving the field with the mouse leaves it as Tab does: clicking the
  // list, or anywhere that takes no focus. A button of the footer does not,
  // so that F5 and F6 validate a changed number first, as on the terminal.
  const entryFocused = () => form && form.controls && !form.controls.list_focused && open === null;
  entry.addEventListener("blur", (e) => {
    if (!ended && entryFocused() && !e.relatedTarget && document.hasFocus()) key("tab");
  });
  list.addEventListener("focus", () => {
    if (!ended && entryFocused()) key("tab");
  });
  entry.addEventListener("focus", () => {
    if (form && form.controls && form.controls.list_focused) key("tab");
  });
  // Tab leaves the list for the footer's buttons as the browser moves;
  // Shift+Tab goes back to the field through the server. A digit chooses
  // the option of that number, and any other character is the server's to
  // refuse.
  list.addEventListener("keydown", (e) => {
    const keys = { ArrowUp: "up", ArrowDown: "down", Home: "home", End: "end", Enter: "enter",
                   PageUp: "pageup", PageDown: "pagedown" };
    if (e.key === "Tab" && e.shiftKey) keys.Tab = "backtab";
    if (keys[e.key]) {
      e.preventDefault();
      key(keys[e.key]);
    } else if ([...e.key].length === 1 && !e.ctrlKey && !e.altKey && !e.metaKey) {
      e.preventDefault();
      character(e.key);
    }
  });
  $("buttons").addEventListener("focusin", () => { browsing = true; });
  $("form").addEventListener("submit", (e) => e.preventDefault());

  connect();
})();
